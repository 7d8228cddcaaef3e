// Numeric helpers. Tolerances are relative errors unless stated.
#include "engine/numeric/discrete.h"
#include "engine/numeric/linear.h"
#include "engine/numeric/polynomial.h"
#include "engine/numeric/response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace loop_engine {
namespace {

using cplx = std::complex<double>;

// Sorts by real then imaginary part so root sets compare element-wise.
complex_vector sorted(complex_vector v) {
    std::sort(v.begin(), v.end(), [](cplx a, cplx b) {
        return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
    });
    return v;
}

TEST(Roots, CompanionEigenvaluesWithLeadingAndTrailingZeros) {
    // 0*s^4 + (s - 1)(s + 2)(s - 3) * s -> roots 1, -2, 3, 0; the leading
    // zero is no root at infinity.
    const auto r = sorted(roots({0.0, 1.0, -2.0, -5.0, 6.0, 0.0}));
    const complex_vector want{-2.0, 0.0, 1.0, 3.0};
    ASSERT_EQ(r.size(), want.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_NEAR(std::abs(r[i] - want[i]), 0.0, 1e-12) << i;
    EXPECT_TRUE(roots({5.0}).empty());
    EXPECT_TRUE(roots({}).empty());
}

TEST(Roots, CoefficientsOverManyDecadesKeepTheirAccuracy) {
    // Loop-like scales: poles at -1e4, -1e6 +- 1e6 j and -1e9 rad/s.
    const complex_vector want{-1e9, cplx(-1e6, -1e6), cplx(-1e6, 1e6), -1e4};
    const auto c = poly(want);
    polynomial p;
    for (const auto& x : c)
        p.push_back(x.real() * 1e-20);
    const auto r = sorted(roots(p));
    ASSERT_EQ(r.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_LT(std::abs(r[i] - want[i]) / std::abs(want[i]), 1e-10) << i;
}

TEST(Conv, ProductAndSolve) {
    EXPECT_EQ(conv(polynomial{1.0, 2.0}, polynomial{1.0, -3.0, 2.0}),
              (polynomial{1.0, -1.0, -4.0, 4.0}));
    Eigen::MatrixXd m(2, 2);
    m << 2.0, 1.0, 1.0, 3.0;
    Eigen::VectorXd rhs(2);
    rhs << 3.0, 5.0;
    const auto x = solve_square(m, rhs);
    EXPECT_NEAR(x(0), 0.8, 1e-15);
    EXPECT_NEAR(x(1), 1.4, 1e-15);
}

TEST(Response, FreqsFreqzAndLogspace) {
    // 1/(s + 1) at w = 1: 1/(1 + j).
    const auto g = freqs({1.0}, {1.0, 1.0}, {0.0, 1.0});
    EXPECT_NEAR(std::abs(g[0] - 1.0), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(g[1] - 1.0 / cplx(1.0, 1.0)), 0.0, 1e-15);
    // (1 - z^-1)/(1 - 0.5 z^-1) at W = pi: 2/1.5.
    const auto h = freqz({1.0, -1.0}, {1.0, -0.5}, {0.0, std::numbers::pi});
    EXPECT_NEAR(std::abs(h[0]), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(h[1] - 2.0 / 1.5), 0.0, 1e-15);
    const auto f = logspace(5.0, 8.0, 1000);
    ASSERT_EQ(f.size(), 1000u);
    EXPECT_DOUBLE_EQ(f.front(), 1e5);
    EXPECT_DOUBLE_EQ(f.back(), 1e8);
    EXPECT_NEAR(f[333], std::pow(10.0, 5.0 + 333.0 * 3.0 / 999.0), 1e-6);
}

TEST(Filter, RecursionAgainstHandComputedSamples) {
    // y[n] = 0.5 x[n] + 0.25 x[n-1] + 0.9 y[n-1], with a[0] = 2 normalised away.
    const auto y = filter({1.0, 0.5}, {2.0, -1.8}, {1.0, 1.0, 1.0});
    EXPECT_DOUBLE_EQ(y[0], 0.5);
    EXPECT_DOUBLE_EQ(y[1], 0.75 + 0.9 * 0.5);
    EXPECT_DOUBLE_EQ(y[2], 0.75 + 0.9 * y[1]);
}

// Impulse response of an impinvar result: the first samples of b/a.
std::vector<double> impulse(const discrete_transfer& d, std::size_t n) {
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    return filter(d.b, d.a, x);
}

TEST(Impinvar, SimplePolesSampleTheImpulseResponse) {
    // H(s) = 1/((s + 1)(s + 3)): h(t) = (e^-t - e^-3t)/2; samples are T*h(nT).
    const double fs = 10.0;
    const auto d = impinvar({1.0}, {1.0, 4.0, 3.0}, fs);
    ASSERT_TRUE(d);
    const auto y = impulse(*d, 20);
    for (std::size_t n = 0; n < y.size(); ++n) {
        const double t = n / fs;
        EXPECT_NEAR(y[n], (std::exp(-t) - std::exp(-3.0 * t)) / 2.0 / fs, 1e-14) << n;
    }
}

TEST(Impinvar, RepeatedPolesAndDirectTerm) {
    // H(s) = (s^3 + 1)/((s + 2)^3) = 1 + (-6 s^2 - 12 s - 7)/(s + 2)^3:
    // h(t) = delta(t) + e^-2t (-6 + 12 t - 7 t^2/2) ... derived from the
    // partial fractions -6/(s+2) + 12/(s+2)^2 - 7/(s+2)^3.
    const double fs = 20.0;
    const auto d = impinvar({1.0, 0.0, 0.0, 1.0}, {1.0, 6.0, 12.0, 8.0}, fs);
    ASSERT_TRUE(d);
    const auto y = impulse(*d, 30);
    for (std::size_t n = 0; n < y.size(); ++n) {
        const double t = n / fs;
        const double smooth = std::exp(-2.0 * t) * (-6.0 + 12.0 * t - 3.5 * t * t) / fs;
        EXPECT_NEAR(y[n], smooth + (n == 0 ? 1.0 : 0.0), 1e-12) << n;
    }
    EXPECT_FALSE(impinvar({1.0, 0.0, 0.0}, {1.0, 1.0}, fs)); // improper
}

} // namespace
} // namespace loop_engine
