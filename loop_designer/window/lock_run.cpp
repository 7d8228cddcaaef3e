/*
 * Takes a lock simulation from the panel's settings to a trace ready to plot. On request,
 * lock_job_for checks that there is something to simulate and copies it into a job; run_lock then
 * works from that job alone, with trace_keeper thinning the rows as they arrive. start_lock_work
 * wraps such work as a background job and turns its fractions into counted periods and its cancel
 * flag into a stop signal.
 */
#include "window/lock_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loop_window {

namespace lock = loop_engine::lock;

namespace {

// Gathers the rows of a run of consecutive periods and keeps the extremes
// of each trace in it, in time order.
class trace_keeper : public lock::lock_observer {
  public:
    trace_keeper(lock_trace& out, std::size_t periods, const lock_progress& keep_going)
        : out_(out), keep_going_(keep_going) {
        // Two rows a run for each trace.
        const std::size_t runs = lock_trace::max_points / 2;
        // Rounds up so that the points stay within the limit. If max_points were 1000, 2500
        // periods would give 500 runs of (2500 + 499) / 500 = 5 rows, and two points from each
        // make 1000. Short simulations use runs of one row and keep every period.
        run_ = periods <= lock_trace::max_points ? 1 : (periods + runs - 1) / runs;
        rows_.reserve(run_);
    }

    void period(const lock::period_row& r) override {
        rows_.push_back(r);
        if (rows_.size() == run_)
            flush();
    }
    // An empty function means that nobody asks to stop, so the simulation goes on.
    bool keep_going(double fraction) override { return !keep_going_ || keep_going_(fraction); }

    void flush() {
        if (rows_.empty())
            return;
        // Each trace has its own time list, because the extremes of frequency and voltage may fall
        // in different periods.
        keep(&lock::period_row::f_avg, out_.f_time, out_.f_hz);
        keep(&lock::period_row::v_end, out_.v_time, out_.v_volt);
        rows_.clear();
    }

  private:
    void keep(double lock::period_row::*field, std::vector<double>& t, std::vector<double>& y) {
        const auto by = [field](const lock::period_row& a, const lock::period_row& b) {
            return a.*field < b.*field;
        };
        const auto [lo, hi] = std::minmax_element(rows_.begin(), rows_.end(), by);
        // Orders the two by position and not by value, so the times in the trace keep rising.
        const auto first = std::min(lo, hi), second = std::max(lo, hi);
        t.push_back(first->t_end);
        y.push_back((*first).*field);
        // A run of one row has the same row as minimum and maximum, which is stored once.
        if (second != first) {
            t.push_back(second->t_end);
            y.push_back((*second).*field);
        }
    }

    lock_trace& out_;
    // A reference, so the caller's function must outlive the keeper, as it does within run_lock.
    const lock_progress& keep_going_;
    std::size_t run_ = 1;
    std::vector<lock::period_row> rows_;
};

} // namespace

std::optional<lock_job> lock_job_for(const parts_panel& panel, const parts_settings& settings,
                                     std::string& why) {
    const auto& last = panel.last_apply();
    // The checks run in order and the first that fails sets why. The design has to be tested
    // before its type and divider ratio are read.
    if (!last || !last->design) {
        why = "Apply a design first: the lock is simulated for its parts.";
        return std::nullopt;
    }
    if (last->design->type != 2) {
        why = "The lock simulation takes a charge-pump (type 2) loop.";
        return std::nullopt;
    }
    lock_job job;
    job.inputs = to_parts_inputs(settings, last->divider_ratio);
    if (std::isnan(job.inputs.lock.step_hz)) {
        why = "Give a step (Step (Hz)) to simulate the lock.";
        return std::nullopt;
    }
    if (!panel.result()) {
        why = "There are no parts to simulate: " +
              (panel.refusal().empty() ? std::string("give Icp and Kv.") : panel.refusal());
        return std::nullopt;
    }
    if (panel.greyed()) {
        why = "The parts shown are not current: " + panel.refusal();
        return std::nullopt;
    }
    // Copies the parts, so later changes in the panel do not reach a simulation under way.
    job.parts = *panel.result();
    job.f_ref = last->ref_freq;
    // NaN stands for no linear estimate, and lock_title then leaves that part out.
    job.linear_lock_time_s = job.parts.lock_time_rounded_s
                                 ? *job.parts.lock_time_rounded_s
                                 : std::numeric_limits<double>::quiet_NaN();
    return job;
}

lock_outcome run_lock(const lock_job& job, const lock_progress& keep_going) {
    lock_outcome out;
    const auto inputs =
        lock::simulation_inputs(job.parts, job.inputs, job.f_ref, job.inputs.lock, out.error);
    // No summary is set on this path, which is how the caller recognises a refusal.
    if (!inputs)
        return out;
    trace_keeper keeper(out.trace, inputs->periods, keep_going);
    out.summary = lock::simulate_parts_lock(job.parts, job.inputs, job.f_ref, job.inputs.lock,
                                            keeper, out.error);
    // The last run may be incomplete: with runs of 5 rows, 2503 periods leave 3 that would
    // otherwise be lost.
    keeper.flush();
    return out;
}

std::size_t lock_periods(const lock_job& job) {
    std::string why;
    const auto inputs =
        lock::simulation_inputs(job.parts, job.inputs, job.f_ref, job.inputs.lock, why);
    // A refused job counts as 0 periods and its reason is dropped here; run_lock asks again and
    // keeps it.
    return inputs ? inputs->periods : 0;
}

void start_lock_work(loop_runtime::runtime_services& services, const std::string& title,
                     std::size_t periods, std::function<void(const lock_progress&)> work,
                     std::function<void(const loop_runtime::job_end&)> done) {
    loop_runtime::background_job job;
    job.title = title;
    job.steps = "periods";
    job.total = periods;
    job.work = [periods, work = std::move(work)](loop_runtime::job_progress& p) {
        work([&p, periods](double fraction) {
            // A fraction of 0.25 of 4000 periods is reported as 1000. The value returned next is
            // false after a cancel, which tells the work to stop.
            p.report(static_cast<std::size_t>(fraction * static_cast<double>(periods)));
            return !p.cancelled();
        });
    };
    job.done = std::move(done);
    services.run_in_background(std::move(job));
}

} // namespace loop_window
