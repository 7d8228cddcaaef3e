#pragma once

#include <optional>
#include <string>

#include "engine/entry_value.h"
#include "engine/noise.h"
#include "engine/parasitics.h"
#include "engine/sweep.h"
#include "runtime/runtime.h"
#include "window/pll_handles.h"
#include "window/runtime_names.h"

namespace loop_window {

// Everything Apply reads from the design window, parsed, in engine form.
struct apply_inputs {
    std::string pll_plot_type;
    int pll_order = 0;
    std::string pll_shape;
    int pll_type = 0;

    loop_engine::entry_value fo_val, fz_over_fo_val, pripple_val, sripple_val;
    loop_engine::noise_inputs noise; // ref/out freq, the three sources, x limits, fo
    loop_engine::parasitic_lists parasitics;
    loop_engine::alteration_lists alterations;
    loop_engine::entry_value xmin_val, xmax_val, ymin_val, ymax_val;

    // The first values the synthesis takes (NaN for an undefined entry).
    double fo = 0, fz_over_fo = 0, pripple = 0, sripple = 0;
};

// Reads every design input in the window's fixed order through the entry
// parser and checks them in that order. The first failed check shows its
// dialog and gives nothing; so does a text the parser rejected (it has shown
// its own dialog). The sigma-delta entry, when empty, takes the noise
// transfer function of the selected modulator order.
std::optional<apply_inputs> read_apply_inputs(runtime& rt, const pll_handles& handles);

// (1 - z^-1)^order as coefficients in powers of z^-1; empty for order 0.
std::vector<double> sd_default_ntf(int order);

} // namespace loop_window
