// The analog prototypes by their defining properties. Tolerances: relative
// error of the attenuation in dB, 1e-9 unless stated.
#include "engine/numeric/prototypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loop_engine {
namespace {

double attenuation_db(const analog_prototype& p, double w) {
    const std::complex<double> s(0.0, w);
    std::complex<double> h = p.gain;
    for (const auto& z : p.zeros)
        h *= s - z;
    for (const auto& q : p.poles)
        h /= s - q;
    return -20.0 * std::log10(std::abs(h));
}

TEST(Prototypes, ChebyshevPolesFromTheirFormulas) {
    // Order 3, 1 dB: eps = sqrt(10^0.1 - 1), mu = asinh(1/eps)/3.
    const double eps = std::sqrt(std::pow(10.0, 0.1) - 1.0);
    const double mu = std::asinh(1.0 / eps) / 3.0;
    const auto c1 = cheby1(3, 1.0);
    ASSERT_EQ(c1.poles.size(), 3u);
    EXPECT_NEAR(c1.poles[1].real(), -std::sinh(mu), 1e-15);
    EXPECT_EQ(c1.poles[1].imag(), 0.0);
    EXPECT_NEAR(attenuation_db(c1, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(attenuation_db(c1, 0.0), 0.0, 1e-12);
    // Type II: 40 dB at and beyond the stopband edge 1 rad/s, pass at DC.
    const auto c2 = cheby2(4, 40.0);
    EXPECT_NEAR(attenuation_db(c2, 1.0), 40.0, 40.0 * 1e-9);
    EXPECT_NEAR(attenuation_db(c2, 0.0), 0.0, 1e-12);
    EXPECT_EQ(c2.zeros.size(), 4u);
    EXPECT_EQ(cheby2(3, 40.0).zeros.size(), 2u);
}

TEST(Prototypes, EllipticMeetsItsRipplesExactly) {
    struct ripple_case {
        int n;
        double rp, rs;
    };
    const ripple_case cases[] = {{2, 0.5, 40.0}, {3, 0.5, 40.0}, {3, 1.0, 30.0},
                                 {4, 3.0, 20.0}, {5, 3.0, 20.0}, {5, 0.1, 60.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " rp=" << c.rp << " rs=" << c.rs);
        const auto p = ellip(c.n, c.rp, c.rs);
        ASSERT_EQ(p.poles.size(), static_cast<std::size_t>(c.n));
        ASSERT_EQ(p.zeros.size(), static_cast<std::size_t>(c.n / 2 * 2));
        for (const auto& q : p.poles)
            EXPECT_LT(q.real(), 0.0);
        // Passband edge at 1 rad/s with exactly rp; the ripple never exceeds it.
        EXPECT_NEAR(attenuation_db(p, 1.0), c.rp, c.rp * 1e-9);
        double pass_max = 0.0;
        for (int i = 0; i <= 20000; ++i)
            pass_max = std::max(pass_max, attenuation_db(p, i / 20000.0));
        EXPECT_LT(pass_max, c.rp * (1.0 + 1e-9));
        // Stopband: from the lowest zero on, at least rs, touching rs between
        // the zeros (equiripple; the dense grid leaves 1e-4 dB).
        double lowest_zero = 1e300;
        for (const auto& z : p.zeros)
            lowest_zero = std::min(lowest_zero, std::abs(z.imag()));
        if (c.n == 1)
            continue;
        double stop_min = 1e300;
        for (int i = 0; i <= 200000; ++i) {
            const double w = lowest_zero * std::pow(10.0, 3.0 * i / 200000.0);
            stop_min = std::min(stop_min, attenuation_db(p, w));
        }
        EXPECT_GT(stop_min, c.rs * (1.0 - 1e-9));
        EXPECT_LT(stop_min, c.rs + 1e-3);
    }
}

} // namespace
} // namespace loop_engine
