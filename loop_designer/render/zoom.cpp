#include "render/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace loop_render {

std::array<double, 4> dragged_limits(const axes_geometry& g, double ax, double ay, double bx,
                                     double by) {
    const double right = g.left + g.width, bottom = g.top + g.height;
    const double x0 = std::clamp(std::min(ax, bx), g.left, right);
    const double x1 = std::clamp(std::max(ax, bx), g.left, right);
    const double y0 = std::clamp(std::min(ay, by), g.top, bottom);
    const double y1 = std::clamp(std::max(ay, by), g.top, bottom);
    // Surface y grows downwards, data y upwards.
    return {g.surface_to_x(x0), g.surface_to_x(x1), g.surface_to_y(y1), g.surface_to_y(y0)};
}

std::array<double, 4> scaled_limits(const axes_geometry& g, double cx, double cy, double factor) {
    // Scaled in the surface, where a log axis is already in decades; the
    // mapping back to data runs on beyond the plot box.
    auto at = [factor](double edge, double c) { return c + (edge - c) * factor; };
    const double bottom = g.top + g.height;
    return {g.surface_to_x(at(g.left, cx)), g.surface_to_x(at(g.left + g.width, cx)),
            g.surface_to_y(at(bottom, cy)), g.surface_to_y(at(g.top, cy))};
}

bool showable_limits(const std::array<double, 4>& l, bool log_x, bool log_y) {
    auto axis_ok = [](double lo, double hi, bool log) {
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi) || (log && lo <= 0))
            return false;
        // Apart in the space the axis is drawn in: decades on a log axis.
        const double t0 = log ? std::log10(lo) : lo, t1 = log ? std::log10(hi) : hi;
        const double size = std::max(std::abs(t0), std::abs(t1));
        return t1 - t0 > 1e-9 * std::max(size, 1e-300) && t1 - t0 < 1e300;
    };
    return axis_ok(l[0], l[1], log_x) && axis_ok(l[2], l[3], log_y);
}

std::string engineering_text(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Inf" : "-Inf";
    if (v == 0)
        return "0";
    int exponent = int(std::floor(std::log10(std::abs(v)) / 3)) * 3;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.4g", v / std::pow(10.0, exponent));
    // Rounding may carry the mantissa up to 1000: 999.96e3 reads 1e6.
    if (std::abs(std::strtod(digits, nullptr)) >= 1000) {
        exponent += 3;
        std::snprintf(digits, sizeof digits, "%.4g", v / std::pow(10.0, exponent));
    }
    std::string text = digits;
    if (exponent != 0)
        text += "e" + std::to_string(exponent);
    return text;
}

std::string readout_text(const axes_geometry& g, double sx, double sy) {
    if (!g.contains(sx, sy))
        return {};
    return "x = " + engineering_text(g.surface_to_x(sx)) +
           "    y = " + engineering_text(g.surface_to_y(sy));
}

} // namespace loop_render
