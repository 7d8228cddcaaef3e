#pragma once

// The Parts window with a step to simulate: the lock window opened from its
// View menu, read back, and the engine's own run of the same design to
// hold it against.
#include <string>
#include <vector>

#include "engine/lock/lock_from_parts.h"
#include "parts_fixture.h"
#include "window/lock_plot.h"

namespace window_test {

// Every period of a run, as the engine hands them out.
struct period_rows : loop_engine::lock::lock_observer {
    std::vector<loop_engine::lock::period_row> rows;
    void period(const loop_engine::lock::period_row& r) override { rows.push_back(r); }
};

class lock_window : public parts_window {
  protected:
    void design_with_step(const std::string& step_hz) {
        design_with_parts();
        type_parts("step_hz", step_hz);
        svc.take_events();
    }
    // A menu item of a window: its callback runs for the item's handle.
    void choose(handle window, const std::string& tag) {
        for (handle m : rt.tagged_objects(window))
            if (rt.get(m).tag == tag) {
                rt.dispatch(rt.get(m).callback, m);
                return;
            }
        ADD_FAILURE() << "no menu item " << tag;
    }
    // The Parts window's View > Lock.
    void view_lock() { choose(parts_fig(), "lock_plot"); }
    handle lock_fig() const { return find_lock_window(rt); }
    handle lock_axes(const char* tag) const {
        for (handle x : rt.tagged_objects(lock_fig()))
            if (rt.get(x).tag == tag)
                return x;
        return 0;
    }
    // The first line of an axes: its trace.
    const graphics_object& trace(const char* axes_tag) const {
        return rt.get(axes_lines(rt, lock_axes(axes_tag)).at(0));
    }
    const std::string& lock_heading() const { return rt.get(lock_axes(lock_freq_axes_tag)).title; }

    // The engine's run of the design the window shows, every period kept.
    loop_engine::lock::lock_summary engine_run(period_rows& rows) {
        const auto& last = panel().last_apply();
        const auto inputs = to_parts_inputs(handles().parts, last->divider_ratio);
        std::string why;
        const auto s = loop_engine::lock::simulate_parts_lock(
            *panel().result(), inputs, last->ref_freq, inputs.lock, rows, why);
        EXPECT_TRUE(s) << why;
        return s.value_or(loop_engine::lock::lock_summary{});
    }
};

} // namespace window_test
