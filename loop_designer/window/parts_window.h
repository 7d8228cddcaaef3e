#pragma once

// The Parts window in the runtime's model: its figure, the texts of the
// panel shown in it, and its callbacks (typed inputs, Copy Parts, Export
// Parts, and the design window's menu item that opens it).
#include "runtime/runtime.h"
#include "window/parts_panel.h"

namespace loop_window {

class pll_gui_program;

// The tags of the window's controls.
inline constexpr const char* parts_figure_tag = "parts_figure";
inline constexpr const char* parts_status_tag = "parts_status";
inline constexpr const char* parts_axes_tag = "parts_bode_magnitude";
inline constexpr const char* parts_phase_axes_tag = "parts_bode_phase";
inline constexpr int parts_table_rows = 12;

// The tag of the entry field of a parts input ("parts_icp").
std::string parts_input_tag(const std::string& setting);

// The open Parts window, or 0.
handle find_parts_window(const runtime& rt);

// The design window a control of the Parts window belongs to.
handle design_figure_of_parts(const runtime& rt, handle h);

// Makes the window (hidden controls filled in by show_parts_panel) and
// stores with it the design window it belongs to.
handle build_parts_window(runtime& rt, handle design_figure);

// Writes the panel's texts, the inputs and the refusal line into the
// window; results are greyed while a refusal stands.
void show_parts_panel(runtime& rt, handle parts_figure, const parts_panel& panel,
                      const parts_settings& settings, int type);

// The menu item, the input fields and Copy Parts.
void define_parts_callbacks(pll_gui_program& program);

} // namespace loop_window
