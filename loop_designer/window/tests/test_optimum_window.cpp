// The Parts window's Optimise in the window model: the search drawn with the
// optimum and the typed fo marked, the gain in words, "Use this fo" typing
// into the design window and applying, and a cancelled or refused search.
#include <cmath>
#include <cstdlib>
#include <regex>

#include "optimum_fixture.h"
#include "runtime/plotting.h"

namespace window_test {
namespace {

namespace parts = loop_engine::parts;

parts::search_point point(double fo, std::optional<double> jitter_fs, std::optional<double> pm,
                          double fz_fo = 0.25) {
    parts::search_point p;
    p.fo = fo;
    p.fz_fo = fz_fo;
    p.jitter_fs = jitter_fs;
    p.pm = pm;
    if (!jitter_fs)
        p.reason = "no parts";
    return p;
}

TEST(optimum_texts, TheGainSaysTypedThenOptimumJitterAndWhere) {
    loop_window::optimum_outcome o;
    o.typed = point(1e5, 2310, 50);
    o.search.best = point(142.3e3, 1870, 48, 0.1234);
    EXPECT_EQ(loop_window::optimum_gain_text(o), "2.31 ps \u2192 1.87 ps at fo = 142.3 kHz");
    o.fz_searched = true;
    EXPECT_EQ(loop_window::optimum_gain_text(o),
              "2.31 ps \u2192 1.87 ps at fo = 142.3 kHz, fz/fo = 0.123");
    // A typed design that fails has no jitter to compare.
    o.typed = point(1e5, std::nullopt, std::nullopt);
    o.search.best = point(3.2e6, 640, 45);
    o.fz_searched = false;
    EXPECT_EQ(loop_window::optimum_gain_text(o), "- \u2192 640 fs at fo = 3.2 MHz");
    o.search.best.reset();
    EXPECT_EQ(loop_window::optimum_gain_text(o), "The design fails at every fo searched.");
    EXPECT_EQ(loop_window::optimum_skipped_text(o), "");
    o.search.skipped = {point(1e4, std::nullopt, std::nullopt),
                        point(2e4, std::nullopt, std::nullopt)};
    EXPECT_EQ(loop_window::optimum_skipped_text(o), "2 designs failed and are not drawn: no parts");
}

TEST_F(optimum_window, SkippedPointsAreNotDrawnAndWithoutAnOptimumUseIsOff) {
    synthesizer_in_parts_window();
    loop_window::optimum_outcome o;
    o.typed = point(1e5, 900, 50);
    o.search.curve = {point(1e5, 900, 50), point(3e5, 700, 40)};
    o.search.skipped = {point(2e5, std::nullopt, std::nullopt)};
    const handle f = loop_window::open_optimum_window(rt);
    loop_window::draw_optimum(rt, f, o);
    const handle curve = axes_lines(rt, in_figure(f, loop_window::optimum_jitter_axes_tag)).front();
    EXPECT_EQ(rt.get(curve).x_data, (std::vector<double>{1e5, 3e5}));
    EXPECT_EQ(rt.get(curve).y_data, (std::vector<double>{900, 700})); // fs below a picosecond
    EXPECT_EQ(rt.get(in_figure(f, loop_window::use_optimum_tag)).enable, "off");
    EXPECT_EQ(optimum_shown(loop_window::optimum_skipped_tag),
              "1 design failed and are not drawn: no parts");
}

TEST_F(optimum_window, OptimiseDrawsTheSearchAndUseThisFoAppliesTheOptimum) {
    synthesizer_in_parts_window();
    const double typed_fs = *panel().last_apply()->nominal->jitter_band_fs;
    optimise();
    EXPECT_EQ(svc.jobs(), std::vector<std::string>{"Optimise"});
    EXPECT_TRUE(dialogs().empty());
    ASSERT_NE(optimum_fig(), 0);
    EXPECT_EQ(rt.get(in_parts("optimise")).enable, "on"); // back on once the search ended

    // The curve over the default grid, and the optimum at its least value.
    const handle jitter_ax = in_figure(optimum_fig(), loop_window::optimum_jitter_axes_tag);
    const std::vector<handle> jl = axes_lines(rt, jitter_ax);
    ASSERT_EQ(jl.size(), 5u); // curve; optimum line and marker; typed fo line and marker
    const graphics_object& curve = rt.get(jl[0]);
    ASSERT_EQ(curve.x_data.size(), 41u);
    EXPECT_NEAR(curve.x_data.front(), 1e4, 1e-6);
    EXPECT_NEAR(curve.x_data.back(), 1e6, 1e-4);
    EXPECT_EQ(rt.get(jitter_ax).x_scale, "log");
    const graphics_object& best = rt.get(jl[2]);
    ASSERT_EQ(best.x_data.size(), 1u);
    for (double y : curve.y_data)
        EXPECT_LE(best.y_data[0], y);
    EXPECT_GT(best.x_data[0], 1e4);
    EXPECT_LT(best.x_data[0], 1e6); // inside the range: a real least value
    const graphics_object& typed = rt.get(jl[4]);
    EXPECT_EQ(typed.x_data, std::vector<double>{1e5});
    // The phase margin against the same fo, marked the same way.
    const std::vector<handle> pl =
        axes_lines(rt, in_figure(optimum_fig(), loop_window::optimum_pm_axes_tag));
    ASSERT_EQ(pl.size(), 5u);
    EXPECT_EQ(rt.get(pl[0]).x_data, curve.x_data);
    EXPECT_EQ(rt.get(pl[2]).x_data, best.x_data);

    // The words: the typed jitter is Apply's band jitter.
    const std::string gain = optimum_shown(loop_window::optimum_gain_tag);
    const std::string unit = curve.y_data.front() < 1000 ? "fs" : "ps";
    EXPECT_EQ(gain.substr(0, gain.find(" \u2192 ")),
              loop_window::engineering(typed_fs * 1e-15, "s"));
    EXPECT_TRUE(std::regex_match(gain, std::regex("[0-9.]+ [fp]s \u2192 [0-9.]+ [fp]s at fo = "
                                                  "[0-9.]+ [k]?Hz")))
        << gain;
    EXPECT_EQ(gain.substr(gain.find("fo = ") + 5), loop_window::engineering(best.x_data[0], "Hz"));

    // Use this fo: typed into the design window, applied.
    const std::string fz_before = rt.get(h("fz_over_fo_value")).string;
    press(in_figure(optimum_fig(), loop_window::use_optimum_tag));
    const double used = std::strtod(rt.get(h("fo_value")).string.c_str(), nullptr);
    EXPECT_NEAR(used, best.x_data[0], 1e-5 * best.x_data[0]);
    EXPECT_EQ(rt.get(h("fz_over_fo_value")).string, fz_before); // not searched
    ASSERT_TRUE(panel().last_apply());
    EXPECT_DOUBLE_EQ(panel().last_apply()->design->fo, used);
    // Applied at the optimum, the band jitter of the fixed band would be the
    // optimum's; Apply's band moves with fo, so only the order is checked.
    EXPECT_LT(best.y_data[0] * (unit == "ps" ? 1000 : 1), typed_fs);
}

TEST_F(optimum_window, WithFzOverFoSearchedUseThisFoTypesBoth) {
    synthesizer_in_parts_window();
    type_parts("opt_fz", "on");
    type_parts("opt_points", "9");
    optimise();
    ASSERT_NE(optimum_fig(), 0);
    const std::string gain = optimum_shown(loop_window::optimum_gain_tag);
    const std::size_t at = gain.find(", fz/fo = ");
    ASSERT_NE(at, std::string::npos) << gain;
    press(in_figure(optimum_fig(), loop_window::use_optimum_tag));
    const double ratio = std::strtod(rt.get(h("fz_over_fo_value")).string.c_str(), nullptr);
    EXPECT_NEAR(ratio, std::strtod(gain.c_str() + at + 10, nullptr), 0.0051);
    EXPECT_GE(ratio, 0.02);
    EXPECT_LE(ratio, 0.5);
    EXPECT_DOUBLE_EQ(panel().last_apply()->design->fo,
                     std::strtod(rt.get(h("fo_value")).string.c_str(), nullptr));
}

TEST_F(optimum_window, ACancelledOrRefusedSearchDrawsNothingAndFreesTheButton) {
    synthesizer_in_parts_window();
    svc.cancel_after(5);
    optimise();
    EXPECT_EQ(svc.jobs().size(), 1u);
    const std::size_t stopped_at = svc.last_job_done();
    EXPECT_GE(stopped_at, 5u);
    EXPECT_EQ(optimum_fig(), 0);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(rt.get(in_parts("optimise")).enable, "on");
    // It stopped at a report past the cancel, before the search's end (the
    // grid's threads may have run ahead of the report).
    svc.cancel_after(0);
    optimise();
    ASSERT_NE(optimum_fig(), 0);
    EXPECT_LT(stopped_at, svc.last_job_done());
    rt.close(optimum_fig());

    // A design the window cannot read runs no search; its dialog says why.
    set({{"fo_value", "-1"}});
    optimise();
    EXPECT_EQ(svc.jobs().size(), 2u);
    EXPECT_FALSE(dialogs().empty());
    EXPECT_EQ(optimum_fig(), 0);
}

} // namespace
} // namespace window_test
