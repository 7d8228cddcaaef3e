// Crossover, phase margin and the -3 dB frequency against closed forms, a
// root solve of |num|^2 = |den|^2 and brute-force scans. Frequencies are
// compared as relative errors, phase margins in degrees (absolute).
#include "engine/parts/margins.h"
#include "engine/parts/tests/design_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace loop_engine::parts {
namespace {

using testing::fo;
using testing::ideal_design;
using testing::open_to_closed_ideal;
constexpr double pi = std::numbers::pi;
constexpr double deg = 180.0 / pi;

// The positive real roots of a polynomial in u = (w/w0)^2, as frequencies.
std::vector<double> positive_roots_as_f(const polynomial& p, double w0) {
    std::vector<double> out;
    for (const auto& r : roots(p))
        if (std::abs(r.imag()) < 1e-9 * std::abs(r) && r.real() > 0.0)
            out.push_back(w0 * std::sqrt(r.real()) / two_pi);
    std::sort(out.begin(), out.end());
    return out;
}

// |num(jw)|^2 - |den(jw)|^2 of the loop without parasitics as a polynomial
// in u = (w/w0)^2, and the phase margin at w from the textbook angles.
struct closed_form {
    polynomial in_u;
    double pm_at(double w) const { return pm(w); }
    std::function<double(double)> pm;
};

closed_form textbook(const open_loop_values& v, int n, int type, double w0) {
    const double K = v.K;
    const double wp = two_pi * v.fp;
    const double wz = two_pi * v.fz;
    const double Qp = v.Qp;
    const double s2 = w0 * w0; // u = s2 * x, coefficients scaled to x
    closed_form c;
    if (type == 1 && n == 1) {
        c.in_u = {s2, -K * K};
        c.pm = [](double) { return 90.0; };
    } else if (type == 1 && n == 2) {
        c.in_u = {s2 * s2 / (wp * wp), s2, -K * K};
        c.pm = [=](double w) { return 90.0 - std::atan(w / wp) * deg; };
    } else if (type == 2 && n == 1) {
        c.in_u = {s2 * s2, -K * K / (wz * wz) * s2, -K * K};
        c.pm = [=](double w) { return std::atan(w / wz) * deg; };
    } else if (type == 2 && n == 2) {
        c.in_u = {s2 * s2 * s2 / (wp * wp), s2 * s2, -K * K / (wz * wz) * s2, -K * K};
        c.pm = [=](double w) { return (std::atan(w / wz) - std::atan(w / wp)) * deg; };
    } else {
        // |d|^2 = (1 - u/wp^2)^2 + u/(wp Qp)^2.
        const double a2 = 1.0 / (wp * wp * wp * wp);
        const double a1 = -2.0 / (wp * wp) + 1.0 / (wp * wp * Qp * Qp);
        const auto pair = [=](double w) {
            return std::atan2(w / (wp * Qp), 1.0 - w * w / (wp * wp)) * deg;
        };
        if (type == 1) {
            c.in_u = {a2 * s2 * s2 * s2, a1 * s2 * s2, s2, -K * K};
            c.pm = [=](double w) { return 90.0 - pair(w); };
        } else {
            c.in_u = {a2 * s2 * s2 * s2 * s2, a1 * s2 * s2 * s2, s2 * s2, -K * K / (wz * wz) * s2,
                      -K * K};
            c.pm = [=](double w) { return std::atan(w / wz) * deg - pair(w); };
        }
    }
    return c;
}

TEST(Margins, EveryTypeAndOrderMatchesTheClosedForms) {
    struct margin_case {
        int n, type;
        filter_shape shape;
        double fz_over_fo;
    };
    const margin_case cases[] = {
        {1, 1, filter_shape::butter, 0.0},  {2, 1, filter_shape::butter, 0.0},
        {2, 1, filter_shape::bessel, 0.0},  {3, 1, filter_shape::butter, 0.0},
        {3, 1, filter_shape::cheby1, 0.0},  {1, 2, filter_shape::butter, 0.25},
        {1, 2, filter_shape::butter, 0.02}, {2, 2, filter_shape::butter, 0.1},
        {2, 2, filter_shape::cheby2, 0.05}, {3, 2, filter_shape::butter, 0.1},
        {3, 2, filter_shape::bessel, 0.25}, {3, 2, filter_shape::elliptical, 0.1},
    };
    const double w0 = two_pi * fo;
    for (const auto& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " type " + std::to_string(c.type) + " shape " +
                     std::to_string(int(c.shape)));
        const auto v = ideal_design(c.n, c.type, c.shape, c.fz_over_fo);
        const auto m = realised_margins(v, c.n, c.type, {1.0}, {1.0}, fo);
        const auto cf = textbook(v, c.n, c.type, w0);
        const auto want = positive_roots_as_f(cf.in_u, w0);
        ASSERT_EQ(want.size(), 1u);
        ASSERT_EQ(m.crossings.size(), 1u);
        EXPECT_NEAR(*m.fc / want[0], 1.0, 1e-9);
        EXPECT_NEAR(*m.pm, cf.pm_at(two_pi * want[0]), 1e-9);
        EXPECT_EQ(*m.pm_min, *m.pm);
    }
    // Type 1 order 1: fc = K/(2 pi) and 90 degrees exactly.
    const auto v = ideal_design(1, 1, filter_shape::butter, 0.0);
    const auto m = realised_margins(v, 1, 1, {1.0}, {1.0}, fo);
    EXPECT_NEAR(*m.fc / (v.K / two_pi), 1.0, 1e-12);
    EXPECT_NEAR(*m.pm, 90.0, 1e-9);
}

TEST(Margins, KnownTypeTwoOrderTwoMargins) {
    struct known {
        filter_shape shape;
        double fz_over_fo;
        double pripple;
        double pm;
    };
    const known cases[] = {
        {filter_shape::butter, 0.25, 0.5, 48.58}, {filter_shape::butter, 0.1, 0.5, 57.32},
        {filter_shape::butter, 0.02, 0.5, 63.78}, {filter_shape::bessel, 0.25, 0.5, 52.45},
        {filter_shape::cheby1, 0.1, 3.0, 38.37},
    };
    for (const auto& c : cases) {
        const auto v = ideal_design(2, 2, c.shape, c.fz_over_fo, c.pripple);
        const auto m = realised_margins(v, 2, 2, {1.0}, {1.0}, fo);
        EXPECT_NEAR(*m.pm, c.pm, 0.005) << int(c.shape) << " " << c.fz_over_fo;
    }
}

TEST(Margins, SeveralCrossingsEachWithItsMargin) {
    // A high-Q pole pair lifts |G| above 1 again around fp: three crossings.
    const open_loop_values v{0.3 * two_pi * 2e6, 2e6, 0.0, 5.0};
    const auto m = realised_margins(v, 3, 1, {1.0}, {1.0}, fo);
    const double w0 = two_pi * fo;
    const auto cf = textbook(v, 3, 1, w0);
    const auto want = positive_roots_as_f(cf.in_u, w0);
    ASSERT_EQ(want.size(), 3u);
    ASSERT_EQ(m.crossings.size(), 3u);
    double least = 1e9;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.crossings[i].f / want[i], 1.0, 1e-9);
        const double pm = cf.pm_at(two_pi * want[i]);
        EXPECT_NEAR(m.crossings[i].pm, pm, 1e-9);
        least = std::min(least, pm);
    }
    EXPECT_EQ(*m.fc, m.crossings[2].f);
    EXPECT_EQ(*m.pm, m.crossings[2].pm);
    EXPECT_NEAR(*m.pm_min, least, 1e-9);
    EXPECT_LT(*m.pm, 0.0); // the closed loop is unstable
}

TEST(Margins, NoCrossoverWhenParasiticZerosKeepTheGainUp) {
    // Type 2 order 1 with zeros at 2 and 3 MHz: |G| falls as 1/f only to
    // rise again, and stays above 1.
    const auto v = ideal_design(1, 2, filter_shape::butter, 0.25);
    const polynomial pz =
        conv(polynomial{1.0 / (two_pi * 2e6), 1.0}, polynomial{1.0 / (two_pi * 3e6), 1.0});
    const polynomial pp{0.0, 0.0, 1.0};
    const open_loop open = open_loop_polynomials(v, 1, 2);
    const auto num = conv(open.open_zeros, pz);
    const auto den = conv(open.open_poles, pp);
    double least = INFINITY;
    for (int k = 0; k <= 100000; ++k) {
        const std::complex<double> s(0.0, two_pi * std::pow(10.0, 2.0 + 10.0 * k / 100000.0));
        least = std::min(least, std::abs(polyval(num, s) / polyval(den, s)));
    }
    ASSERT_GT(least, 1.0);
    const auto m = realised_margins(v, 1, 2, pz, pp, fo);
    EXPECT_TRUE(m.crossings.empty());
    EXPECT_FALSE(m.fc || m.pm || m.pm_min);
}

// The phase unwrapped step by step from a low frequency along a dense grid.
double brute_force_phase(const polynomial& num, const polynomial& den, double f_end) {
    double prev = 0.0;
    double total = 0.0;
    const int steps = 200000;
    for (int k = 0; k <= steps; ++k) {
        const double f = f_end * std::pow(10.0, -8.0 + 8.0 * k / steps);
        const std::complex<double> s(0.0, two_pi * f);
        const double a = std::arg(polyval(num, s) / polyval(den, s));
        if (k == 0) {
            total = a;
        } else {
            double d = a - prev;
            d -= two_pi * std::round(d / two_pi);
            total += d;
        }
        prev = a;
    }
    return total;
}

TEST(Margins, PhaseFollowsEveryRootContinuously) {
    // A realised type-2 order-3 loop with a parasitic pair, a real pole and a
    // zero; and a loop with a right-half-plane zero (1 - s/wr), whose angle
    // runs the other way.
    const auto v = ideal_design(3, 2, filter_shape::butter, 0.1);
    const polynomial pair{1.0 / std::pow(two_pi * 8e6, 2), 1.0 / (two_pi * 8e6 * 0.7), 1.0};
    const polynomial pp = conv(pair, polynomial{1.0 / (two_pi * 12e6), 1.0});
    const polynomial pz{0.0, 0.0, 1.0 / (two_pi * 30e6), 1.0};
    const open_loop open = open_loop_polynomials(v, 3, 2);
    const auto num = conv(open.open_zeros, pz);
    const auto den = conv(open.open_poles, pp);
    const polynomial rhp_num{-1.0 / (two_pi * 3e6), 1.0};
    const polynomial rhp_den{1.0 / (two_pi * 5e5), 1.0, 0.0};
    for (double f : {1e5, 7e5, 3e6, 2e7, 1e8}) {
        // At an odd multiple of pi apart from the brute force the branch is
        // the same; the test asks for equality.
        EXPECT_NEAR(unwrapped_phase(num, den, 2, f), brute_force_phase(num, den, f), 1e-6) << f;
        EXPECT_NEAR(unwrapped_phase(rhp_num, rhp_den, 1, f), brute_force_phase(rhp_num, rhp_den, f),
                    1e-6)
            << f;
    }
    const auto m = open_loop_margins(num, den, 2, fo);
    ASSERT_EQ(m.crossings.size(), 1u);
    EXPECT_NEAR(*m.pm, 180.0 + brute_force_phase(num, den, *m.fc) * deg, 1e-6);
}

TEST(Margins, ThreeDecibelFrequency) {
    // Type 1 order 1: H = K/(s + K), -3 dB at K/(2 pi).
    const auto v1 = ideal_design(1, 1, filter_shape::butter, 0.0);
    const auto h1 = open_to_closed_ideal(v1, 1, 1);
    EXPECT_NEAR(*f3db(h1, fo) / (v1.K / two_pi), 1.0, 1e-12);

    // A peaking type-2 loop: |H|^2 = 1/2 there and below 1/2 everywhere above.
    const auto v2 = ideal_design(2, 2, filter_shape::butter, 0.1);
    const auto h2 = open_to_closed_ideal(v2, 2, 2);
    const double f = *f3db(h2, fo);
    const auto mag2 = [&](double x) {
        return std::norm(polyval(h2.closed_zeros, {0.0, two_pi * x}) /
                         polyval(h2.closed_poles, {0.0, two_pi * x}));
    };
    EXPECT_NEAR(mag2(f), 0.5, 1e-12);
    for (int k = 1; k <= 20000; ++k)
        ASSERT_LT(mag2(f * std::pow(10.0, 4.0 * k / 20000.0)), 0.5) << k;
}

} // namespace
} // namespace loop_engine::parts
