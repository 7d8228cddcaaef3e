#pragma once

// Lock from a frequency step: the type-2 charge-pump loop simulated edge by
// edge. The reference's edges fall at k/f_ref; the divider's edge falls each
// time the VCO's phase has advanced by N cycles (N real: a fractional
// divider's average). A tri-state detector drives the pump into the loop
// filter, whose voltage tunes the VCO. Between two events (an edge, the end
// of the detector's reset, the tuning voltage reaching a rail) the pump's
// current is constant and the filter and the phase are advanced exactly;
// each divider edge is the root of the phase, found to full precision.
//
// At t = 0 the loop is locked at N: a reference and a divider edge
// coincide, the detector is idle and the filter rests at v_start. Then the
// divide ratio becomes N + step_hz/f_ref.
#include "engine/circuit/state_space.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace loop_engine::lock {

// The most reference periods one run simulates.
inline constexpr std::size_t max_periods = 10'000'000;

struct lock_inputs {
    double f_ref = 0.0;       // Hz
    double N = 0.0;           // divide ratio before the step
    double icp = 0.0;         // A, the pump's UP current
    double kv = 0.0;          // Hz/V, > 0
    double step_hz = 0.0;     // output frequency step, Hz, non-zero
    double v_start = 1.0;     // V, the tuning voltage before the step
    double t_reset = 0.0;     // s, both pumps on this long before the detector clears
    double cp_mismatch = 0.0; // DOWN current is icp (1 + cp_mismatch)
    double i_leak = 0.0;      // A, drawn out of the pump node all the time
    double v_min = -std::numeric_limits<double>::infinity(); // V, the VCO's rails
    double v_max = std::numeric_limits<double>::infinity();
    std::size_t periods = 0; // reference periods to simulate
    double lock_tol = 1e-3;  // locked within lock_tol |step_hz| of the target
};

// One reference period k, from k/f_ref to (k+1)/f_ref.
struct period_row {
    double t_end;       // s
    double f_avg;       // Hz: VCO cycles in the period times f_ref
    double v_end;       // V, the voltage the VCO sees at the period's end
    double phase_error; // rad, at the closing reference edge, unwrapped
};

// The loop at a change of the pump's current (an edge of UP or DOWN).
struct edge_row {
    double t;           // s
    double f;           // Hz, the VCO's frequency there
    double v;           // V
    double phase_error; // rad, with the reference's progress in its period
};

// What a run is told as it goes. period() gets every period in order;
// edge() every pump edge (only when edges() is true); keep_going() is asked
// every few thousand periods with the fraction done, and a false ends the
// run as cancelled.
class lock_observer {
  public:
    virtual ~lock_observer() = default;
    virtual void period(const period_row&) {}
    virtual bool edges() const { return false; }
    virtual void edge(const edge_row&) {}
    virtual bool keep_going(double /*fraction*/) { return true; }
};

struct lock_summary {
    double target_hz = 0.0; // (N + step_hz/f_ref) f_ref
    std::size_t periods = 0;
    std::size_t cycle_slips = 0; // detector edges lost
    // The end of the last period off target by more than lock_tol |step|;
    // 0 when none is. Empty, with the reason, when the last period simulated
    // is off target (not locked) or the run was cancelled.
    std::optional<double> lock_time_s;
    std::string lock_error;
    double final_freq_hz = 0.0; // the last period's average
    double vtune_min = 0.0, vtune_max = 0.0;
    bool cancelled = false;
};

// Runs the simulation; refused (the reason in why) for inputs that make no
// loop: a filter that is no type-2 loop filter, a non-positive f_ref, N,
// Icp or Kv, a zero step, v_start outside the rails, a VCO frequency that
// would fall to zero or below, and the like.
std::optional<lock_summary> simulate_lock(const state_space& filter, const lock_inputs& in,
                                          lock_observer& observer, std::string& why);

} // namespace loop_engine::lock
