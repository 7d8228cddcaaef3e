// The limits an axes shows, from the program's, the user's or its data.
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/layout.h"
#include "render/ticks.h"

namespace loop_render {

namespace {

struct range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool empty() const { return !(lo <= hi); }
    void add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// Automatic limits keep to about this many tick steps, so that the ends land
// on ticks of a plot box of ordinary size.
constexpr int automatic_intervals = 8;

std::array<double, 2> widen_linear(range r) {
    if (r.empty())
        return {0, 1};
    if (r.lo == r.hi) {
        // A flat curve or one point sits in the middle of a range of its own size.
        double d = r.lo == 0 ? 1 : std::fabs(r.lo) * 0.1;
        r.lo -= d;
        r.hi += d;
    }
    double step = nice_step(r.lo, r.hi, automatic_intervals);
    return {std::floor(r.lo / step + 1e-9) * step, std::ceil(r.hi / step - 1e-9) * step};
}

std::array<double, 2> widen_log(range r) {
    if (r.empty())
        return {1, 10};
    double lo = std::floor(std::log10(r.lo) + 1e-9), hi = std::ceil(std::log10(r.hi) - 1e-9);
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    return {std::pow(10.0, lo), std::pow(10.0, hi)};
}

range padded(range r, bool log) {
    constexpr double share = 0.03;
    if (r.empty() || r.lo == r.hi)
        return r;
    if (log) {
        double f = std::pow(r.hi / r.lo, share);
        return {r.lo / f, r.hi * f};
    }
    double d = (r.hi - r.lo) * share;
    return {r.lo - d, r.hi + d};
}

} // namespace

std::array<double, 4> automatic_limits(const runtime& rt, handle axes) {
    const graphics_object& ax = rt.get(axes);
    bool log_x = ax.x_scale == "log", log_y = ax.y_scale == "log";
    range x, y;
    bool markers_only = false;
    for (handle h : ax.children) {
        const graphics_object& l = rt.get(h);
        if (l.type != loop_runtime::object_type::line)
            continue;
        markers_only |= l.line_style == "none" && l.marker != "none";
        std::size_t n = std::min(l.x_data.size(), l.y_data.size());
        for (std::size_t i = 0; i < n; ++i) {
            double xv = l.x_data[i], yv = l.y_data[i];
            // Only points that are drawn count.
            if (!std::isfinite(xv) || !std::isfinite(yv) || (log_x && xv <= 0) ||
                (log_y && yv <= 0))
                continue;
            x.add(xv);
            y.add(yv);
        }
    }
    if (markers_only) {
        // A marker on a limit would sit half outside the box, so a plot of
        // markers (poles and zeros) gets a little room around its points.
        x = padded(x, log_x);
        y = padded(y, log_y);
    }
    auto xs = log_x ? widen_log(x) : widen_linear(x);
    auto ys = log_y ? widen_log(y) : widen_linear(y);
    return {xs[0], xs[1], ys[0], ys[1]};
}

std::array<double, 4> layout::shown_limits(const runtime& rt, handle axes) {
    const graphics_object& ax = rt.get(axes);
    std::array<double, 4> l;
    if (ax.zoom_limits)
        l = *ax.zoom_limits;
    else if (ax.limits)
        l = *ax.limits;
    else
        return automatic_limits(rt, axes);
    auto usable = [](double a, double b, bool log) {
        return std::isfinite(a) && std::isfinite(b) && a < b && (!log || a > 0);
    };
    bool x_ok = usable(l[0], l[1], ax.x_scale == "log");
    bool y_ok = usable(l[2], l[3], ax.y_scale == "log");
    if (!x_ok || !y_ok) {
        std::array<double, 4> a = automatic_limits(rt, axes);
        if (!x_ok) {
            l[0] = a[0];
            l[1] = a[1];
        }
        if (!y_ok) {
            l[2] = a[2];
            l[3] = a[3];
        }
    }
    return l;
}

} // namespace loop_render
