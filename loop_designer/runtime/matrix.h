#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace loop_runtime {

// A real matrix of doubles, stored row by row, as the numeric runtime hands
// values around. 0x0 is the empty value; 1x1 a scalar; 1xn a row.
struct matrix {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> data;

    matrix() = default;
    matrix(std::size_t r, std::size_t c, double fill = 0.0) : rows(r), cols(c), data(r * c, fill) {}

    static matrix scalar(double v) { return matrix(1, 1, v); }
    static matrix row(std::vector<double> values) {
        matrix m;
        m.rows = values.empty() ? 0 : 1;
        m.cols = values.size();
        m.data = std::move(values);
        return m;
    }

    bool empty() const { return data.empty(); }
    bool is_scalar() const { return rows == 1 && cols == 1; }
    std::size_t numel() const { return data.size(); }
    double& at(std::size_t r, std::size_t c) { return data[r * cols + c]; }
    double at(std::size_t r, std::size_t c) const { return data[r * cols + c]; }
    // One row of the matrix as a list.
    std::vector<double> row_values(std::size_t r) const {
        return {data.begin() + static_cast<std::ptrdiff_t>(r * cols),
                data.begin() + static_cast<std::ptrdiff_t>((r + 1) * cols)};
    }
    bool operator==(const matrix&) const = default;
};

// "RxC", as size messages print it.
std::string size_text(const matrix& m);

// The values as a short text, blank-separated, row after row ("1 NaN 3").
std::string values_text(const matrix& m);

} // namespace loop_runtime
