#pragma once

// What the user asks of a lock simulation: the step and the loop's
// imperfections (the pump's leakage is parts_inputs::i_leak). NaN: not given (step_hz: no
// simulation; v_min, v_max: no rail; sim_time: 200/fc of the rounded loop).
#include <limits>

namespace loop_engine::parts {

struct lock_request {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double step_hz = none;    // Hz, the output frequency step (either sign)
    double v_start = 1.0;     // V, the tuning voltage before the step
    double t_reset = 0.0;     // s, the detector's reset delay
    double cp_mismatch = 0.0; // DOWN current is Icp (1 + cp_mismatch)
    double v_min = none;      // V, the VCO's rails
    double v_max = none;
    double sim_time = none; // s
};

} // namespace loop_engine::parts
