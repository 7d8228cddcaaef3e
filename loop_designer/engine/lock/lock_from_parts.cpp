/*
 * Turns a design's rounded parts and a step request into one lock simulation. The scalar inputs
 * are settled first, then the filter circuit becomes a state-space model, and both go to the
 * simulator with the caller's observer. Whichever stage refuses first ends the chain with an empty
 * result, its reason passed back through why.
 */
#include "engine/lock/lock_from_parts.h"

#include "engine/circuit/state_space.h"
#include "engine/parts/filter_circuit.h"

#include <cmath>

namespace loop_engine::lock {

namespace {

// Simulated time by default, in periods of the rounded loop's crossover:
// long enough for the slowest designs to settle after a large step.
constexpr double default_crossover_periods = 200.0;

} // namespace

std::optional<state_space> rounded_filter(const parts::parts_result& r, parts::topology topo,
                                          std::string& why) {
    return state_space_of(parts::filter_circuit(r.built, topo), why);
}

std::optional<lock_inputs> simulation_inputs(const parts::parts_result& r,
                                             const parts::parts_inputs& in, double f_ref,
                                             const lock_request& request, std::string& why) {
    lock_inputs out;
    out.f_ref = f_ref;
    out.N = in.N;
    out.icp = in.icp;
    out.kv = in.kv;
    out.step_hz = request.step_hz;
    out.v_start = request.v_start;
    out.t_reset = request.t_reset;
    out.cp_mismatch = request.cp_mismatch;
    // The leakage is the parts' own input, shared with the spur read-out.
    out.i_leak = std::isnan(in.i_leak) ? 0.0 : in.i_leak;
    // NaN means not given, so the infinite default of lock_inputs stays and that side has no rail.
    if (!std::isnan(request.v_min))
        out.v_min = request.v_min;
    if (!std::isnan(request.v_max))
        out.v_max = request.v_max;
    out.lock_tol = in.lock_tol;
    double sim_time = request.sim_time;
    if (std::isnan(sim_time)) {
        if (!r.rounded_margins.fc) {
            why = "the rounded loop has no crossover: give sim_time";
            return std::nullopt;
        }
        // A crossover of 10 kHz gives 200 / 10000 = 0.02 s, which is 20000 periods at an f_ref of
        // 1 MHz.
        sim_time = default_crossover_periods / *r.rounded_margins.fc;
    }
    // The negated comparisons also refuse NaN, and the finite test refuses an overflowing product
    // that the cap below would otherwise hide.
    if (!(sim_time > 0.0) || !(f_ref > 0.0) || !std::isfinite(sim_time * f_ref)) {
        why = "sim_time and the reference frequency must be > 0";
        return std::nullopt;
    }
    // Rounding up counts a part period as a whole one; 20 s at 1 MHz would be 2e7 periods and is
    // cut to 1e7.
    out.periods = static_cast<std::size_t>(
        std::min(std::ceil(sim_time * f_ref), static_cast<double>(max_periods)));
    return out;
}

std::optional<lock_summary> simulate_parts_lock(const parts::parts_result& r,
                                                const parts::parts_inputs& in, double f_ref,
                                                const lock_request& request,
                                                lock_observer& observer, std::string& why) {
    const auto inputs = simulation_inputs(r, in, f_ref, request, why);
    if (!inputs)
        return std::nullopt;
    const auto filter = rounded_filter(r, in.topo, why);
    if (!filter)
        return std::nullopt;
    return simulate_lock(*filter, *inputs, observer, why);
}

} // namespace loop_engine::lock
