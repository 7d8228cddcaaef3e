#pragma once

// From a loop design to the parts of its loop filter, and back.
//
// compute_parts takes a design as Apply has it (the synthesis' K, fp, fz, Qp,
// order, type, fo and the parasitic entries) and the parts inputs, and gives
// the filter's parts exact and rounded to a preferred-number series, the loop
// the rounded parts give, crossover and phase margin before and after
// rounding, the closed loop's -3 dB frequency and its shift, and each part's
// sensitivities. A design that no circuit realises, or inputs that do not
// make sense, give the reason instead (checked<T>::error).
//
// Per sweep case read-outs (margins, lock time, band jitter) and their
// min-max over a run are in readouts.h.
#include "engine/loop_model.h"
#include "engine/noise.h"
#include "engine/parasitics.h"
#include "engine/parts/checked.h"
#include "engine/parts/eseries.h"
#include "engine/parts/lock_request.h"
#include "engine/parts/margins.h"
#include "engine/parts/noise_budget.h"
#include "engine/parts/realise.h"

#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loop_engine::parts {

inline constexpr double not_given = std::numeric_limits<double>::quiet_NaN();

// What the user sets for the parts. NaN means not given.
struct parts_inputs {
    double icp = not_given; // charge-pump current, A (type 2)
    double kd = not_given;  // detector gain, V/rad (type 1)
    double kv = not_given;  // VCO gain, Hz/V
    double N = not_given;   // out_freq/ref_freq, may be fractional
    // Type 2 order 3: active (default, any Qp) or passive (Qp < 0.5 only);
    // ladder: an order-2 design's passive ladder with parasitic pole 1 (a
    // real pole) as its R3-C3 pole. Orders 1 and 2 take the same values
    // either way (an active integrator inverts the pump's polarity); type 1
    // has one circuit per order and ignores this.
    topology topo = topology::active;
    // The free choice by name: "T3" (s), "C1" or "C3" (F) for the passive
    // ladders; "R" (Ohm) for the Sallen-Key sections and the type-1 source
    // resistance; "RG" (Ohm) for the type-1 gain stage. Empty: the defaults
    // (largest C3; R = R2 for type 2; R = RG = 10 kOhm for type 1).
    std::map<std::string, double> free;
    e_series r_series = e_series::E96;
    e_series c_series = e_series::E12;
    // The jitter band in Hz; NaN: the noise plot's own grid.
    double band_f1 = not_given;
    double band_f2 = not_given;
    double lock_tol = 1e-3;    // lock time tolerance relative to the step (read_case)
    double i_leak = not_given; // the pump's leakage current, A (type 2): reference spurs
    // The search for the fo of least jitter: the grid's ends in Hz (NaN:
    // fo/10 and 10 fo), its points, and fz/fo searched too (type 2).
    double opt_from = not_given;
    double opt_to = not_given;
    int opt_points = 41;
    bool opt_fz = false;
    lock_request lock;    // the lock simulation's step and imperfections
    budget_inputs budget; // the noise budget's temperature, op-amps and extra sources
};

// The design as Apply has it.
struct parts_design {
    open_loop_values values; // nominal K, fp, fz, Qp of calc_open_loop_values
    int n = 2;               // order 1..3
    int type = 2;            // 1 or 2
    double fo = 0.0;         // Hz
    parasitic_lists parasitics;
};

// One part: its reference name (C1, R2, C2, R3, C3, RS1, RS2, CSF, CSG, RF,
// RG, RB), exact value, value rounded to its series, and the series.
struct part_value {
    std::string name;
    double exact = 0.0;
    double rounded = 0.0;
    e_series series = e_series::none;
    bool capacitor = false; // F; else a resistor in Ohm
};

// d ln fc / d ln x and d PM (degrees) / d ln x for one part x; empty where a
// perturbed loop has no crossover.
struct sensitivity {
    std::string part;
    std::optional<double> fc;
    std::optional<double> pm;
};

struct parts_result {
    std::vector<part_value> parts; // in the fixed name order
    realisation built;             // the rounded parts: the filter as it is built
    // The order of the realised filter: the design's, or 3 for the ladder
    // (whose loop then holds the pole pair of fp and parasitic pole 1).
    int order = 2;
    open_loop_values loop_from_parts;   // K, fp, fz, Qp of the exact parts
    open_loop_values loop_from_rounded; // ... and of the rounded parts
    margins design_margins;             // the design's realised loop
    margins rounded_margins;            // the rounded parts' realised loop
    std::optional<double> f3db;         // Hz, the design's closed loop
    std::optional<double> f3db_rounded; // Hz
    std::optional<double> fo_shift;     // f3db_rounded/f3db - 1
    // The lock time (s) of the rounded parts' loop to lock_tol, from its
    // linear step response, or why there is none.
    checked<double> lock_time_rounded_s = checked<double>::refused("");
    std::vector<sensitivity> sensitivities;
};

// "active", "passive", "ladder" and back (batch options, design files).
std::span<const named_value<topology>> topology_names();
std::optional<topology> topology_from_name(std::string_view name);
std::string_view topology_name(topology t);

checked<parts_result> compute_parts(const parts_design& design, const parts_inputs& inputs);

// The filter of compute_parts and nothing else: its parts exact and rounded
// (rounded: the filter as built), refused where compute_parts refuses. For
// those who only build the filter at many designs (the optimum search), not
// the loop read-outs compute_parts adds.
struct built_filter {
    realisation exact;
    realisation rounded;
};
checked<built_filter> build_filter(const parts_design& design, const parts_inputs& inputs);

// The band the inputs ask for: band_f1/band_f2, or where not given the noise
// plot's grid (its x limits when both are defined, else fo/10 .. 100*fo).
// Then band_noise_setup of readouts.h over it.
checked<noise_setup> band_noise_setup(const parts_inputs& inputs, const noise_inputs& noise);

} // namespace loop_engine::parts
