#pragma once

// The colour a model colour is put on the surface with, by the ink of the
// picture and the part it paints. The screen shows the model's colours; a
// print turns the dark figure into ink on paper.
#include <cairo.h>

#include "render/plot_renderer.h"

namespace loop_render {

enum class part {
    background, // figure, axes and legend fills
    foreground, // frames, ticks, tick labels, titles, legend texts
    curve,      // lines, markers and legend samples
};

loop_runtime::rgb ink_colour(loop_runtime::rgb c, ink mode, part p);

// A colour a share t of the way from a towards b: the light grid is mixed
// with the background rather than drawn translucent, since PostScript has
// no transparency and cairo would fall back to a bitmap.
loop_runtime::rgb mix(loop_runtime::rgb a, loop_runtime::rgb b, double t);

inline void set_source(cairo_t* cr, loop_runtime::rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

} // namespace loop_render
