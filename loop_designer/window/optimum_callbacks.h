#pragma once

// The Parts window's Optimise and the optimum window's "Use this fo".
namespace loop_window {

class pll_gui_program;

// Optimise runs the search of the design in the design window off the
// window's thread and draws it in the optimum window when it ends; "Use this
// fo" types the optimum into the design window and applies it.
void define_optimum_callbacks(pll_gui_program& program);

} // namespace loop_window
