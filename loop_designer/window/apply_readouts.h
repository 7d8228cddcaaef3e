#pragma once

// What Apply works out beside the plot: per sweep case the crossover, phase
// margin, lock time and (for the noise plot) the jitter over the parts
// band, reduced to their ranges over the run; and, when the detector's and
// the VCO's gains are given, the parts of the nominal design.
#include <optional>
#include <string>
#include <vector>

#include "engine/parts/parts.h"
#include "engine/parts/readouts.h"
#include "engine/parts/spurs.h"
#include "engine/sweep.h"
#include "window/apply_inputs.h"
#include "window/budget_readouts.h"
#include "window/parts_settings.h"

namespace loop_window {

namespace parts = loop_engine::parts;

struct apply_readouts {
    parts::readout_ranges ranges;
    std::optional<parts::case_readouts> nominal; // the first case: the nominal design
    std::string band_error; // why a noise run has no band jitter; empty otherwise

    // The design as the parts see it, and its parts (or why there are none);
    // empty until the synthesis ran, and the parts only when asked for.
    std::optional<parts::parts_design> design;
    std::optional<parts::checked<parts::parts_result>> parts;
    double divider_ratio = parts::not_given; // N = out_freq/ref_freq of the design
    double ref_freq = parts::not_given;      // Hz, the design's reference frequency
    // The leakage spurs of the parts, when the parts and a leakage are given.
    std::optional<parts::checked<parts::leakage_spurs>> spurs;

    // Each drawn case's open loop, for the Parts window's Bode plot.
    struct case_loop {
        loop_engine::open_loop_values values;
        loop_engine::polynomial para_zeros;
        loop_engine::polynomial para_poles;
    };
    std::vector<case_loop> cases;

    // The noise budget of a noise run with parts.
    budget_readouts budget;
};

// Collects the read-outs of one Apply run case by case into out, so that a
// run that stops early keeps those of the cases it drew.
class readout_collector {
  public:
    readout_collector(apply_readouts& out, const apply_inputs& in, const parts_settings& settings);

    // After the synthesis: the nominal design, and its parts when asked for.
    void nominal_design(const apply_inputs& in, const loop_engine::open_loop_values& nominal);
    // One realised case of the sweep.
    void add_case(const loop_engine::sweep_case& c, const loop_engine::realised_case& r);

  private:
    parts::parts_inputs inputs_;
    bool parts_asked_ = false;
    std::optional<std::string> other_types_input_; // refuses the parts when set
    int n_ = 0, type_ = 0;
    double fo_ = 0;
    std::optional<loop_engine::noise_setup> band_;
    apply_readouts& out_;
    budget_collector budget_;
};

} // namespace loop_window
