#pragma once

#include "runtime/runtime.h"
#include "window/pll_handles.h"
#include "window/runtime_names.h"

namespace loop_window {

// The design window's layout ("pll_gui"): every control of the inventory,
// grouped in panels, with the menus and the Apply button. Radios and toggles
// start off; the entry fields that start-up does not touch start enabled.
handle build_design_layout(runtime& rt);

// The plot window's layout ("pll_plot.fig"): a figure tagged figure1 holding
// one axes tagged axes1.
handle build_plot_layout(runtime& rt);

// Registers both layouts with the runtime's openfig.
void register_layouts(runtime& rt);

// The plot window's styling, done at start-up and again whenever a plot
// window is made anew: visible, titled, black, with the curve colour order.
void set_up_plot_window(runtime& rt, const plot_handles& plot);

} // namespace loop_window
