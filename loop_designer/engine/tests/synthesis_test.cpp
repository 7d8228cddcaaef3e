// Ideal synthesis, the loop model, dominant poles and the Newton correction.
// Tolerances are relative errors.
#include "engine/synthesis.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace loop_engine {
namespace {

using testing::recording_sink;
using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;
constexpr double fo = 1e6;

// Runs the ideal synthesis at fo and expects a result with no dialog raised. The checks are
// EXPECTs, so a failed synthesis marks the test and returns value-initialised numbers instead of
// dereferencing an empty optional.
open_loop_values ideal(int n, int type, filter_shape shape, double fz_over_fo = 0.1,
                       double pripple = 0.5, double sripple = 40.0) {
    recording_sink sink;
    const auto v =
        ideal_closed_to_ideal_open(fo, fz_over_fo, n, type, shape, pripple, sripple, sink);
    EXPECT_TRUE(v);
    EXPECT_TRUE(sink.dialogs.empty());
    return v.value_or(open_loop_values{});
}

TEST(IdealSynthesis, ButterworthClosedForms) {
    const auto v2 = ideal(2, 1, filter_shape::butter);
    // The rounded 0.707 is part of the expected result. Half the square root of two differs from
    // it by about 1.5e-4, far more than EXPECT_DOUBLE_EQ lets through.
    EXPECT_DOUBLE_EQ(v2.K, 2.0 * pi * 1e6 * 0.707);
    EXPECT_DOUBLE_EQ(v2.fp, 1e6 / 0.707);
    // Order 2 of type 1 has neither a zero nor a Q. The numbers stay 0, and format_result_fields
    // has to turn them into blank texts, not "0.000e+00".
    EXPECT_EQ(v2.fz, 0.0);
    EXPECT_EQ(v2.Qp, 0.0);
    const auto t2 = format_result_fields(v2, 2, 1);
    EXPECT_EQ(t2.k_value, "4.442e+06");
    EXPECT_EQ(t2.fp_value, "1.414e+06");
    EXPECT_EQ(t2.fz_value, "");
    EXPECT_EQ(t2.qp_value, "");

    const auto v3 = ideal(3, 1, filter_shape::butter);
    // With s in units of 2 pi fo the closed loop is (s + 1)(s^2 + s + 1) = s^3 + 2s^2 + 2s + 1.
    // Without the constant term that is s(s^2 + 2s + 2), so K is half of 2 pi fo, fp is fo sqrt(2)
    // and Qp is sqrt(2)/2.
    EXPECT_NEAR(v3.K / (pi * fo), 1.0, 1e-15);
    EXPECT_NEAR(v3.fp / (fo * std::sqrt(2.0)), 1.0, 1e-15);
    EXPECT_NEAR(v3.Qp / (std::sqrt(2.0) / 2.0), 1.0, 1e-15);
    const auto t3 = format_result_fields(v3, 3, 1);
    EXPECT_EQ(t3.qp_value, "7.071e-01");
}

TEST(IdealSynthesis, TypeTwoOrderOneExtraPole) {
    const auto v = ideal(1, 2, filter_shape::bessel, 0.25);
    // fcp = 1/(4/fo - 1/fo) = fo/3, K = 4 pi^2 fo fcp.
    EXPECT_NEAR(v.K / (4.0 * pi * pi * fo * fo / 3.0), 1.0, 1e-14);
    // The poles fo and fo/3 give (s + fo)(s + fo/3) = s^2 + (4 fo/3)s + fo^2/3. The last two terms
    // vanish together at s = -fo/4, which is the zero asked for.
    EXPECT_DOUBLE_EQ(v.fz, 0.25 * fo);
    EXPECT_EQ(v.fp, 0.0);
    const auto t = format_result_fields(v, 1, 2);
    EXPECT_EQ(t.fp_value, "");
    EXPECT_EQ(t.fz_value, "2.500e+05");
    EXPECT_EQ(t.qp_value, "");
}

// The closed-form solution puts the poles of the ideal closed loop exactly at
// the shape's poles (and, for type 2, a real pole fcp): the closed-loop
// denominator is a multiple of the product of the ideal factors.
TEST(IdealSynthesis, ClosedLoopHasTheShapesPolesForEveryShapeOrderAndType) {
    const filter_shape shapes[] = {filter_shape::butter, filter_shape::bessel, filter_shape::cheby1,
                                   filter_shape::cheby2, filter_shape::elliptical};
    for (auto shape : shapes)
        for (int n = 1; n <= 3; ++n)
            for (int type = 1; type <= 2; ++type) {
                // Thirty combinations run through the same checks, so a failure has to name its
                // shape, order and type.
                SCOPED_TRACE(::testing::Message() << int(shape) << " n" << n << " t" << type);
                // The ripples 1.0 and 30.0 must match those given to place_ideal_poles below, or
                // the expected poles belong to another filter. The two {1.0} polynomials in the
                // next call stand for a loop without parasitics.
                const auto v = ideal(n, type, shape, 0.1, 1.0, 30.0);
                recording_sink sink;
                const auto loop = open_to_closed(v, n, type, {1.0}, {1.0}, sink);
                ASSERT_TRUE(loop);
                const auto ip = place_ideal_poles(fo, n, shape, 1.0, 30.0);
                // Expected ideal factors in s/(2 pi) (Hz).
                complex_vector want;
                if (n == 1) {
                    want.push_back(-ip.fco);
                } else {
                    // A pair of magnitude fco and quality Q has real part -fco/(2Q). For fco = 1e6
                    // and Q = 1 that is -5e5, with imaginary parts of about 8.66e5 either way. The
                    // square root needs Q of at least 1/2.
                    const double re = ip.fco / (2.0 * ip.Q);
                    const double im = std::sqrt(ip.fco * ip.fco - re * re);
                    want.insert(want.end(), {cplx(-re, im), cplx(-re, -im)});
                    if (n == 3)
                        want.push_back(-ip.fc1);
                }
                // The loop polynomials are in rad/s while the expected factors are in Hz, hence
                // the division by two_pi.
                complex_vector got = roots(loop->closed_poles);
                for (auto& r : got)
                    r /= two_pi;
                // Type 2 adds the real pole fcp, which is counted here but not listed in want.
                ASSERT_EQ(got.size(), want.size() + (type == 2 ? 1u : 0u));
                for (const auto& w : want) {
                    // Each expected pole is compared with its nearest root, so the test does not
                    // depend on the order in which roots() returns them.
                    double best = 1e300;
                    for (const auto& g : got)
                        best = std::min(best, std::abs(g - w) / std::abs(w));
                    EXPECT_LT(best, 1e-9) << w;
                }
                // Unity DC gain.
                EXPECT_DOUBLE_EQ(loop->closed_zeros.back() / loop->closed_poles.back(), 1.0);
            }
}

TEST(IdealSynthesis, ThirdOrderPrototypeRealPoleByOnePercentRule) {
    // A real pole with a trace of imaginary part (0.5 % of its real part)
    // still counts as real; the pair keeps its own Q.
    const complex_vector p{cplx(-0.05, 0.16), cplx(-0.1, 0.0005), cplx(-0.05, -0.16)};
    const auto ip = ideal_poles_from_prototype(fo, 3, p);
    const double pair = std::abs(p[2]);
    const double real = std::abs(p[1]);
    // One common scale makes the product of the three magnitudes equal fo^3. Here pair is about
    // 0.1676 and real about 0.1, so the scale is about 7.09 fo, fco about 1.19 fo and fc1 about
    // 0.709 fo.
    const double scale = fo * std::cbrt(1.0 / (pair * pair * real));
    EXPECT_NEAR(ip.fco / (pair * scale), 1.0, 1e-12);
    EXPECT_NEAR(ip.fc1 / (real * scale), 1.0, 1e-12);
    // Q is the magnitude over twice the real part: 0.1676 / (2 * 0.05), about 1.68. Scaling leaves
    // it unchanged.
    EXPECT_NEAR(ip.Q, pair / 0.1, 1e-12);
    EXPECT_NEAR(ip.fco * ip.fco * ip.fc1 / (fo * fo * fo), 1.0, 1e-12);
    // Chebyshev I of order 3: the prototype's middle pole is the real one.
    const auto c1 = place_ideal_poles(fo, 3, filter_shape::cheby1, 0.5, 0.0);
    // The common scale cancels in this ratio, so it can be checked against the unscaled prototype
    // poles.
    EXPECT_NEAR(c1.fc1 / c1.fco,
                0.62645648634027462 / std::abs(cplx(-0.31322824317013725, 1.0219274910473601)),
                1e-12);
}

TEST(LoopModel, ImpossibleOrderAndTypeGoToTheConsole) {
    recording_sink sink;
    EXPECT_FALSE(ideal_closed_to_ideal_open(fo, 0.1, 4, 1, filter_shape::butter, 0, 0, sink));
    EXPECT_FALSE(open_to_closed({1, 1, 1, 1}, 2, 3, {1.0}, {1.0}, sink));
    EXPECT_FALSE(dominant_pole_values(0, {1.0, 1.0}, sink));
    // Each refused call adds two lines, the rule and then the value given, in the order of the
    // calls above. An invalid order or type raises no dialog.
    EXPECT_EQ(sink.console,
              (std::vector<std::string>{
                  "error:  order must be either 1, 2, or 3", "  in this case, order is 4",
                  "error:  type must be either 1 or 2", "  in this case, type is 3",
                  "error:  order must be either 1, 2, or 3", "  in this case, order is 0"}));
    EXPECT_TRUE(sink.dialogs.empty());
}

TEST(DominantPoles, SelectionRulesAndMissingRealPole) {
    recording_sink sink;
    // Roots (rad/s) -2pi*{3, 1+-4j (complex), 5, 0.9}: n = 1 takes the smallest magnitude.
    const auto p = poly({-two_pi * 3.0, cplx(-two_pi, 4 * two_pi), cplx(-two_pi, -4 * two_pi),
                         -two_pi * 5.0, -two_pi * 0.9});
    // The complex roots come as a conjugate pair, so the imaginary parts of the coefficients are
    // rounding at most and can be dropped.
    polynomial real_p;
    for (auto c : p)
        real_p.push_back(c.real());
    const auto d1 = dominant_pole_values(1, real_p, sink);
    // Results are in Hz with the sign turned: the root at -2 pi * 0.9 comes back as +0.9.
    EXPECT_NEAR(d1->real_pole, 0.9, 1e-9);
    EXPECT_EQ(d1->complex_pole, cplx(0.0));
    // n = 3: the pair 1 + 4j (natural frequency sqrt(17) = 4.12), the real
    // pole nearest to it is 5.
    const auto d3 = dominant_pole_values(3, real_p, sink);
    EXPECT_NEAR(d3->complex_pole.real(), 1.0, 1e-9);
    EXPECT_NEAR(d3->complex_pole.imag(), 4.0, 1e-9);
    // The distances from 4.12 are 0.88 for 5, 1.12 for 3 and 3.22 for 0.9. The smallest real pole
    // is therefore not the one chosen at order 3.
    EXPECT_NEAR(d3->real_pole, 5.0, 1e-9);
    const auto d2 = dominant_pole_values(2, real_p, sink);
    EXPECT_EQ(d2->real_pole, 0.0);
    EXPECT_TRUE(sink.dialogs.empty());
    // Only a complex pair: order 3 finds no real pole.
    const auto none = dominant_pole_values(3, {1.0, 2.0, 17.0}, sink);
    // The roots of s^2 + 2s + 17 are -1 +- 4j. The optional still holds a value here, so callers
    // must ask found() as well; an empty optional is what the invalid order gave above.
    EXPECT_FALSE(none->found());
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].message,
              "Error: parasitic poles/zeros are too close to dominant ones!");
    EXPECT_EQ(sink.dialogs[0].title, "paris. poles/zeros too low in frequency");
}

TEST(Correction, WithoutParasiticsTheIdealValuesComeBackExactly) {
    for (int n = 1; n <= 3; ++n)
        for (int type = 1; type <= 2; ++type) {
            recording_sink sink;
            int passes = 0;
            const auto got = calc_open_loop_values(fo, 0.1, n, type, filter_shape::elliptical,
                                                   {1.0}, {1.0}, 0.5, 40.0, sink, &passes);
            // The default ripples of ideal(), 0.5 and 40, are the ones passed to
            // calc_open_loop_values above.
            const auto want = ideal(n, type, filter_shape::elliptical);
            ASSERT_TRUE(got);
            // Exact equality is meant: without parasitics the first pass already meets the target,
            // so no correction may touch the values, not even by rounding.
            EXPECT_EQ(got->K, want.K);
            EXPECT_EQ(got->fp, want.fp);
            EXPECT_EQ(got->fz, want.fz);
            EXPECT_EQ(got->Qp, want.Qp);
            EXPECT_EQ(passes, 1);
            EXPECT_TRUE(sink.dialogs.empty());
        }
}

TEST(Correction, ParasiticPoleIsCompensated) {
    // A real parasitic pole at 5 fo: the corrected loop's dominant poles sit
    // within 0.1 % of the ideal ones.
    const polynomial para_poles{1.0 / (two_pi * 5e6), 1.0};
    // The constant 1 is padded with a leading zero to the length of para_poles, because unequal
    // lengths form no loop.
    const polynomial para_zeros{0.0, 1.0};
    recording_sink sink;
    int passes = 0;
    const auto v = calc_open_loop_values(fo, 0.1, 3, 2, filter_shape::butter, para_zeros,
                                         para_poles, 0, 0, sink, &passes);
    ASSERT_TRUE(v);
    EXPECT_TRUE(sink.dialogs.empty());
    EXPECT_GT(passes, 1);
    const auto id = ideal(3, 2, filter_shape::butter);
    // The target is the ideal loop without parasitics; the corrected values are then judged in the
    // loop with them.
    const auto want =
        dominant_pole_values(3, open_to_closed(id, 3, 2, {1.0}, {1.0}, sink)->closed_poles, sink);
    const auto got = dominant_pole_values(
        3, open_to_closed(*v, 3, 2, para_zeros, para_poles, sink)->closed_poles, sink);
    // Both errors are joined into one distance and divided by the size of the whole target, so the
    // 0.1 % is not a limit for each pole alone.
    const double mag = std::hypot(std::abs(want->complex_pole), want->real_pole);
    EXPECT_LT(std::hypot(std::abs(got->complex_pole - want->complex_pole),
                         got->real_pole - want->real_pole) /
                  mag,
              0.001);
    EXPECT_EQ(v->fz, id.fz); // the zero is never corrected
}

TEST(Correction, NonConvergingDesignStopsOnThe301stPass) {
    // Order 1 with a high-Q parasitic pair at 5 fo and a pole at 2 fo: the
    // smallest closed-loop root jumps between branches and never settles.
    const polynomial para_poles =
        conv(polynomial{1.0 / (two_pi * 2e6), 1.0},
             polynomial{1.0 / std::pow(two_pi * 5e6, 2), 1.0 / (two_pi * 5e6 * 5.0), 1.0});
    // One pole times a pair gives four coefficients, so the constant numerator needs three leading
    // zeros.
    const polynomial para_zeros{0.0, 0.0, 0.0, 1.0};
    recording_sink sink;
    int passes = 0;
    const auto v = calc_open_loop_values(fo, 0.1, 1, 1, filter_shape::butter, para_zeros,
                                         para_poles, 0, 0, sink, &passes);
    // Giving up still returns the last values; only the dialog tells that they did not settle.
    ASSERT_TRUE(v);
    EXPECT_EQ(passes, 301);
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].message, "Error: dominant poles out of range");
    EXPECT_EQ(sink.dialogs[0].title, "dominant pole problem");

    // The values after exactly 300 corrections.
    recording_sink quiet;
    auto expect = ideal(1, 1, filter_shape::butter);
    const auto target = dominant_pole_values(
        1, open_to_closed(expect, 1, 1, {1.0}, {1.0}, quiet)->closed_poles, quiet);
    // The target stays fixed while each step starts from the values of the one before. The 301st
    // pass only finds the limit reached, so 300 updates must reproduce K bit for bit.
    for (int i = 0; i < 300; ++i)
        expect = update_filter_values(expect, 1, 1, para_zeros, para_poles, target->complex_pole,
                                      target->real_pole, quiet);
    EXPECT_EQ(v->K, expect.K);
}

TEST(Correction, EllipticWithPassbandRippleAtOrAboveStopbandFailsWithDialogs) {
    // No elliptic filter exists for rp >= rs: NaN poles, reported as a
    // dominant-pole failure instead of bringing the program down.
    struct ripple_case {
        int n;
        double rp, rs;
        std::vector<std::string> titles;
    };
    // Order 3 also looks for a real pole among the NaN roots, so it raises that dialog first and
    // the general one after it.
    const ripple_case cases[] = {
        {2, 50.0, 40.0, {"dominant pole problem"}},
        {3, 40.0, 40.0, {"paris. poles/zeros too low in frequency", "dominant pole problem"}},
    };
    for (const auto& c : cases) {
        recording_sink sink;
        const auto v = calc_open_loop_values(fo, 0.1, c.n, 2, filter_shape::elliptical, {1.0},
                                             {1.0}, c.rp, c.rs, sink);
        ASSERT_TRUE(v);
        // A value is returned even here, so callers recognise the failure by NaN or by the
        // dialogs, not by an empty optional.
        EXPECT_TRUE(std::isnan(v->K));
        std::vector<std::string> titles;
        for (const auto& d : sink.dialogs)
            titles.push_back(d.title);
        EXPECT_EQ(titles, c.titles) << c.n;
    }
    // A NaN leading coefficient must still give two roots, both readable, instead of an exception.
    EXPECT_TRUE(std::isnan(roots({std::nan(""), 1.0, 2.0})[1].real()));
}

TEST(Correction, UnequalParasiticLengthsFormNoLoop) {
    recording_sink sink;
    // One coefficient against two: the result is empty and no dialog explains it, so callers have
    // to pad the shorter polynomial themselves.
    EXPECT_FALSE(calc_open_loop_values(fo, 0.1, 2, 1, filter_shape::butter, {1.0},
                                       {1.0 / (two_pi * 5e6), 1.0}, 0, 0, sink));
    EXPECT_TRUE(sink.dialogs.empty());
}

} // namespace
} // namespace loop_engine
