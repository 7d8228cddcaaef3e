// Noise checks, sources, integration and the jitter text. Tolerances are
// relative errors unless stated in dB.
#include "engine/noise.h"
#include "engine/sweep.h"
#include "engine/synthesis.h"
#include "engine/tests/entry_rows.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace loop_engine {
namespace {

using testing::recording_sink;
constexpr double fo = 1e6;
constexpr double pi = std::numbers::pi;
using testing::row;
const entry_value undefined = entry_value::undefined();

// Sets the two frequencies and fo but no noise source, so a test must add at least one before
// prepare_noise succeeds.
noise_inputs base_inputs() {
    noise_inputs in;
    in.ref_freq_val = row({50e6});
    in.out_freq_val = row({1e9});
    in.fo = fo;
    return in;
}

// Type 1, order 1: H(s) = K/(s + K) with its pole at fo.
closed_loop first_order_loop() {
    // Parameters that order 1 and type 1 do not use are 0, and the unit polynomials add no
    // parasitics. The resulting |g|^2 = 1/(1 + (f/fo)^2) is what the expected values in the tests
    // below are built on.
    recording_sink sink;
    return *open_to_closed({two_pi * fo, 0, 0, 0}, 1, 1, {1.0}, {1.0}, sink);
}

// Several rows break two rules at once, and the message expected then shows which check comes
// first.
TEST(NoiseChecks, InOrderEachEndingTheRun) {
    struct check_case {
        const char* what;
        noise_inputs in;
        const char* message;
        const char* title;
    };
    // Starts from a detector level that is accepted on its own, so any dialog is due to the row's
    // change alone.
    auto edit = [](auto change) {
        noise_inputs in = base_inputs();
        in.ch_pump_val = row({-100.0});
        change(in);
        return in;
    };
    // The ref row also clears the output frequency, and the out row also removes the only source,
    // so the frequencies are shown to be checked before the sources. The row with a zero reference
    // also has a negative xmin, and the xmin row also has a VCO level without its offset; in both
    // the earlier check must win.
    const check_case cases[] = {
        {"ref", edit([](auto& in) {
             in.ref_freq_val = undefined;
             in.out_freq_val = undefined;
         }),
         "Error: ref freq is undefined!", "ref freq undefined"},
        {"out", edit([](auto& in) {
             in.out_freq_val = undefined;
             in.ch_pump_val = undefined;
         }),
         "Error: out freq is undefined!", "out freq undefined"},
        // Detector level with the VCO offset but no VCO level: VCO level
        // missing; with no detector either, no sources comes first.
        {"vco level", edit([](auto& in) { in.freq_offset_val = row({1e6}); }),
         "Error: vco noise undefined!", "vco noise undefined"},
        {"no sources", edit([](auto& in) {
             in.ch_pump_val = undefined;
             in.freq_offset_val = row({1e6});
         }),
         "Error: no noise sources defined!", "noise sources undefined"},
        {"ref <= 0", edit([](auto& in) {
             in.ref_freq_val = row({0.0});
             in.xmin_val = row({-1.0});
             in.xmax_val = row({1.0});
         }),
         "Error: ref freq <= 0.0!", "ref freq <= 0.0"},
        {"xmin <= 0", edit([](auto& in) {
             in.xmin_val = row({0.0});
             in.xmax_val = row({1e6});
             in.vco_val = row({-100.0});
         }),
         "Error: xmin <= 0.0!", "xmin <= 0.0"},
        {"vco offset", edit([](auto& in) {
             in.ch_pump_val = undefined;
             in.vco_val = row({-100.0});
         }),
         "Error: vco offset undefined!", "vco offset undefined"},
    };
    for (const auto& c : cases) {
        recording_sink sink;
        EXPECT_FALSE(prepare_noise(c.in, sink)) << c.what;
        // Exactly one dialog shows that the checks stop at the first failure.
        ASSERT_EQ(sink.dialogs.size(), 1u) << c.what;
        EXPECT_EQ(sink.dialogs[0].message, c.message) << c.what;
        EXPECT_EQ(sink.dialogs[0].title, c.title) << c.what;
    }
}

TEST(NoiseGrid, LogSpacedOverTheLimitsOrAroundFo) {
    recording_sink sink;
    noise_inputs in = base_inputs();
    in.ch_pump_val = row({-100.0});
    const auto around = prepare_noise(in, sink);
    ASSERT_TRUE(around);
    ASSERT_EQ(around->f.size(), 1000u);
    EXPECT_NEAR(around->f.front(), 1e5, 1e-6);
    EXPECT_NEAR(around->f.back(), 1e8, 1e-3);
    // The default grid runs over three decades, from fo/10 to 100 * fo. Its 1000 points leave 999
    // equal steps, so neighbouring points have a ratio of 10^(3/999), about 1.0069.
    EXPECT_NEAR(around->f[1] / around->f[0], std::pow(10.0, 3.0 / 999.0), 1e-12);
    // Both x limits set; y limits do not matter here.
    in.xmin_val = row({1e3});
    in.xmax_val = row({1e7});
    const auto limited = prepare_noise(in, sink);
    EXPECT_NEAR(limited->f.front(), 1e3, 1e-9);
    EXPECT_NEAR(limited->f.back(), 1e7, 1e-5);
    EXPECT_TRUE(sink.dialogs.empty());
    // Only a detector level was entered, so only its presence flag is set.
    EXPECT_TRUE(limited->present.pfd);
    EXPECT_FALSE(limited->present.vco);
    EXPECT_FALSE(limited->present.sd);
}

TEST(NoiseSources, DetectorFlatLevelAndOneOverFCorner) {
    recording_sink sink;
    noise_inputs in = base_inputs();
    in.ch_pump_val = row({-100.0});
    const auto flat = prepare_noise(in, sink);
    const auto spectra = noise_case(*flat, first_order_loop());
    // At fo/10 the loop passes the detector almost unchanged: |g|^2 = 1/1.01.
    EXPECT_NEAR(spectra.S_pfd[0], 1e-10 / (1.0 + std::pow(flat->f[0] / fo, 2)), 1e-22);
    // With a single source the total is that source, bit for bit, so the vectors are compared
    // without a tolerance.
    EXPECT_EQ(spectra.S_pfd, spectra.S_tn);
    // A source that is not present leaves its spectrum empty, not filled with zeros.
    EXPECT_TRUE(spectra.S_vco.empty());

    // -100, 1e4, 10: the 1/f term equals the flat level at 10 kHz.
    in.ch_pump_val = row({-100.0, 1e4, 10.0});
    in.xmin_val = row({1e2});
    in.xmax_val = row({1e6});
    const auto corner = prepare_noise(in, sink);
    // Dividing by the flat level and subtracting 1 leaves the 1/f share alone: 100 at 100 Hz and 1
    // at 10 kHz. The tolerance grows with that share to stay relative. Steps of 111 visit ten
    // points, including both ends of the grid.
    for (std::size_t i = 0; i < corner->f.size(); i += 111)
        EXPECT_NEAR(corner->pfd_noise[i] / 1e-10 - 1.0, 1e4 / corner->f[i],
                    1e-9 * 1e4 / corner->f[i]);
    // Slope -10 dB/decade below the corner: same exponent as 10.
    in.ch_pump_val = row({-100.0, 1e4, -10.0});
    EXPECT_EQ(prepare_noise(in, sink)->pfd_noise, corner->pfd_noise);
    EXPECT_TRUE(sink.dialogs.empty());
}

TEST(NoiseSources, VcoLevelAtOffsetAndItsSlope) {
    recording_sink sink;
    noise_inputs in = base_inputs();
    // The three numbers are the level in dB at the offset, the corner frequency and the slope in
    // dB per decade below the corner.
    in.vco_val = row({-120.0, 1e4, 30.0});
    in.freq_offset_val = row({1e6});
    in.xmin_val = row({1.0});
    in.xmax_val = row({1e7});
    const auto s = prepare_noise(in, sink);
    ASSERT_TRUE(s);
    // At f = 10 kHz the offset term is 100^2 * 1e-12 = 1e-8 and the corner doubles it, which gives
    // about -77 dB.
    auto level_db = [&](double f) {
        // Exponent 30/10 - 2 = 1 on top of the 1/f^2 of the offset.
        return 10.0 * std::log10(std::pow(1e6 / f, 2) * 1e-12 * (1.0 + 1e4 / f));
    };
    for (std::size_t i = 0; i < s->f.size(); i += 97)
        EXPECT_NEAR(10.0 * std::log10(s->vco_noise[i]), level_db(s->f[i]), 1e-9);
    // Far below the corner: 30 dB per decade in total; far above: 20 dB.
    const auto& v = s->vco_noise;
    const auto& f = s->f;
    // Dividing by the decades between the two points makes the slope independent of the grid
    // spacing; a must be the lower index for a falling spectrum to come out positive.
    auto db_per_decade = [&](std::size_t a, std::size_t b) {
        return 10.0 * std::log10(v[a] / v[b]) / std::log10(f[b] / f[a]);
    };
    // The grid covers seven decades in 999 steps, so 142 steps are almost one decade. Indices 0
    // and 142 lie near 1 Hz and 10 Hz, 857 and 999 near 1 MHz and 10 MHz.
    EXPECT_NEAR(db_per_decade(0, 142), 30.0, 0.01);
    EXPECT_NEAR(db_per_decade(857, 999), 20.0, 0.05); // the corner still adds 0.04 dB
    // At the offset the level is the entry's level (plus its 1/f share, 1 %).
    in.vco_val = row({-120.0});
    in.xmin_val = row({1e5});
    in.xmax_val = row({1e6});
    // The grid ends at the 1 MHz offset, so the last point must show the entered -120 dB. An entry
    // of one value adds no corner term.
    EXPECT_NEAR(10.0 * std::log10(prepare_noise(in, sink)->vco_noise.back()), -120.0, 1e-9);
    // Shaped by |1 - g|^2: suppressed inside the loop bandwidth.
    const auto spectra = noise_case(*prepare_noise(in, sink), first_order_loop());
    EXPECT_LT(spectra.S_vco.front(), 0.02 * s->vco_noise.front());
}

TEST(NoiseSources, SigmaDeltaSecondOrderDefault) {
    recording_sink sink;
    noise_inputs in = base_inputs();
    // These are the coefficients of (1 - z^-1)^2, the second-order noise shaping.
    in.sd_val = row({1.0, -2.0, 1.0});
    const auto s = prepare_noise(in, sink);
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < s->f.size(); i += 53) {
        const double W = two_pi * s->f[i] / 50e6;
        // Turning frequency noise into phase noise divides by |1 - z^-1|^2. That cancels one of
        // the two shaping zeros and leaves a single factor |1 - z^-1|^2. At 1 MHz with a 50 MHz
        // reference the angle W is 0.126 rad.
        const double want = 4.0 * pi * pi / 12.0 * std::norm(1.0 - std::polar(1.0, -W));
        EXPECT_NEAR(s->sd_noise[i] / want, 1.0, 1e-9);
    }
    // Numerator over denominator as two rows; S_sd = |g|^2 / ref_freq * sd_noise.
    in.sd_val = entry_value::two_rows({1.0, -1.0}, {1.0, -0.5});
    const auto two = prepare_noise(in, sink);
    const auto spectra = noise_case(*two, first_order_loop());
    const double W = two_pi * two->f[0] / 50e6;
    const auto z = std::polar(1.0, -W);
    // The numerator row is 1 - z^-1 and the denominator row 1 - 0.5 z^-1, so this is the squared
    // magnitude of their quotient before the division that turns it into phase.
    const double ntf2 = std::norm((1.0 - z) / (1.0 - 0.5 * z));
    const double g2 = 1.0 / (1.0 + std::pow(two->f[0] / fo, 2));
    EXPECT_NEAR(spectra.S_sd[0] / (g2 / 50e6 * ntf2 * 4.0 * pi * pi / 12.0 / std::norm(1.0 - z)),
                1.0, 1e-9);
    EXPECT_TRUE(sink.dialogs.empty());
}

TEST(NoisePlot, CurvesAndLegendInTableOrder) {
    struct curve_case {
        noise_sources present;
        std::vector<std::string> legend;
        int lines;
    };
    // The flags are set in the order sigma-delta, VCO, detector, but the curves come out as
    // sigma-delta, detector, VCO. A total is added only when at least two sources are present, so
    // two sources make three lines.
    const curve_case cases[] = {
        {{true, false, false}, {"S-D Noise"}, 1},
        {{false, true, false}, {"VCO Noise"}, 1},
        {{false, false, true}, {"Detector Noise"}, 1},
        {{true, true, false}, {"S-D Noise", "VCO Noise", "Total Noise"}, 3},
        {{false, true, true}, {"Detector Noise", "VCO Noise", "Total Noise"}, 3},
        {{true, false, true}, {"S-D Noise", "Detector Noise", "Total Noise"}, 3},
        {{true, true, true}, {"S-D Noise", "Detector Noise", "VCO Noise", "Total Noise"}, 4},
        {{false, false, false}, {}, 0},
    };
    // Empty spectra are enough, as only the legends and the pointers are looked at.
    const noise_spectra spectra;
    for (const auto& c : cases) {
        std::vector<std::string> got;
        const auto curves = noise_plot_curves(c.present, spectra);
        for (const auto& curve : curves)
            got.push_back(curve.legend);
        EXPECT_EQ(got, c.legend);
        EXPECT_EQ(num_noise_lines(c.present), c.lines);
        if (c.lines > 1) {
            // A curve points into the spectra it was made from, so that object must outlive the
            // curves.
            EXPECT_EQ(curves.back().spectrum, &spectra.S_tn);
        }
    }
}

TEST(Jitter, TrapezoidOfAFirstOrderLoopAgainstTheClosedForm) {
    recording_sink sink;
    noise_inputs in = base_inputs();
    in.ch_pump_val = row({-100.0});
    const auto s = prepare_noise(in, sink);
    const auto spectra = noise_case(*s, first_order_loop());
    // Integral of 1e-10/(1 + (f/fo)^2) from fo/10 to 100 fo.
    const double integral = 1e-10 * fo * (std::atan(100.0) - std::atan(0.1));
    EXPECT_NEAR(spectra.integ_noise / integral, 1.0, 1e-4);
    // Doubling counts both sidebands and the root gives radians. Dividing by 2 pi gives cycles,
    // dividing by the 1 GHz output gives seconds, and 1e15 converts to femtoseconds. The integral
    // of 1.461e-4 comes to about 2720 fs.
    const double jitter = std::sqrt(2.0 * integral) / two_pi / 1e9 * 1e15;
    EXPECT_NEAR(spectra.rms_jitter / jitter, 1.0, 1e-4);
}

// Summed in grid order, a descending grid would give negative steps and a negative integral, and
// the root taken for the jitter would be NaN.
TEST(Jitter, DescendingGridIntegratesOverIncreasingFrequency) {
    recording_sink sink;
    noise_inputs in = base_inputs();
    in.ch_pump_val = row({-100.0});
    in.xmin_val = row({1e5});
    in.xmax_val = row({1e8});
    const auto up = noise_case(*prepare_noise(in, sink), first_order_loop());
    std::swap(in.xmin_val, in.xmax_val);
    const auto down_setup = prepare_noise(in, sink);
    EXPECT_GT(down_setup->f.front(), down_setup->f.back());
    const auto down = noise_case(*down_setup, first_order_loop());
    EXPECT_FALSE(std::isnan(down.rms_jitter));
    EXPECT_GT(down.integ_noise, 0.0);
    EXPECT_NEAR(down.rms_jitter / up.rms_jitter, 1.0, 1e-9);
}

TEST(Jitter, TextByUnitThresholds) {
    struct text_case {
        double jmin, jmax;
        const char* text;
    };
    // Jitter is given in femtoseconds, and a unit changes only above its threshold: exactly 1000
    // stays in fs and exactly 1e6 stays in ps. A range uses one unit for both numbers. Neither end
    // decides it alone, since 900 to 1200 is shown in ps and 0.5e6 to 1.5e6 stays in ps; the mean
    // of the two ends fits all these rows.
    const text_case cases[] = {
        {2500.0, 2500.0, "2.500 ps"},
        {1e6, 1e6, "1000.000 ps"},
        {1000.0, 1000.0, "1000.000 fs"},
        {1000.0000001, 1000.0000001, "1.000 ps"},
        {1e6 + 1.0, 1e6 + 1.0, "1.000 ns"},
        {12.3456, 12.3456, "12.346 fs"},
        {100.0, 200.0, "100.000 fs (min), 200.000 fs (max)"},
        {900.0, 1200.0, "0.900 ps (min), 1.200 ps (max)"},
        {1.5e6, 2.5e6, "1.500 ns (min), 2.500 ns (max)"},
        {0.5e6, 1.5e6, "500.000 ps (min), 1500.000 ps (max)"},
    };
    for (const auto& c : cases) {
        // Rows with equal ends add the same value twice and must give one number without the min
        // and max labels.
        jitter_range r;
        r.add(c.jmin);
        r.add(c.jmax);
        EXPECT_EQ(jitter_text(r), c.text) << c.jmin << " " << c.jmax;
    }
    // These starting values let the first positive jitter below 1e100 replace both ends.
    jitter_range fresh;
    EXPECT_EQ(fresh.jitter_min, 1e100);
    EXPECT_EQ(fresh.jitter_max, 0.0);
}

TEST(Jitter, AlteredGainGivesMinAndMaxOverTheCases) {
    recording_sink sink;
    const auto nominal =
        ideal_closed_to_ideal_open(fo, 0.1, 2, 1, filter_shape::butter, 0, 0, sink);
    alteration_lists alt;
    alt.K = row({-0.1, 0.1});
    // K is tried at factors 1, 0.9 and 1.1, and every other list is undefined and counts once, so
    // the plan has three cases.
    const sweep_plan plan(*nominal, alt, {});
    noise_inputs in = base_inputs();
    in.ch_pump_val = row({-100.0});
    in.vco_val = row({-110.0});
    in.freq_offset_val = row({1e6});
    // The noise setup does not depend on the loop, so one setup serves all three cases.
    const auto s = prepare_noise(in, sink);
    jitter_range range;
    std::vector<double> each;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto loop = realise_case(plan[i], fo, {}, 2, 1, sink);
        each.push_back(noise_case(*s, *loop).rms_jitter);
        range.add(each.back());
    }
    ASSERT_EQ(each.size(), 3u);
    // Different jitters show that the altered gain reaches the realised loop.
    EXPECT_NE(each[0], each[1]);
    EXPECT_NE(each[1], each[2]);
    // The range stores the added values unchanged, so exact equality is expected.
    EXPECT_EQ(range.jitter_min, *std::min_element(each.begin(), each.end()));
    EXPECT_EQ(range.jitter_max, *std::max_element(each.begin(), each.end()));
    EXPECT_NE(jitter_text(range).find("(min), "), std::string::npos);
    EXPECT_TRUE(sink.dialogs.empty());
}

} // namespace
} // namespace loop_engine
