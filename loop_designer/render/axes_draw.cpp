// An axes' background, grid, frame, ticks, tick labels, title and axis
// labels.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/figure_parts.h"
#include "render/ink.h"
#include "render/layout.h"
#include "render/text_draw.h"

namespace loop_render::parts {

namespace {

using loop_runtime::rgb;

// The ticks of one axis along `length` units. Linear axes first try fewer
// ticks, log axes label fewer decades, until no two labels touch.
axis_ticks ticks_along(double lo, double hi, bool log, double length, double spacing,
                       const std::function<double(double)>& centre,
                       const std::function<double(const std::string&)>& extent, double gap,
                       const page& p) {
    // Room divided by the wanted spacing in points: 300 units at a spacing of 50 points and 1 unit
    // per point would give 6. Very short axes still ask for one tick.
    int most = std::max(1, static_cast<int>(length / (spacing * p.pt)));
    if (log) {
        double decades = std::log10(hi) - std::log10(lo);
        // Minor ticks need enough length per decade; testing decades first keeps an empty or
        // reversed range from being divided by.
        bool minor = decades > 0 && length / decades >= layout::minor_decade_length * p.pt;
        axis_ticks t = log_ticks(lo, hi, minor, most);
        thin_labels(t, centre, extent, gap);
        return t;
    }
    // At least two ticks, so that the scale can be read off; then fewer
    // ticks until the labels stand apart.
    auto enough = [&](int n) { return linear_ticks(lo, hi, n).marks.size() >= 2; };
    int n = most;
    // A short axis may yield fewer than two round values, so the request grows. The bound ends the
    // search when no count gives two: with most = 3 it stops at n = 16.
    while (!enough(n) && n < 4 * most + 4)
        ++n;
    // Steps down from n until the labels fit, or until one tick fewer would leave under two marks.
    // It ends at n = 1 at the latest, and whatever still collides then is left to thin_labels.
    for (;; --n) {
        axis_ticks t = linear_ticks(lo, hi, n);
        // The fit is tried on a copy because thin_labels changes the ticks it is given; t stays
        // whole until its count is settled.
        axis_ticks trial = t;
        if (n <= 1 || !enough(n - 1) || thin_labels(trial, centre, extent, gap) == 1) {
            thin_labels(t, centre, extent, gap);
            return t;
        }
    }
}

// Adds to the current path without painting. Callers collect many lines and stroke them together,
// so these share one colour, width and dash.
void stroke_line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

// Marks without a label are passed over, and an axis with no labels at all gives 0.
double widest_label(cairo_t* cr, const axis_ticks& t, double size) {
    double w = 0;
    for (const tick_mark& m : t.marks)
        if (!m.label.empty())
            w = std::max(w, measure_text(cr, m.label, size).width);
    return w;
}

} // namespace

namespace {

// Shared by choose_ticks and left_room, so the room reserved is measured on the same ticks that
// are drawn for the same geometry. Labels stack vertically here, so their height decides whether
// they touch, and half the usual gap is enough.
axis_ticks y_ticks(cairo_t* cr, const axes_geometry& g, const page& p) {
    const double size = layout::tick_font * p.pt, gap = layout::min_label_gap * p.pt;
    return ticks_along(
        g.y0, g.y1, g.log_y, g.height, layout::y_tick_spacing,
        [&](double v) { return g.y_to_surface(v); },
        [&](const std::string& s) { return measure_text(cr, s, size).height(); }, gap / 2, p);
}

} // namespace

// Along x the labels sit side by side, so their width is what must fit, with the full gap between
// them.
axes_ticks choose_ticks(cairo_t* cr, const axes_geometry& g, const page& p) {
    const double size = layout::tick_font * p.pt, gap = layout::min_label_gap * p.pt;
    axes_ticks t;
    t.x = ticks_along(
        g.x0, g.x1, g.log_x, g.width, layout::x_tick_spacing,
        [&](double v) { return g.x_to_surface(v); },
        [&](const std::string& s) { return measure_text(cr, s, size).width; }, gap, p);
    t.y = y_ticks(cr, g, p);
    return t;
}

// Adds up the tick label gap plus 2 points, the widest tick label and, if there is one, the y
// label. That label is turned a quarter, so its text height is what it takes up sideways.
double left_room(cairo_t* cr, const graphics_object& ax, const axes_geometry& g, const page& p) {
    double room = (layout::tick_label_gap + 2) * p.pt +
                  widest_label(cr, y_ticks(cr, g, p), layout::tick_font * p.pt);
    if (!ax.y_label.empty())
        room += layout::axis_label_gap * p.pt +
                measure_text(cr, ax.y_label, layout::label_font * p.pt).height();
    return room;
}

void draw_axes_background(cairo_t* cr, const graphics_object& ax, const axes_geometry& g,
                          const axes_ticks& t, const page& p) {
    rgb back = ink_colour(ax.color, p.colours, part::background);
    // The box is filled before the grid and the curves, which would otherwise be covered.
    set_source(cr, back);
    cairo_rectangle(cr, g.left, g.top, g.width, g.height);
    cairo_fill(cr);
    if (!ax.grid)
        return;
    // Dotted and light: mixed with the background, so the curves stay in front.
    cairo_save(cr);
    cairo_set_line_width(cr, 0.6 * p.pt);
    // Butt caps keep the dots short: at a width of 0.6, square caps would stretch a 0.7 dot to 1.3
    // and shrink the 1.7 gap to 1.1.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const double dots[] = {0.7 * p.pt, 1.7 * p.pt};
    cairo_set_dash(cr, dots, 2, 0);
    // Minor lines go first, so that major ones lie over them where they cross.
    for (bool major : {false, true}) {
        double share = major ? 0.45 : 0.7;
        auto grid_colour = [&](rgb c) {
            return mix(ink_colour(c, p.colours, part::foreground), back, share);
        };
        set_source(cr, grid_colour(ax.x_color));
        for (const tick_mark& m : t.x.marks)
            if (m.major == major) {
                double x = g.x_to_surface(m.value);
                stroke_line(cr, x, g.top, x, g.top + g.height);
            }
        // Stroking paints with the current source and empties the path, so it must come before the
        // switch to the y colour.
        cairo_stroke(cr);
        set_source(cr, grid_colour(ax.y_color));
        for (const tick_mark& m : t.y.marks)
            if (m.major == major) {
                double y = g.y_to_surface(m.value);
                stroke_line(cr, g.left, y, g.left + g.width, y);
            }
        cairo_stroke(cr);
    }
    // Drops the dash and the butt caps, which would otherwise carry over to what is drawn next.
    cairo_restore(cr);
}

// Runs after the curves, so the frame and ticks stay visible on top of them. Horizontal sides and
// x ticks take the x colour, vertical sides and y ticks the y colour.
void draw_axes_frame(cairo_t* cr, const graphics_object& ax, const axes_geometry& g,
                     const axes_ticks& t, const page& p) {
    const rgb xc = ink_colour(ax.x_color, p.colours, part::foreground);
    const rgb yc = ink_colour(ax.y_color, p.colours, part::foreground);
    const double right = g.left + g.width, bottom = g.top + g.height;
    cairo_save(cr);
    cairo_set_line_width(cr, ax.line_width * p.pt);
    // The four sides are separate lines with no joins between them; square caps extend them by
    // half a width and so fill the corners.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    // Ticks point into the box from both sides, as on a printed plot.
    set_source(cr, xc);
    for (const tick_mark& m : t.x.marks) {
        double x = g.x_to_surface(m.value);
        double len = (m.major ? layout::major_tick : layout::minor_tick) * p.pt;
        stroke_line(cr, x, bottom, x, bottom - len);
        stroke_line(cr, x, g.top, x, g.top + len);
    }
    stroke_line(cr, g.left, bottom, right, bottom);
    stroke_line(cr, g.left, g.top, right, g.top);
    cairo_stroke(cr);
    set_source(cr, yc);
    for (const tick_mark& m : t.y.marks) {
        double y = g.y_to_surface(m.value);
        double len = (m.major ? layout::major_tick : layout::minor_tick) * p.pt;
        stroke_line(cr, g.left, y, g.left + len, y);
        stroke_line(cr, right, y, right - len, y);
    }
    stroke_line(cr, g.left, g.top, g.left, bottom);
    stroke_line(cr, right, g.top, right, bottom);
    cairo_stroke(cr);
    cairo_restore(cr);

    const double tick_size = layout::tick_font * p.pt, label_gap = layout::tick_label_gap * p.pt;
    // x tick labels, and the common factor under the right end of the axis.
    set_source(cr, xc);
    // The height of "0" stands for the whole label row, so the text below keeps its place whatever
    // the labels say, even when there are none.
    double x_labels_height = measure_text(cr, "0", tick_size).height();
    for (const tick_mark& m : t.x.marks)
        if (!m.label.empty())
            draw_text(cr, m.label, g.x_to_surface(m.value), bottom + label_gap, tick_size,
                      h_align::centre, v_align::top);
    // The factor and the x label share this top edge, one flush right and the other centred on the
    // axis.
    double below_labels = bottom + label_gap + x_labels_height + layout::axis_label_gap * p.pt;
    if (!t.x.factor.empty())
        draw_text(cr, t.x.factor, right, below_labels, tick_size, h_align::right, v_align::top);
    if (!ax.x_label.empty())
        draw_text(cr, ax.x_label, g.left + g.width / 2, below_labels, layout::label_font * p.pt,
                  h_align::centre, v_align::top);
    if (!ax.title.empty())
        draw_text(cr, ax.title, g.left + g.width / 2, g.top - 8 * p.pt, layout::title_font * p.pt,
                  h_align::centre, v_align::bottom);

    // y tick labels, the factor above the axis, and the label reading upwards.
    set_source(cr, yc);
    for (const tick_mark& m : t.y.marks)
        if (!m.label.empty())
            draw_text(cr, m.label, g.left - label_gap, g.y_to_surface(m.value), tick_size,
                      h_align::right, v_align::middle);
    if (!t.y.factor.empty())
        draw_text(cr, t.y.factor, g.left, g.top - 3 * p.pt, tick_size, h_align::left,
                  v_align::bottom);
    if (!ax.y_label.empty()) {
        // Works leftwards from the box past the tick labels to the edge of the turned y label that
        // faces them; the label's height extends further left from there.
        double x =
            g.left - label_gap - widest_label(cr, t.y, tick_size) - layout::axis_label_gap * p.pt;
        // A label pushed off the picture by wide numbers stays on it.
        x = std::max(x, measure_text(cr, ax.y_label, layout::label_font * p.pt).height() + p.pt);
        // With a label height of 12 and 1 unit per point, an x of 5 has been raised to 13, so the
        // label spans 1 to 13 rather than starting at -7.
        draw_text(cr, ax.y_label, x, g.top + g.height / 2, layout::label_font * p.pt,
                  h_align::centre, v_align::bottom, std::numbers::pi / 2);
    }
}

} // namespace loop_render::parts
