#pragma once

#include <array>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace loop_runtime {

// One curve of a plot call: its data and a style text such as "-ro", "x",
// "--" (colour letter, marker and line style in any order).
struct series {
    std::vector<double> x, y;
    std::string style;
};

// A style text taken apart. Fields left empty were not given.
struct line_style_spec {
    std::string line_style; // "-", "--", ":", "-.", or "none" for markers only
    std::string marker;     // "o", "x", "+", "*", ".", "s", "d", or "none"
    bool has_colour = false;
    rgb colour;
};
// Throws runtime_error for a text that is not a style.
line_style_spec parse_line_style(const std::string& style);

// The current axes of the current figure (gca); an axes is made when the
// figure has none, and a figure when there is none.
handle gca(runtime& rt);
// axes(h): h becomes the current axes and its figure the current figure.
void axes(runtime& rt, handle ax);

// plot and semilogx into the current axes. Without hold the axes' earlier
// curves and legend go first. Colours come from the axes' ColorOrder, from
// its start on every call. Returns the new lines, in the order given.
std::vector<handle> plot(runtime& rt, const std::vector<series>& curves);
std::vector<handle> semilogx(runtime& rt, const std::vector<series>& curves);

void hold(runtime& rt, bool on);
void grid(runtime& rt, bool on);
void zoom(runtime& rt, bool on);
// axis([xmin xmax ymin ymax]) on the current axes.
void axis(runtime& rt, const std::array<double, 4>& limits);
// The user's zoom of an axes: shows [xmin xmax ymin ymax] without touching the
// limits the program set; zoom_reset returns to those (or to the automatic
// limits).
void zoom_to(runtime& rt, handle ax, const std::array<double, 4>& limits);
void zoom_reset(runtime& rt, handle ax);
void title(runtime& rt, const std::string& text);
void xlabel(runtime& rt, const std::string& text);
void ylabel(runtime& rt, const std::string& text);

// legend(labels): the legend of the current axes, made anew. The objects are
// one text per label, then one sample line per label, as the runtime hands
// them back.
struct legend_result {
    handle legend = 0;
    std::vector<handle> objects;
};
legend_result legend(runtime& rt, const std::vector<std::string>& labels);

// The lines of an axes, oldest first.
std::vector<handle> axes_lines(const runtime& rt, handle ax);

// Setters for the properties the plot code changes on lines and axes.
void set_line_color(runtime& rt, handle h, rgb c);
void set_line_style(runtime& rt, handle h, const std::string& style);
void set_line_width(runtime& rt, handle h, double w);
void set_axes_colours(runtime& rt, handle ax, rgb background, rgb x, rgb y);
void set_x_scale(runtime& rt, handle ax, const std::string& scale);

} // namespace loop_runtime
