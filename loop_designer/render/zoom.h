#pragma once

// Zooming an axes and reading it out, in the surface units the axes are
// drawn in (axes_geometry): what a drag, the wheel and the cursor over a
// plot mean in data units. The plot model keeps the zoom (runtime's
// zoom_to); a window only forwards its mouse to these.
#include <array>
#include <string>

#include "render/plot_renderer.h"

namespace loop_render {

// The data rectangle {x0, x1, y0, y1} between two points of the surface, cut
// to the plot box.
std::array<double, 4> dragged_limits(const axes_geometry& g, double ax, double ay, double bx,
                                     double by);

// The limits after scaling the shown window by factor about the surface
// point (cx, cy): the data under it stays under it. Log axes scale in
// decades.
std::array<double, 4> scaled_limits(const axes_geometry& g, double cx, double cy, double factor);

// Limits that can be shown: finite, increasing, positive on log axes, and
// not so close that the ticks could no longer tell them apart.
bool showable_limits(const std::array<double, 4>& limits, bool log_x, bool log_y);

// A number as the read-out shows it: four significant digits with an
// exponent that is a multiple of three ("1.23e6", "-45.6", "470e-9").
std::string engineering_text(double v);

// "x = ...    y = ..." for a surface point inside the plot box; empty
// outside it.
std::string readout_text(const axes_geometry& g, double sx, double sy);

} // namespace loop_render
