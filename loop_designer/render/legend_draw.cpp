// A legend: a framed box in the upper right corner of the plot box, one row
// per label with a sample of its curve and the label's text.
#include <algorithm>

#include "render/figure_parts.h"
#include "render/ink.h"
#include "render/layout.h"
#include "render/text_draw.h"
#include "runtime/plotting.h"

namespace loop_render::parts {

namespace {

using loop_runtime::object_type;
using loop_runtime::rgb;

constexpr double inset = 6;   // from the plot box's corner
constexpr double padding = 6; // inside the frame
constexpr double sample_length = 26;
constexpr double sample_gap = 6;    // between a sample and its label
constexpr double row_spacing = 1.5; // rows, in font sizes

} // namespace

void draw_legend(cairo_t* cr, const runtime& rt, handle legend, const axes_geometry& g,
                 const page& p) {
    const graphics_object& lg = rt.get(legend);
    // The legend's objects, oldest first: one text per label, then one
    // sample line per label.
    std::vector<handle> texts, samples;
    for (auto it = lg.children.rbegin(); it != lg.children.rend(); ++it) {
        object_type t = rt.get(*it).type;
        if (t == object_type::text)
            texts.push_back(*it);
        else if (t == object_type::line)
            samples.push_back(*it);
    }
    if (texts.empty())
        return;
    const double size = layout::legend_font * p.pt, row = row_spacing * size;
    double widest = 0;
    for (handle t : texts)
        widest = std::max(widest, measure_text(cr, rt.get(t).string, size).width);
    const double w = (2 * padding + sample_length + sample_gap) * p.pt + widest;
    const double h = 2 * padding * p.pt + row * static_cast<double>(texts.size()) - 0.3 * size;
    const double x = g.left + g.width - inset * p.pt - w, y = g.top + inset * p.pt;

    const rgb fill = ink_colour(lg.color, p.colours, part::background);
    const rgb edge = ink_colour(lg.x_color, p.colours, part::foreground);
    cairo_save(cr);
    set_source(cr, fill);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill_preserve(cr);
    set_source(cr, edge);
    cairo_set_line_width(cr, std::max(lg.line_width, 0.5) * p.pt);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke(cr);

    // A sample is as thick as the curve it stands for.
    const std::vector<handle> curves = rt.is_valid(lg.plot_axes)
                                           ? loop_runtime::axes_lines(rt, lg.plot_axes)
                                           : std::vector<handle>{};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double mid = y + padding * p.pt + row * (static_cast<double>(i) + 0.5) - 0.15 * size;
        const double sx0 = x + padding * p.pt, sx1 = sx0 + sample_length * p.pt;
        if (i < samples.size()) {
            const graphics_object& s = rt.get(samples[i]);
            double width = (i < curves.size() ? rt.get(curves[i]).line_width : s.line_width) * p.pt;
            set_source(cr, ink_colour(s.color, p.colours, part::curve));
            if (set_dash(cr, s.line_style, width, p)) {
                cairo_set_line_width(cr, width);
                cairo_move_to(cr, sx0, mid);
                cairo_line_to(cr, sx1, mid);
                cairo_stroke(cr);
            }
            if (s.marker.size() == 1 && s.marker != "n") {
                add_marker(cr, s.marker[0], (sx0 + sx1) / 2, mid,
                           std::min(s.marker_size, 10.0) * p.pt);
                finish_markers(cr, s.marker[0], width);
            }
        }
        // A label in the colour of its box would vanish; it takes the frame's.
        const graphics_object& t = rt.get(texts[i]);
        rgb ink = ink_colour(t.color, p.colours, part::foreground);
        set_source(cr, ink == fill ? edge : ink);
        draw_text(cr, t.string, sx1 + sample_gap * p.pt, mid, size, h_align::left, v_align::middle);
    }
    cairo_restore(cr);
}

} // namespace loop_render::parts
