#pragma once

// The noise budget of an Apply noise run with parts: the nominal case's
// budget over the noise plot's grid, and every case's jitter over the band,
// with the filter's parts, the reference, the synthesizer's floor and a
// measured VCO counted beside the plot's own sources.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/noise.h"
#include "engine/parts/noise_budget.h"
#include "engine/parts/parts.h"
#include "engine/parts/readouts.h"

namespace loop_window {

namespace parts = loop_engine::parts;

struct budget_readouts {
    std::optional<parts::noise_budget> nominal; // the first case, over the plot's grid
    // Over the band, every case: the RMS jitter (fs), the phase error
    // (degrees rms) and each source's share, by name in the budget's order.
    parts::value_range jitter_fs;
    parts::value_range phase_error_deg;
    std::vector<std::pair<std::string, parts::value_range>> shares;
    std::string error; // why a noise run with parts has no budget; empty otherwise
    // The noise plot's band (its x limits, else fo/10 .. 100 fo), Hz: where
    // an exported netlist analyses the filter.
    double plot_f1 = 0.0;
    double plot_f2 = 0.0;
};

class budget_collector {
  public:
    // Notes the noise plot's band of the run.
    budget_collector(budget_readouts& out, const loop_engine::noise_inputs& noise);

    // The built filter of the nominal design (in.budget: the budget's own
    // inputs), with the noise step's inputs
    // and the band's setup (nullptr when the band was refused).
    void start(const parts::parts_result& built, const parts::parts_inputs& in,
               const loop_engine::noise_inputs& noise, const loop_engine::noise_setup* band);

    // One case's realised closed loop; the first is the nominal design.
    void add_case(const loop_engine::closed_loop& loop);

  private:
    std::optional<parts::budget_setup> plot_;
    std::optional<parts::budget_setup> band_; // empty when the band is the plot's grid
    bool has_band_ = false;
    budget_readouts& out_;
};

} // namespace loop_window
