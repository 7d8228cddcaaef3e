#pragma once

// The optimum bandwidth drawn: a figure of its own, opened by the Parts
// window's Optimise. The RMS jitter against fo above and the phase margin
// against the same log fo axis below, the optimum and the typed fo marked on
// both, the gain over the typed fo in words, the points where the design
// failed counted (and left out of the curves), and "Use this fo".
#include <string>

#include "runtime/runtime.h"
#include "window/optimum_run.h"

namespace loop_window {

inline constexpr const char* optimum_figure_tag = "optimum_figure";
inline constexpr const char* optimum_jitter_axes_tag = "optimum_jitter";
inline constexpr const char* optimum_pm_axes_tag = "optimum_phase_margin";
inline constexpr const char* optimum_gain_tag = "optimum_gain";
inline constexpr const char* optimum_skipped_tag = "optimum_skipped";
inline constexpr const char* use_optimum_tag = "use_optimum_fo";

// "2.31 ps → 1.87 ps at fo = 142.3 kHz": the typed design's jitter, the
// optimum's, and where the optimum is ("fz/fo = …" added when it was
// searched too).
std::string optimum_gain_text(const optimum_outcome& o);

// How many evaluations failed and the first reason; empty when none did.
std::string optimum_skipped_text(const optimum_outcome& o);

// The open optimum window, or 0.
loop_runtime::handle find_optimum_window(const loop_runtime::runtime& rt);

// The optimum window, made when there is none, shown.
loop_runtime::handle open_optimum_window(loop_runtime::runtime& rt);

// Draws the search anew, with its texts; "Use this fo" is on only when there
// is an optimum. Leaves the current figure as it was.
void draw_optimum(loop_runtime::runtime& rt, loop_runtime::handle figure, const optimum_outcome& o);

} // namespace loop_window
