#pragma once

// The noise budget drawn: a figure of its own, opened from the Parts
// window, with one curve per source of the last Apply's nominal case, the
// total heavier, the mask when one is loaded, and each source's share in
// the legend. It stays out of the Parts figure, whose exported plot is the
// Bode plot alone.
#include <string>

#include "runtime/runtime.h"
#include "window/budget_readouts.h"
#include "window/parts_panel.h"

namespace loop_window {

inline constexpr const char* budget_figure_tag = "noise_budget_figure";
inline constexpr const char* budget_axes_tag = "noise_budget_axes";
inline constexpr double budget_line_width = 1.5;
inline constexpr double budget_total_width = 3.0;

// The open budget window, or 0.
handle find_budget_window(const runtime& rt);

// The budget window, made when there is none, shown.
handle open_budget_window(runtime& rt);

// Draws the budget anew; the mask text as the design window holds it
// (empty: none). Without a budget the axes are emptied and the title says
// why. Leaves the current figure as it was.
void draw_noise_budget(runtime& rt, handle figure, const budget_readouts& b,
                       const std::string& mask_text);

// Draws the panel's last budget into the budget window when it is open.
void refresh_budget_window(runtime& rt, const parts_panel& panel, const std::string& mask_text);

} // namespace loop_window
