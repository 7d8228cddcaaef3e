#pragma once

// The lock simulation of the Parts window, without a toolkit: what one run
// needs (a copy of the rounded parts, their inputs and the step, so that the
// run may go on another thread while the window changes), the run itself,
// and the traces it keeps for the plot.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/lock/lock_from_parts.h"
#include "runtime/services.h"
#include "window/parts_panel.h"
#include "window/parts_settings.h"

namespace loop_window {

struct lock_job {
    loop_engine::parts::parts_result parts;
    loop_engine::parts::parts_inputs inputs;
    double f_ref = 0.0;              // Hz
    double linear_lock_time_s = 0.0; // the rounded loop's linear figure; NaN: none
};

// The job for the panel's current parts, or why there is none (no step
// given, no parts, parts not current, a type-1 design).
std::optional<lock_job> lock_job_for(const parts_panel& panel, const parts_settings& settings,
                                     std::string& why);

// The traces drawn: per reference period its end, average output frequency
// and tuning voltage. A run of more periods than max_points keeps, for each
// run of consecutive periods, the rows where the frequency and where the
// voltage are lowest and highest, so that every slip and every excursion
// still shows.
struct lock_trace {
    static constexpr std::size_t max_points = 200'000;
    std::vector<double> f_time, f_hz;
    std::vector<double> v_time, v_volt;
};

struct lock_outcome {
    std::optional<loop_engine::lock::lock_summary> summary; // empty: refused
    std::string error;                                      // why it was refused
    lock_trace trace;
};

// Asked now and then with the fraction of the periods done; false cancels.
using lock_progress = std::function<bool(double fraction)>;

// Runs the job. Touches nothing but the job and what it returns, so it may
// run on any thread.
lock_outcome run_lock(const lock_job& job, const lock_progress& keep_going);

// The reference periods the job simulates; 0 when it would be refused.
std::size_t lock_periods(const lock_job& job);

// Starts work (a lock simulation, or one written to a file) as a background
// job of the services, with their report of its progress and their Cancel;
// periods is the run's length, the report's total. work runs off the
// window's thread: it touches nothing of the window. done runs on the
// window's thread once work has returned.
void start_lock_work(loop_runtime::runtime_services& services, const std::string& title,
                     std::size_t periods, std::function<void(const lock_progress&)> work,
                     std::function<void(const loop_runtime::job_end&)> done);

} // namespace loop_window
