#pragma once

// How a figure is laid out, in points: margins around the plot box, font
// sizes, tick lengths. Every length the drawing uses comes from here times
// the frame's units per point, so a picture scales as a whole and the screen
// image, the PNG and the vector files keep one layout.
#include <array>

#include "render/plot_renderer.h"

namespace loop_render::layout {

// Room around the plot box: tick labels and the y label on the left, tick
// labels and the x label below, the title above.
inline constexpr double margin_left = 64;
inline constexpr double margin_right = 24;
inline constexpr double margin_top = 30;
inline constexpr double margin_bottom = 46;

inline constexpr double tick_font = 10;
inline constexpr double label_font = 11;
inline constexpr double title_font = 12;
inline constexpr double legend_font = 10;
// Sub- and superscripts: smaller, and moved off the baseline by a share of
// the base size.
inline constexpr double script_size = 0.7;
inline constexpr double super_rise = 0.38;
inline constexpr double sub_drop = 0.18;

inline constexpr double major_tick = 5;
inline constexpr double minor_tick = 2.8;
inline constexpr double tick_label_gap = 4;  // between the box and tick labels
inline constexpr double axis_label_gap = 5;  // between tick labels and an axis label
inline constexpr double min_label_gap = 6;   // between neighbouring tick labels
inline constexpr double x_tick_spacing = 55; // fewest points between x ticks
inline constexpr double y_tick_spacing = 38;
inline constexpr double minor_decade_length = 28; // shortest decade with minor ticks

// The picture size a point scale of 1 stands for: a plot printed 8 by 6 in.
inline constexpr double printed_width = 576;
inline constexpr double printed_height = 432;

// The limits an axes shows: the user's zoom, else axis() limits, else the
// automatic ones; on a log axis, limits that are not positive give way to
// the automatic ones.
std::array<double, 4> shown_limits(const runtime& rt, handle axes);

} // namespace loop_render::layout
