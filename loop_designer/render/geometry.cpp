// Where an axes lands in a frame, and the mapping between its data and the
// surface that the drawing, the zoom and the cursor read-out share.
#include <algorithm>
#include <cmath>

#include "render/figure_parts.h"
#include "render/layout.h"
#include "render/text_draw.h"

namespace loop_render {

namespace {

double to_scale(double v, bool log) {
    return log ? std::log10(v) : v;
}
double from_scale(double v, bool log) {
    return log ? std::pow(10.0, v) : v;
}

double map(double v, double v0, double v1, bool log, double from, double length) {
    double a = to_scale(v0, log), b = to_scale(v1, log);
    return from + (to_scale(v, log) - a) / (b - a) * length;
}

double unmap(double s, double v0, double v1, bool log, double from, double length) {
    double a = to_scale(v0, log), b = to_scale(v1, log);
    return from_scale(a + (s - from) / length * (b - a), log);
}

} // namespace

double point_scale(const frame& f) {
    if (f.units_per_point > 0)
        return f.units_per_point;
    double s = std::min(f.width / layout::printed_width, f.height / layout::printed_height);
    return std::max(1.0, s);
}

double axes_geometry::x_to_surface(double x) const {
    return map(x, x0, x1, log_x, left, width);
}
double axes_geometry::y_to_surface(double y) const {
    return map(y, y0, y1, log_y, top + height, -height);
}
double axes_geometry::surface_to_x(double sx) const {
    return unmap(sx, x0, x1, log_x, left, width);
}
double axes_geometry::surface_to_y(double sy) const {
    return unmap(sy, y0, y1, log_y, top + height, -height);
}
bool axes_geometry::contains(double sx, double sy) const {
    return sx >= left && sx <= left + width && sy >= top && sy <= top + height;
}

std::optional<axes_geometry> axes_geometry_of(const runtime& rt, handle axes, const frame& f) {
    if (!rt.is_valid(axes) || rt.get(axes).type != loop_runtime::object_type::axes)
        return std::nullopt;
    const double s = point_scale(f);
    const graphics_object& ax = rt.get(axes);
    // The axes' share of the frame; the margins are kept inside it.
    const std::array<double, 4> area = ax.area.value_or(std::array<double, 4>{0, 0, 1, 1});
    const double x0 = area[0] * f.width, y0 = (1 - area[1] - area[3]) * f.height;
    axes_geometry g;
    g.left = x0 + layout::margin_left * s;
    g.top = y0 + layout::margin_top * s;
    g.width = area[2] * f.width - (layout::margin_left + layout::margin_right) * s;
    g.height = area[3] * f.height - (layout::margin_top + layout::margin_bottom) * s;
    if (!(g.width >= 1) || !(g.height >= 1))
        return std::nullopt;
    g.log_x = ax.x_scale == "log";
    g.log_y = ax.y_scale == "log";
    std::array<double, 4> l = layout::shown_limits(rt, axes);
    g.x0 = l[0];
    g.x1 = l[1];
    g.y0 = l[2];
    g.y1 = l[3];
    // Long y tick labels (a deep zoom's many digits) widen the left margin
    // rather than run off the picture. The y ticks depend on the height
    // alone, so they are the same in the narrower box.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    use_text_font(cr);
    const double room = parts::left_room(cr, ax, g, parts::page{s});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (x0 + room > g.left) {
        g.width -= x0 + room - g.left;
        g.left = x0 + room;
        if (!(g.width >= 1))
            return std::nullopt;
    }
    return g;
}

} // namespace loop_render
