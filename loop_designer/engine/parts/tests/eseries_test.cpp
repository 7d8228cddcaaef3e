// Preferred-number tables and rounding. Values are compared exactly: a
// rounded part is the double of its decimal text.
#include "engine/parts/eseries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace loop_engine::parts {
namespace {

TEST(ESeries, TablesHaveTheirKnownShape) {
    const auto e12 = series_mantissas(e_series::E12);
    const auto e24 = series_mantissas(e_series::E24);
    const auto e96 = series_mantissas(e_series::E96);
    ASSERT_EQ(e12.size(), 12u);
    ASSERT_EQ(e24.size(), 24u);
    ASSERT_EQ(e96.size(), 96u);
    EXPECT_TRUE(series_mantissas(e_series::none).empty());
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(e12[i], e24[2 * i]);
    // E96 is the rounded geometric series; E24 leaves it at eight values.
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(e96[i], std::lround(100.0 * std::pow(10.0, i / 96.0))) << i;
    std::vector<int> irregular;
    for (int i = 0; i < 24; ++i)
        if (e24[i] != std::lround(10.0 * std::pow(10.0, i / 24.0)))
            irregular.push_back(e24[i]);
    EXPECT_EQ(irregular, (std::vector<int>{27, 30, 33, 36, 39, 43, 47, 82}));
    for (const char* name : {"E12", "E24", "E96", "none"})
        EXPECT_EQ(series_name(*series_from_name(name)), name);
    EXPECT_FALSE(series_from_name("E6"));
}

TEST(ESeries, RoundsToTheDoubleOfTheDecimalText) {
    struct rounding_case {
        double v;
        e_series s;
        double want;
    };
    const rounding_case cases[] = {
        {4.7e-9, e_series::E12, 4.7e-9},   {4.6e-9, e_series::E12, 4.7e-9},
        {5.1e-9, e_series::E12, 4.7e-9},   {5.2e-9, e_series::E12, 5.6e-9},
        {5.1e-9, e_series::E24, 5.1e-9},   {1e-9, e_series::E96, 1e-9},
        {9.9e-10, e_series::E12, 1e-9},    {9.0e-10, e_series::E12, 8.2e-10},
        {1.234e5, e_series::E96, 1.24e5},  {1.2e5, e_series::E96, 1.21e5},
        {9.77e3, e_series::E96, 9.76e3},   {9.9e3, e_series::E96, 1e4},
        {3.3e-12, e_series::E24, 3.3e-12}, {2.7e-15, e_series::E12, 2.7e-15},
        {6.8e17, e_series::E12, 6.8e17},   {1.5e-18, e_series::E96, 1.5e-18},
        {1e10, e_series::E24, 1e10},       {123.456, e_series::none, 123.456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round_to_series(c.v, c.s), c.want) << c.v << " " << series_name(c.s);
}

// v*v against lo*hi exactly, for v in [10, 1000): v = M 2^E with a 53-bit M,
// so v^2 >= lo*hi is M^2 >= lo*hi*2^(-2E) in 128-bit integers.
bool at_or_above_midpoint(double v, long long lo, long long hi) {
    int e = 0;
    const double frac = std::frexp(v, &e); // v = frac 2^e, frac in [0.5, 1)
    const auto M = static_cast<unsigned __int128>(std::ldexp(frac, 53));
    const int shift = 2 * (53 - e);
    const auto rhs = static_cast<unsigned __int128>(lo * hi) << shift;
    return M * M >= rhs;
}

TEST(ESeries, GeometricMidpointsDecideExactly) {
    // The two doubles that straddle each geometric midpoint between
    // neighbours go to their own sides; 1e-9 in log either side too. No
    // midpoint is a double (no product of neighbours is a square), so the
    // tie rule never has to act on an exact tie.
    for (e_series s : {e_series::E12, e_series::E24, e_series::E96}) {
        const auto table = series_mantissas(s);
        const long long decade = s == e_series::E96 ? 1000 : 100;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const long long lo = table[i];
            const long long hi = i + 1 < table.size() ? table[i + 1] : decade;
            double v = std::sqrt(static_cast<double>(lo * hi));
            while (at_or_above_midpoint(v, lo, hi))
                v = std::nextafter(v, 0.0);
            const double below = v;
            const double above = std::nextafter(v, INFINITY);
            ASSERT_TRUE(at_or_above_midpoint(above, lo, hi));
            EXPECT_EQ(round_to_series(below, s), static_cast<double>(lo)) << lo << " " << hi;
            EXPECT_EQ(round_to_series(above, s), static_cast<double>(hi)) << lo << " " << hi;
            const double mid = std::sqrt(static_cast<double>(lo * hi));
            // Scaled to other decades, the value is the double of the text.
            EXPECT_EQ(round_to_series(mid * 1e-6 * (1.0 - 1e-9), s),
                      std::stod(std::to_string(lo) + "e-6"));
            EXPECT_EQ(round_to_series(mid * 1e-12 * (1.0 + 1e-9), s),
                      std::stod(std::to_string(hi) + "e-12"));
            EXPECT_EQ(round_to_series(mid * 1e7 * (1.0 + 1e-9), s),
                      std::stod(std::to_string(hi) + "e7"));
        }
    }
}

} // namespace
} // namespace loop_engine::parts
