#include "render/path_thinning.h"

#include <algorithm>
#include <cmath>

namespace loop_render {

namespace {

double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

} // namespace

void thinning_path::start_run(double x, double y) {
    ax_ = x;
    ay_ = y;
    aimed_ = false;
    pending_ = false;
    farthest_ = 0;
}

void thinning_path::emit_pending() {
    if (pending_) {
        cairo_line_to(cr_, px_, py_);
        start_run(px_, py_);
    }
}

void thinning_path::move_to(double x, double y) {
    flush();
    cairo_move_to(cr_, x, y);
    open_ = true;
    start_run(x, y);
}

void thinning_path::flush() {
    emit_pending();
    aimed_ = false;
}

void thinning_path::line_to(double x, double y) {
    if (!open_) {
        move_to(x, y);
        return;
    }
    if (tolerance_ <= 0) {
        cairo_line_to(cr_, x, y);
        return;
    }
    const double dx = x - ax_, dy = y - ay_;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (aimed_ && d < farthest_ - tolerance_) {
        // The curve turns back: an earlier point would lie beyond this one.
        emit_pending();
        line_to(x, y);
        return;
    }
    if (d <= tolerance_ && !aimed_) {
        // Within the tolerance of the anchor: near any segment from it.
        pending_ = true;
        px_ = x;
        py_ = y;
        farthest_ = std::max(farthest_, d);
        return;
    }
    // The directions from the anchor that pass within the tolerance of this
    // point: its own, turned either way by asin(tolerance / d).
    const double ux = dx / d, uy = dy / d;
    const double s = std::min(1.0, tolerance_ / d), c = std::sqrt(1 - s * s);
    const double lox = ux * c + uy * s, loy = uy * c - ux * s; // turned clockwise
    const double hix = ux * c - uy * s, hiy = uy * c + ux * s; // counter-clockwise
    if (!aimed_) {
        aimed_ = true;
        lox_ = lox;
        loy_ = loy;
        hix_ = hix;
        hiy_ = hiy;
    } else {
        // The point must lie inside the directions left so far.
        if (cross(lox_, loy_, dx, dy) < 0 || cross(dx, dy, hix_, hiy_) < 0) {
            emit_pending();
            line_to(x, y);
            return;
        }
        if (cross(lox_, loy_, lox, loy) > 0) {
            lox_ = lox;
            loy_ = loy;
        }
        if (cross(hix, hiy, hix_, hiy_) > 0) {
            hix_ = hix;
            hiy_ = hiy;
        }
    }
    farthest_ = std::max(farthest_, d);
    pending_ = true;
    px_ = x;
    py_ = y;
}

} // namespace loop_render
