#pragma once

// The lock plot: a window of its own, opened from the Parts window, with the
// output frequency (as its distance from the target, the lock tolerance
// band around it) above and the tuning voltage below, against time; the
// simulated lock time marked on both and the cycle slips counted in the
// title. The window keeps the job of the run it shows, which Save
// Transient writes out.
#include <memory>
#include <string>

#include "runtime/runtime.h"
#include "window/lock_run.h"

namespace loop_window {

class pll_gui_program;

inline constexpr const char* lock_figure_tag = "lock_figure";
inline constexpr const char* lock_freq_axes_tag = "lock_frequency_axes";
inline constexpr const char* lock_volt_axes_tag = "lock_voltage_axes";

// The open lock window, or 0.
loop_runtime::handle find_lock_window(const loop_runtime::runtime& rt);

// The lock window, made when there is none, shown.
loop_runtime::handle open_lock_window(loop_runtime::runtime& rt);

// The plot's heading: the step and the target, the simulated lock time (or
// "not locked within" the simulated time) beside the linear one, and the
// cycle slips.
std::string lock_title(const lock_job& job, const loop_engine::lock::lock_summary& s);

// Draws a finished run into the window and keeps its job. Leaves the
// current figure as it was.
void show_lock_run(loop_runtime::runtime& rt, loop_runtime::handle figure,
                   std::shared_ptr<const lock_job> job, const lock_outcome& outcome);

// A line in place of the plot's heading while the window shows no run yet
// (a run going on, refused or cancelled); nothing when a run is shown.
void show_lock_note(loop_runtime::runtime& rt, const std::string& text);

// What the lock window keeps: the job of the run it shows, and whether a
// run or a save of the lock is going on (one at a time).
struct lock_window_state {
    std::shared_ptr<const lock_job> shown;
    bool busy = false;
};
// The open window's state; an empty state when no window is open.
lock_window_state lock_state(const loop_runtime::runtime& rt);
// Sets the state of the open window; nothing when none is open.
void set_lock_state(loop_runtime::runtime& rt, lock_window_state state);

// The Parts window's View > Lock and the lock window's Run Again: the
// lock of the parts shown, simulated off the window's thread and drawn.
void define_lock_callbacks(pll_gui_program& program);

} // namespace loop_window
