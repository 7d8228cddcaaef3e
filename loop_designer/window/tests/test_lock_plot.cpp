// The lock window: opened from the Parts window's View menu, its traces are
// the engine's run of the design shown, the lock time is marked on both
// axes, the heading counts the slips, a long run is thinned without losing
// its extremes, what cannot run says why, and a cancelled run leaves the
// window as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "lock_fixture.h"
#include "window/parts_texts.h"

namespace window_test {

namespace {

std::vector<double> column(const std::vector<loop_engine::lock::period_row>& rows,
                           double loop_engine::lock::period_row::*field, double minus = 0.0) {
    std::vector<double> out;
    for (const auto& r : rows)
        out.push_back(r.*field - minus);
    return out;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(lock_window, TheTracesAreTheEnginesRunAndTheLockTimeIsMarkedOnBoth) {
    design_with_step("1e5");
    view_lock();
    ASSERT_NE(lock_fig(), 0);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(rt.get(lock_fig()).name, "Lock");
    period_rows run;
    const auto s = engine_run(run);
    ASSERT_TRUE(s.lock_time_s);
    ASSERT_GT(run.rows.size(), 100u);

    namespace lk = loop_engine::lock;
    const graphics_object& f = trace(lock_freq_axes_tag);
    EXPECT_EQ(f.x_data, column(run.rows, &lk::period_row::t_end));
    EXPECT_EQ(f.y_data, column(run.rows, &lk::period_row::f_avg, s.target_hz));
    const graphics_object& v = trace(lock_volt_axes_tag);
    EXPECT_EQ(v.x_data, column(run.rows, &lk::period_row::t_end));
    EXPECT_EQ(v.y_data, column(run.rows, &lk::period_row::v_end));
    // A dashed line at the lock time on each axes.
    for (const char* tag : {lock_freq_axes_tag, lock_volt_axes_tag}) {
        int marks = 0;
        for (handle l : axes_lines(rt, lock_axes(tag))) {
            const graphics_object& o = rt.get(l);
            marks += o.line_style == "--" &&
                     o.x_data == std::vector<double>{*s.lock_time_s, *s.lock_time_s};
        }
        EXPECT_EQ(marks, 1) << tag;
    }
    const std::string heading = lock_heading();
    EXPECT_TRUE(contains(heading, "locked in " + engineering(*s.lock_time_s, "s"))) << heading;
    EXPECT_TRUE(
        contains(heading, "(linear " + engineering(*panel().result()->lock_time_rounded_s, "s")))
        << heading;
    EXPECT_TRUE(contains(heading, "0 cycle slips")) << heading;
}

TEST_F(lock_window, TheHeadingCountsTheSlipsAndSaysWhenTheLoopDidNotLock) {
    struct case_ {
        const char* what;
        const char* step_hz;
        const char* sim_time;
        bool slips;
        std::string expected; // besides the slip count
    };
    const std::vector<case_> cases = {
        {"a small step", "1e3", "", false, "locked in"},
        {"a channel jump", "-1e8", "", true, "locked in"},
        {"a jump given too little time", "-1e8", "2e-5", true, "not locked within"},
    };
    // A loop of 100 kHz, slow beside the 50 MHz reference: a jump slips.
    design_with_parts();
    set({{"fo_value", "1e5"}});
    apply();
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        type_parts("step_hz", c.step_hz);
        type_parts("sim_time", c.sim_time);
        svc.take_events();
        view_lock();
        EXPECT_TRUE(dialogs().empty());
        period_rows run;
        const auto s = engine_run(run);
        EXPECT_EQ(s.cycle_slips > 0, c.slips) << s.cycle_slips;
        const std::string heading = lock_heading();
        const double shown_time = s.lock_time_s ? *s.lock_time_s : s.periods / 5e7;
        EXPECT_TRUE(contains(heading, c.expected + " " + engineering(shown_time, "s"))) << heading;
        EXPECT_TRUE(contains(heading, ", " + std::to_string(s.cycle_slips) + " cycle slips"))
            << heading;
        // A jump takes longer than the linear loop says.
        if (c.slips && s.lock_time_s) {
            EXPECT_GT(*s.lock_time_s, 2 * *panel().result()->lock_time_rounded_s);
        }
    }
}

TEST_F(lock_window, ALongRunIsThinnedToItsExtremes) {
    // 250 000 periods of the 50 MHz reference.
    design_with_step("-1e8");
    type_parts("sim_time", "5e-3");
    view_lock();
    period_rows run;
    engine_run(run);
    ASSERT_GT(run.rows.size(), lock_trace::max_points);
    namespace lk = loop_engine::lock;
    for (auto [tag, field] : {std::pair{lock_freq_axes_tag, &lk::period_row::f_avg},
                              std::pair{lock_volt_axes_tag, &lk::period_row::v_end}}) {
        SCOPED_TRACE(tag);
        const graphics_object& l = trace(tag);
        ASSERT_LE(l.x_data.size(), lock_trace::max_points);
        ASSERT_GT(l.x_data.size(), lock_trace::max_points / 2);
        EXPECT_TRUE(std::is_sorted(l.x_data.begin(), l.x_data.end()));
        // Every point is a period of the run, and the run's extremes are kept.
        const double minus = tag == lock_freq_axes_tag ? engine_run(run).target_hz : 0.0;
        std::set<std::pair<double, double>> periods;
        for (const auto& r : run.rows)
            periods.insert({r.t_end, r.*field - minus});
        for (std::size_t i = 0; i < l.x_data.size(); ++i)
            ASSERT_TRUE(periods.count({l.x_data[i], l.y_data[i]})) << i;
        const auto all = column(run.rows, field, minus);
        EXPECT_EQ(*std::min_element(l.y_data.begin(), l.y_data.end()),
                  *std::min_element(all.begin(), all.end()));
        EXPECT_EQ(*std::max_element(l.y_data.begin(), l.y_data.end()),
                  *std::max_element(all.begin(), all.end()));
    }
}

TEST_F(lock_window, WhatCannotRunSaysWhy) {
    struct case_ {
        const char* what;
        bool with_parts; // Icp and Kv given
        std::vector<std::pair<const char*, const char*>> inputs;
        std::string message;
    };
    const std::vector<case_> cases = {
        // In this order: each case keeps the inputs of those before it.
        {"no parts", false, {{"step_hz", "1e5"}}, "There are no parts to simulate: "},
        {"no step", true, {{"step_hz", ""}}, "Give a step (Step (Hz)) to simulate the lock."},
        {"parts no longer current",
         true,
         {{"icp", ""}, {"step_hz", "1e5"}},
         "The parts shown are not current: "},
        {"a start beyond the rail",
         true,
         {{"step_hz", "1e5"}, {"v_start", "2"}, {"v_max", "1.5"}},
         "The lock cannot be simulated: v_start must lie between v_min and v_max"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.with_parts) {
            design_with_parts();
        } else {
            set(type2_design);
            apply();
            open();
        }
        for (const auto& [name, text] : c.inputs)
            type_parts(name, text);
        svc.take_events();
        view_lock();
        const std::vector<dialog> d = dialogs();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].title, "Lock");
        EXPECT_EQ(d[0].message.rfind(c.message, 0), 0u) << d[0].message;
        EXPECT_FALSE(lock_state(rt).shown);
        EXPECT_FALSE(lock_state(rt).busy);
        // Opened for the run, the window says why there is none.
        if (lock_fig() != 0) {
            EXPECT_EQ(lock_heading(), d[0].message);
        }
    }
}

TEST_F(lock_window, ACancelledRunLeavesTheWindowAsItWas) {
    design_with_step("1e5");
    view_lock();
    const std::vector<double> before = trace(lock_freq_axes_tag).y_data;
    const std::string heading = lock_heading();
    const auto shown = lock_state(rt).shown;
    ASSERT_TRUE(shown);

    type_parts("step_hz", "-1e8");
    svc.cancel_after(1);
    view_lock();
    EXPECT_FALSE(svc.progress_steps().empty());
    EXPECT_FALSE(svc.progress_open());
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(trace(lock_freq_axes_tag).y_data, before);
    EXPECT_EQ(lock_heading(), heading);
    EXPECT_EQ(lock_state(rt).shown, shown);
    EXPECT_FALSE(lock_state(rt).busy);

    // Nothing is left holding the window: the next run draws.
    svc.cancel_after(0);
    view_lock();
    EXPECT_NE(lock_heading(), heading);
    EXPECT_EQ(lock_state(rt).shown->inputs.lock.step_hz, -1e8);
}

} // namespace
} // namespace window_test
