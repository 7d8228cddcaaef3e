#pragma once

// Lock from a frequency step for a design's rounded parts: their circuit as
// a state-space model, the gains and rates of the design, and what the user
// asks of the step.
#include "engine/lock/lock_sim.h"
#include "engine/parts/parts.h"

namespace loop_engine::lock {

using parts::lock_request;

// The rounded parts' filter as the simulator takes it, or why not.
std::optional<state_space> rounded_filter(const parts::parts_result& r, parts::topology topo,
                                          std::string& why);

// The simulator's inputs: gains and N from the parts inputs, f_ref (Hz) of
// the design, lock_tol of the parts, the request; periods from sim_time,
// capped at max_periods. Refused when sim_time is not given and the rounded
// loop has no crossover.
std::optional<lock_inputs> simulation_inputs(const parts::parts_result& r,
                                             const parts::parts_inputs& in, double f_ref,
                                             const lock_request& request, std::string& why);

// Both together, then the run.
std::optional<lock_summary> simulate_parts_lock(const parts::parts_result& r,
                                                const parts::parts_inputs& in, double f_ref,
                                                const lock_request& request,
                                                lock_observer& observer, std::string& why);

} // namespace loop_engine::lock
