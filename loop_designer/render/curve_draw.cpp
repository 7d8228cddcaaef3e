// Curves: one path per line, broken at NaN/Inf (and at non-positive values
// on log axes), cut to the plot box before cairo sees it, so that huge or far
// away values never reach cairo's fixed-point coordinates; then its markers.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/figure_parts.h"
#include "render/ink.h"
#include "render/path_thinning.h"

namespace loop_render::parts {

namespace {

// Data to surface along one axis as a*v + b, with v the log10 of the value
// on log axes.
struct axis_map {
    double a = 1, b = 0;
    bool log = false;
    // NaN for values that have no place on the axis. Far values are pulled
    // in to a distance where the clipping keeps its precision; a segment's
    // direction then changes by less than a hundredth of a unit in the box.
    double operator()(double v) const {
        if (log)
            v = v > 0 ? std::log10(v) : std::nan("");
        return std::clamp(a * v + b, -far, far);
    }
    static constexpr double far = 1e8;
};

axis_map x_map(const axes_geometry& g) {
    axis_map m;
    m.log = g.log_x;
    double v0 = g.log_x ? std::log10(g.x0) : g.x0, v1 = g.log_x ? std::log10(g.x1) : g.x1;
    m.a = g.width / (v1 - v0);
    m.b = g.left - m.a * v0;
    return m;
}

axis_map y_map(const axes_geometry& g) {
    axis_map m;
    m.log = g.log_y;
    double v0 = g.log_y ? std::log10(g.y0) : g.y0, v1 = g.log_y ? std::log10(g.y1) : g.y1;
    m.a = -g.height / (v1 - v0);
    m.b = g.top + g.height - m.a * v0;
    return m;
}

struct box {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Liang-Barsky: cuts the segment p-q to the box; false when nothing is left.
bool clip(const box& b, double& px, double& py, double& qx, double& qy) {
    double t0 = 0, t1 = 1, dx = qx - px, dy = qy - py;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {px - b.x0, b.x1 - px, py - b.y0, b.y1 - py};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    double ox = px, oy = py;
    px = ox + t0 * dx;
    py = oy + t0 * dy;
    qx = ox + t1 * dx;
    qy = oy + t1 * dy;
    return true;
}

void add_polyline(thinning_path& path, const std::vector<double>& xs, const std::vector<double>& ys,
                  const axis_map& mx, const axis_map& my, const box& b) {
    std::size_t n = std::min(xs.size(), ys.size());
    bool pen_down = false; // the path's current point is the previous data point
    double px = 0, py = 0;
    bool have_prev = false;
    for (std::size_t i = 0; i < n; ++i) {
        double x = mx(xs[i]), y = my(ys[i]);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            have_prev = pen_down = false;
            continue;
        }
        if (have_prev) {
            if (pen_down && b.holds(x, y)) {
                // The common case: a segment inside the box.
                path.line_to(x, y);
            } else {
                double ax = px, ay = py, bx = x, by = y;
                if (clip(b, ax, ay, bx, by)) {
                    if (!pen_down || ax != px || ay != py)
                        path.move_to(ax, ay);
                    path.line_to(bx, by);
                    pen_down = bx == x && by == y;
                } else {
                    pen_down = false;
                }
            }
        } else if (b.holds(x, y)) {
            path.move_to(x, y);
            pen_down = true;
        }
        px = x;
        py = y;
        have_prev = true;
    }
}

} // namespace

double thinning_tolerance(cairo_t* cr) {
    const bool image = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    double ux = 1, uy = 0;
    cairo_user_to_device_distance(cr, &ux, &uy);
    const double device_per_user = std::hypot(ux, uy);
    return (image ? 0.02 : 0.002) / (device_per_user > 0 ? device_per_user : 1);
}

bool set_dash(cairo_t* cr, const std::string& line_style, double width, const page& p) {
    // Dashes grow with thick lines so that they stay dashes; the round caps
    // add half a width at each end.
    const double u = std::max(width, p.pt);
    if (line_style == "none")
        return false;
    // A dot is a dash of almost no length that the round caps make round;
    // cairo leaves out dashes of no length at all inside a pattern.
    const double dot = 0.01 * u;
    if (line_style == "--") {
        const double d[] = {4 * u, 3.5 * u};
        cairo_set_dash(cr, d, 2, 0);
    } else if (line_style == ":") {
        const double d[] = {dot, 2.5 * u};
        cairo_set_dash(cr, d, 2, 0);
    } else if (line_style == "-.") {
        const double d[] = {4 * u, 2.5 * u, dot, 2.5 * u};
        cairo_set_dash(cr, d, 4, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    return true;
}

void add_marker(cairo_t* cr, char marker, double x, double y, double size) {
    const double r = size / 2;
    switch (marker) {
    case 'o':
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
        break;
    case '.':
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, size / 4, 0, 2 * std::numbers::pi);
        break;
    case 's':
        cairo_rectangle(cr, x - 0.8 * r, y - 0.8 * r, 1.6 * r, 1.6 * r);
        break;
    case 'd':
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x + r, y);
        cairo_line_to(cr, x, y + r);
        cairo_line_to(cr, x - r, y);
        cairo_close_path(cr);
        break;
    case '+':
    case '*':
    case 'x': {
        if (marker != 'x') {
            cairo_move_to(cr, x - r, y);
            cairo_line_to(cr, x + r, y);
            cairo_move_to(cr, x, y - r);
            cairo_line_to(cr, x, y + r);
        }
        if (marker != '+') {
            double d = marker == 'x' ? 0.75 * r : 0.7 * r;
            cairo_move_to(cr, x - d, y - d);
            cairo_line_to(cr, x + d, y + d);
            cairo_move_to(cr, x - d, y + d);
            cairo_line_to(cr, x + d, y - d);
        }
        break;
    }
    default:
        break;
    }
}

void finish_markers(cairo_t* cr, char marker, double line_width) {
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, line_width);
    if (marker == '.')
        cairo_fill(cr);
    else
        cairo_stroke(cr);
}

void draw_curves(cairo_t* cr, const runtime& rt, handle axes, const axes_geometry& g,
                 const page& p) {
    const axis_map mx = x_map(g), my = y_map(g);
    cairo_save(cr);
    cairo_rectangle(cr, g.left, g.top, g.width, g.height);
    cairo_clip(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const std::vector<handle>& kids = rt.get(axes).children;
    // Children are listed newest first; the newest curve is drawn on top.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const graphics_object& l = rt.get(*it);
        if (l.type != loop_runtime::object_type::line || l.visible == "off")
            continue;
        set_source(cr, ink_colour(l.color, p.colours, part::curve));
        const double width = l.line_width * p.pt;
        // Paths run a little past the box so that their ends are cut by
        // the clip, not by the path.
        const double slack = width + l.marker_size * p.pt;
        const box b{g.left - slack, g.top - slack, g.left + g.width + slack,
                    g.top + g.height + slack};
        if (set_dash(cr, l.line_style, width, p)) {
            cairo_set_line_width(cr, width);
            thinning_path path(cr, p.thinning);
            add_polyline(path, l.x_data, l.y_data, mx, my, b);
            path.flush();
            cairo_stroke(cr);
        }
        if (l.marker.size() == 1 && l.marker != "n") {
            const char m = l.marker[0];
            std::size_t n = std::min(l.x_data.size(), l.y_data.size());
            for (std::size_t i = 0; i < n; ++i) {
                double x = mx(l.x_data[i]), y = my(l.y_data[i]);
                if (std::isfinite(x) && std::isfinite(y) && b.holds(x, y))
                    add_marker(cr, m, x, y, l.marker_size * p.pt);
            }
            finish_markers(cr, m, width);
        }
    }
    cairo_restore(cr);
}

} // namespace loop_render::parts
