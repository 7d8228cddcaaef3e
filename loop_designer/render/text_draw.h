#pragma once

// Titles, labels and tick labels: TeX-style markup laid out in runs of
// DejaVu Sans, with sub- and superscripts smaller and off the baseline.
#include <cairo.h>

#include <string>

namespace loop_render {

enum class h_align { left, centre, right };
enum class v_align { top, middle, baseline, bottom };

// The extent of a laid-out text around its baseline start, in surface units.
struct text_extent {
    double width = 0;
    double ascent = 0;  // above the baseline, scripts included
    double descent = 0; // below it
    double height() const { return ascent + descent; }
};

// Selects the face on the context with metrics that scale linearly with the
// size, so a layout at one scale is the same layout at any other.
void use_text_font(cairo_t* cr);

text_extent measure_text(cairo_t* cr, const std::string& tex, double size);

// Draws the text in the current source colour, anchored at (x, y) by the
// alignments, turned by angle (radians, counter-clockwise on the page: pi/2
// reads upwards).
void draw_text(cairo_t* cr, const std::string& tex, double x, double y, double size, h_align h,
               v_align v, double angle = 0);

} // namespace loop_render
