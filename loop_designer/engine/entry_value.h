#pragma once

#include <cstddef>
#include <vector>

namespace loop_engine {

// A parsed entry field as the entry parser hands it over: one row of values
// (a list), two rows for a numerator/denominator entry, or a single NaN when
// the field is empty or could not be read.
struct entry_value {
    std::vector<std::vector<double>> rows;

    // A single NaN: the value of an empty field.
    static entry_value undefined();
    static entry_value row(std::vector<double> values);
    static entry_value two_rows(std::vector<double> upper, std::vector<double> lower);

    // The NaN test of the window: a row is undefined when any element is NaN;
    // a value of several rows when every column holds a NaN (a condition on a
    // whole array holds only when it holds for every element).
    bool is_undefined() const;
    bool is_defined() const { return !is_undefined(); }

    // The first row (the list) and its values.
    const std::vector<double>& values() const;
    std::size_t size() const { return values().size(); }
    double first() const;
    double at(std::size_t zero_based) const { return values().at(zero_based); }
};

} // namespace loop_engine
