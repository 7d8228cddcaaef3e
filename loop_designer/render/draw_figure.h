#pragma once

// Drawing a figure onto a cairo context: the renderer's own entry to its
// drawing, for its image and file outputs and its tests. Users of the
// renderer go through plot_renderer.h, which names no cairo type.
#include <cairo.h>

#include "render/plot_renderer.h"

namespace loop_render {

// Draws the whole figure into the frame at the context's origin.
void draw_figure(cairo_t* cr, const runtime& rt, handle figure, const frame& f);

} // namespace loop_render
