// peak_thin's thinning rule on its own, for every front door that thins
// traces for plotting (the host extension, the Python module): the rows are
// cut into equal intervals, each keeping its smallest and largest y, so no
// peak is lost however far the plot zooms out.
#pragma once

#include <cstddef>

namespace peak_thin_core {

// rows x cols doubles, column after column.
struct column_matrix {
    const double* values;
    std::size_t rows;
    std::size_t cols;
    const double* column(std::size_t j) const { return values + j * rows; }
};

// Whether a trace is thinned to `intervals` intervals: only when it has more
// than four rows per interval, an x column, and an x that never comes back
// to its first value (several sweeps one after the other are left alone).
bool thins(const column_matrix& x, std::size_t intervals);

// Writes 2 * intervals rows of every x and y column into x_new and y_new
// (column after column). Call only where thins() holds.
void thin(const column_matrix& x, const column_matrix& y, std::size_t intervals, double* x_new,
          double* y_new);

} // namespace peak_thin_core
