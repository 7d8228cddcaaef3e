#include "engine/parts/eseries.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace loop_engine::parts {

namespace {

// The standard tables as published, not generated: E24 departs from the
// rounded geometric series at 27, 30, 33, 36, 39, 43, 47 and 82, and E12 is
// every second E24 value.
constexpr std::array<int, 12> e12{10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
constexpr std::array<int, 24> e24{10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                                  33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
constexpr std::array<int, 96> e96{
    100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143,
    147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210,
    215, 221, 226, 232, 237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309,
    316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412, 422, 432, 442, 453,
    464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
    681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};

// Powers of ten that are exact doubles (10^0 .. 10^22).
constexpr std::array<double, 23> exact_powers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest the decimal m*10^e: one correctly rounded operation on
// exact operands.
double decimal(long long m, int e) {
    const auto md = static_cast<double>(m);
    return e >= 0 ? md * exact_powers[static_cast<std::size_t>(e)]
                  : md / exact_powers[static_cast<std::size_t>(-e)];
}

// Whether v is at least the geometric mean of lo and hi, decided exactly:
// v*v >= lo*hi with both products split into a rounded part and its exact
// error (fma), so a true tie is recognised as one and goes up.
bool at_or_above_geometric_mean(double v, double lo, double hi) {
    const double p1 = v * v;
    const double e1 = std::fma(v, v, -p1);
    const double p2 = lo * hi;
    const double e2 = std::fma(lo, hi, -p2);
    // p1 - p2 is exact: the two products lie within a factor of two.
    return (p1 - p2) + (e1 - e2) >= 0.0;
}

} // namespace

std::span<const named_value<e_series>> series_names() {
    static constexpr named_value<e_series> names[] = {{e_series::E12, "E12"},
                                                      {e_series::E24, "E24"},
                                                      {e_series::E96, "E96"},
                                                      {e_series::none, "none"}};
    return names;
}

std::optional<e_series> series_from_name(std::string_view name) {
    return value_named(series_names(), name);
}

std::string_view series_name(e_series s) {
    return name_of(series_names(), s);
}

std::span<const int> series_mantissas(e_series s) {
    switch (s) {
    case e_series::E12:
        return e12;
    case e_series::E24:
        return e24;
    case e_series::E96:
        return e96;
    default:
        return {};
    }
}

double round_to_series(double v, e_series s) {
    const auto table = series_mantissas(s);
    if (table.empty())
        return v;
    const int digits = s == e_series::E96 ? 3 : 2;
    const long long decade_size = digits == 3 ? 1000 : 100;

    // Decade k with 10^k <= v < 10^(k+1); log10 may land one off next to an
    // exact power of ten, so the decade is checked against decimal values.
    int k = static_cast<int>(std::floor(std::log10(v)));
    if (decimal(1, k) > v)
        --k;
    else if (decimal(1, k + 1) <= v)
        ++k;
    const int e = k - digits + 1;

    // The candidates are the decade's values and the next decade's first;
    // v lies between two neighbours of that list.
    const auto value_at = [&](std::size_t i) {
        return i < table.size() ? decimal(table[i], e) : decimal(decade_size, e);
    };
    std::size_t hi = 1;
    while (hi < table.size() && value_at(hi) <= v)
        ++hi;
    const double lo_value = value_at(hi - 1);
    const double hi_value = value_at(hi);
    if (lo_value == v)
        return v;
    return at_or_above_geometric_mean(v, lo_value, hi_value) ? hi_value : lo_value;
}

} // namespace loop_engine::parts
