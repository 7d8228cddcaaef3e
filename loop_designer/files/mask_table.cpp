/*
 * Turns mask text into a matrix and a matrix back into text. Reading cuts the text into rows and
 * the rows into words; one word that is no number, or one row of another length, discards the
 * whole table. Writing uses only forms the reader accepts.
 */
#include "files/mask_table.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace loop_files {

using loop_runtime::matrix;

namespace {

// The carriage return counts as a blank so that files with CR LF line ends read like the others.
bool separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\r';
}

// One number of a mask file, the whole word or nothing.
std::optional<double> number_of(std::string_view word) {
    bool negative = false;
    // The sign comes off here because from_chars takes no leading plus; a second sign, as in
    // "+-1", then fails the digit test below.
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    double v = 0;
    if (word == "Inf" || word == "inf") {
        v = std::numeric_limits<double>::infinity();
    } else if (word == "NaN" || word == "nan") {
        v = std::numeric_limits<double>::quiet_NaN();
    } else {
        // Decimal notation only: from_chars would also take "infinity" and
        // the like, which are no mask numbers.
        if (word.empty() ||
            !(std::isdigit(static_cast<unsigned char>(word.front())) || word.front() == '.'))
            return std::nullopt;
        auto [end, ec] =
            std::from_chars(word.data(), word.data() + word.size(), v, std::chars_format::general);
        // Left-over characters, as in "1.5dB", or a value beyond double's range refuse the word.
        if (ec != std::errc() || end != word.data() + word.size())
            return std::nullopt;
    }
    return negative ? -v : v;
}

std::string number_text(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Inf" : "-Inf";
    // The shortest form of a double needs at most 24 characters, so it fits.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
}

} // namespace

matrix read_mask_table(const std::string& text) {
    matrix out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::vector<double> row;
        std::size_t i = start;
        while (i < end) {
            while (i < end && separator(text[i]))
                ++i;
            std::size_t b = i;
            while (i < end && !separator(text[i]))
                ++i;
            if (i == b)
                continue;
            std::optional<double> v = number_of(std::string_view(text).substr(b, i - b));
            if (!v)
                return {};
            row.push_back(*v);
        }
        // For "1 2;3 4" end is 3, then 7, so start goes 0, 4, 8 and passes the size, which ends
        // the loop.
        start = end + 1;
        if (row.empty())
            continue;
        // The first row that holds numbers sets the width for the rest.
        if (out.rows != 0 && row.size() != out.cols)
            return {};
        out.cols = row.size();
        ++out.rows;
        out.data.insert(out.data.end(), row.begin(), row.end());
    }
    return out;
}

std::string table_text(const matrix& table) {
    std::string text;
    for (std::size_t r = 0; r < table.rows; ++r) {
        if (r)
            text += "\n";
        for (std::size_t c = 0; c < table.cols; ++c)
            text += (c ? "  " : "") + number_text(table.at(r, c));
    }
    return text;
}

} // namespace loop_files
