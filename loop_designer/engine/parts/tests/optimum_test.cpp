// The search for the bandwidth of least jitter: against a fine sweep of the
// same design, on functions whose minimum is known, with failing points,
// two threads and a stop.
#include "engine/parts/nominal_jitter.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loop_engine::parts {
namespace {

using loop_engine::testing::row;

// A third-order type-2 synthesizer: detector floor and VCO noise, so the
// jitter has a minimum in fo.
struct noise_design {
    design_setting d;
    noise_inputs noise;
    parts_inputs parts;
};

noise_design third_order(double fo) {
    noise_design x;
    x.d.fo = fo;
    x.d.fz_over_fo = 0.25;
    x.d.n = 3;
    x.d.type = 2;
    x.d.shape = filter_shape::butter;
    x.d.pripple = 0.5;
    x.d.sripple = 40.0;
    x.noise.ref_freq_val = row({10e6});
    x.noise.out_freq_val = row({1e9});
    x.noise.ch_pump_val = row({-105.0});
    x.noise.vco_val = row({-120.0});
    x.noise.freq_offset_val = row({1e6});
    x.parts.icp = 1e-3;
    x.parts.kv = 20e6;
    x.parts.N = 100.0;
    return x;
}

search_plan plan_around(double fo) {
    search_plan p;
    p.fo_from = fo / 10.0;
    p.fo_to = 10.0 * fo;
    p.fz_fo = 0.25;
    return p;
}

TEST(Optimum, EqualsTheLeastJitterOfAFineSweep) {
    for (bool with_parts : {false, true}) {
        SCOPED_TRACE(with_parts ? "parts" : "band");
        const noise_design x = third_order(100e3);
        const auto at = design_jitter_evaluator(x.d, x.noise, x.parts, with_parts);
        ASSERT_TRUE(at) << at.error;
        const search_plan plan = plan_around(x.d.fo);
        const search_result r = find_optimum(*at, plan);
        ASSERT_TRUE(r.best);
        EXPECT_EQ(r.curve.size(), 41u);
        EXPECT_TRUE(r.skipped.empty());
        // Inside the range, below both ends and every grid point.
        EXPECT_GT(r.best->fo, plan.fo_from * 1.5);
        EXPECT_LT(r.best->fo, plan.fo_to / 1.5);
        for (const search_point& p : r.curve) {
            EXPECT_LE(*r.best->jitter_fs, *p.jitter_fs);
            ASSERT_TRUE(p.pm);
            EXPECT_GT(*p.pm, 0.0);
        }
        // The fine sweep: every relative step of 1e-4 over two grid steps
        // each side of the optimum.
        const double span = std::pow(100.0, 2.0 / 40.0);
        double least = INFINITY, least_fo = 0.0;
        for (double fo = r.best->fo / span; fo <= r.best->fo * span; fo *= 1.0 + 1e-4) {
            const search_point p = (*at)(fo, 0.25);
            ASSERT_TRUE(p.ok()) << p.reason;
            if (*p.jitter_fs < least)
                least = *p.jitter_fs, least_fo = fo;
        }
        if (!with_parts) {
            EXPECT_LE(*r.best->jitter_fs, least * (1.0 + 1e-7));
            EXPECT_NEAR(std::log(r.best->fo / least_fo), 0.0, 5e-3);
        } else {
            // With the parts the budget counts the rounded parts' noise: the
            // jitter steps wherever a part's rounding does, and the
            // refinement settles in one of those steps' local minima, within
            // a fraction of a percent of the sweep's least.
            EXPECT_LE(*r.best->jitter_fs, least * (1.0 + 2e-3));
        }
    }
}

// A bowl in ln fo and ln fz/fo with its bottom at (a, b), tilted so that
// the two variables interact.
search_point bowl(double fo, double r, double a, double b) {
    const double x = std::log(fo / a), y = std::log(r / b);
    search_point p{fo, r, 100.0 + x * x + y * y + 0.6 * x * y, 45.0, ""};
    return p;
}

TEST(Optimum, FindsTheBottomInOneAndTwoVariables) {
    search_plan p;
    p.fo_from = 1e3;
    p.fo_to = 1e5;
    p.fz_fo = 0.1;
    const search_result one =
        find_optimum([](double fo, double r) { return bowl(fo, r, 12345.0, 0.1); }, p);
    ASSERT_TRUE(one.best);
    EXPECT_NEAR(one.best->fo / 12345.0, 1.0, 1e-4);
    EXPECT_EQ(one.best->fz_fo, 0.1);

    p.search_fz = true;
    const search_result two =
        find_optimum([](double fo, double r) { return bowl(fo, r, 12345.0, 0.0777); }, p);
    ASSERT_TRUE(two.best);
    EXPECT_NEAR(two.best->fo / 12345.0, 1.0, 1e-3);
    EXPECT_NEAR(two.best->fz_fo / 0.0777, 1.0, 1e-3);
    EXPECT_EQ(two.curve.size(), 41u);
}

TEST(Optimum, FailingPointsAreReportedAndNeverChosen) {
    // The design fails around the bowl's bottom: the best is at the edge
    // of the failing region, whatever the number of threads.
    auto at = [](double fo, double r) {
        search_point p = bowl(fo, r, 1e4, 0.1);
        if (fo > 8e3 && fo < 2e4)
            p.jitter_fs.reset(), p.reason = "Error: dominant poles out of range";
        return p;
    };
    search_plan p;
    p.fo_from = 1e3;
    p.fo_to = 1e5;
    p.fz_fo = 0.1;
    for (int threads : {1, 2}) {
        p.threads = threads;
        const search_result r = find_optimum(at, p);
        ASSERT_TRUE(r.best);
        EXPECT_FALSE(r.best->fo > 8e3 && r.best->fo < 2e4);
        EXPECT_FALSE(r.skipped.empty());
        for (const search_point& s : r.skipped) {
            EXPECT_EQ(s.reason, "Error: dominant poles out of range");
            EXPECT_TRUE(s.fo > 8e3 && s.fo < 2e4) << s.fo;
        }
        EXPECT_EQ(r.curve.size() + 8u, 41u); // 10^3.95 .. 10^4.3 lie inside (8e3, 2e4)
    }
    // Nowhere a design: no best.
    const search_result none = find_optimum(
        [](double fo, double r) {
            return search_point{fo, r, std::nullopt, std::nullopt, "no"};
        },
        p);
    EXPECT_FALSE(none.best);
    EXPECT_EQ(none.skipped.size(), 41u);
}

TEST(Optimum, StopsWhenTheProgressSaysSo) {
    search_plan p;
    p.fo_from = 1e3;
    p.fo_to = 1e5;
    for (int threads : {1, 2}) {
        p.threads = threads;
        std::size_t calls = 0;
        const search_result r =
            find_optimum([](double fo, double r) { return bowl(fo, r, 1e4, 0.1); }, p,
                         [&](std::size_t done, std::size_t expected) {
                             EXPECT_LE(done, expected);
                             return ++calls < 5;
                         });
        EXPECT_TRUE(r.cancelled);
        EXPECT_LT(r.evaluations, 41u);
    }
}

TEST(Optimum, PlansThatCannotBeSearched) {
    struct bad {
        const char* what;
        void (*change)(search_plan&);
    } cases[] = {
        {"from 0", [](search_plan& p) { p.fo_from = 0; }},
        {"to below from", [](search_plan& p) { p.fo_to = p.fo_from / 2; }},
        {"infinite", [](search_plan& p) { p.fo_to = INFINITY; }},
        {"one point", [](search_plan& p) { p.fo_points = 1; }},
        {"fz range", [](search_plan& p) { p.search_fz = true, p.fz_from = 0.6; }},
        {"step", [](search_plan& p) { p.rel_step = 0; }},
    };
    search_plan good = plan_around(1e4);
    EXPECT_FALSE(plan_refusal(good));
    for (const bad& b : cases) {
        search_plan p = good;
        b.change(p);
        EXPECT_TRUE(plan_refusal(p)) << b.what;
    }
}

} // namespace
} // namespace loop_engine::parts
