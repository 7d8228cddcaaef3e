#pragma once

// The parts a figure is drawn from, in the order draw_figure paints them:
// each axes' background and grid, its curves, its frame with ticks and
// labels, then its legend on top.
#include <cairo.h>

#include "render/plot_renderer.h"
#include "render/ticks.h"

namespace loop_render::parts {

// What every part needs to know about the picture.
struct page {
    double pt = 1; // surface units per point
    ink colours = ink::screen;
    // How far a curve's drawn path may pass from a point it leaves out, in
    // surface units (0 keeps every point).
    double thinning = 0;
};
// A fiftieth of a pixel on images: the picture then differs from one of
// every point by no more than cairo's own tessellation does when only
// exactly collinear points are left out. Far less on vector surfaces, which
// may be zoomed.
double thinning_tolerance(cairo_t* cr);

struct axes_ticks {
    axis_ticks x, y;
};
// Ticks that fit the plot box: as many as room allows, labels that do not
// overlap.
axes_ticks choose_ticks(cairo_t* cr, const axes_geometry& g, const page& p);
// The room left of the plot box that the y tick labels and the y label take.
double left_room(cairo_t* cr, const graphics_object& ax, const axes_geometry& g, const page& p);

void draw_axes_background(cairo_t* cr, const graphics_object& ax, const axes_geometry& g,
                          const axes_ticks& t, const page& p);
void draw_axes_frame(cairo_t* cr, const graphics_object& ax, const axes_geometry& g,
                     const axes_ticks& t, const page& p);

// The axes' curves, clipped to its plot box.
void draw_curves(cairo_t* cr, const runtime& rt, handle axes, const axes_geometry& g,
                 const page& p);

// A legend in the upper right corner of its axes' plot box.
void draw_legend(cairo_t* cr, const runtime& rt, handle legend, const axes_geometry& g,
                 const page& p);

// Line style and markers, shared by curves and legend samples. set_dash
// returns false for "none".
bool set_dash(cairo_t* cr, const std::string& line_style, double width, const page& p);
// Adds the marker's outline (or a filled dot's circle) at (x, y) to the path.
void add_marker(cairo_t* cr, char marker, double x, double y, double size);
// Strokes the markers' path (and fills dots) in the current source.
void finish_markers(cairo_t* cr, char marker, double line_width);

} // namespace loop_render::parts
