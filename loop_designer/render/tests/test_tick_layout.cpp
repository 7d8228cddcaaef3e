// Ticks chosen for a real plot box with the real font: on every axis, for
// wide and narrow ranges, tiny and huge numbers, in large and small
// pictures, neighbouring labels never touch and at least two are left.
#include <gtest/gtest.h>

#include "plot_kinds.h"
#include "render/figure_parts.h"
#include "render/layout.h"
#include "render/text_draw.h"

namespace render_test {
namespace {

using loop_render::axis_ticks;
using loop_render::measure_text;

// Limits run x low, x high, y low, y high, the order axis() takes; the flags turn on a log scale
// for x and y separately.
struct layout_case {
    std::array<double, 4> limits;
    bool log_x, log_y;
};

// The labels' extents along the axis, in order.
std::vector<std::pair<double, double>> spans(cairo_t* cr, const axis_ticks& t, double size,
                                             const std::function<double(double)>& at,
                                             bool along_x) {
    std::vector<std::pair<double, double>> out;
    // Marks without a label take no room along the axis, so they are left out and the spans beside
    // them become neighbours.
    for (const auto& m : t.marks)
        if (!m.label.empty()) {
            auto e = measure_text(cr, m.label, size);
            // A label sits centred on its tick. Along x its width counts, along y its height,
            // since y labels stack vertically.
            double half = (along_x ? e.width : e.height()) / 2, c = at(m.value);
            out.emplace_back(std::min(c - half, c + half), std::max(c - half, c + half));
        }
    // Surface y falls as the value grows, so the spans of a y axis come out in reverse. Sorting
    // lets the checks below compare each span with the one before it on both axes.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(tick_layout, LabelsNeverOverlap) {
    // The rows stress different things: 3e3 to 2e5 holds just two whole decades, 1 to 1.5 lies
    // inside one decade, and 123456 to 123457 or 0.5 to 0.50001 needs many digits to tell
    // neighbours apart.
    const layout_case cases[] = {
        {{1e5, 1e8, -80, 20}, true, false},
        {{1e-20, 1e20, 1e-300, 1e300}, true, true},
        {{3e3, 2e5, 1, 1.5}, true, true},
        {{-1.4e6, -2e5, -8e5, 8e5}, false, false},
        {{0, 2e-5, 0, 1.4}, false, false},
        {{-1e-9, 1e-9, 123456, 123457}, false, false},
        {{0, 123456789, -1e15, 1e15}, false, false},
        {{-0.001, 1e9, 0.5, 0.50001}, false, false},
    };
    // Eight ranges in four frames give 32 plots. The 900 x 160 frame leaves the y axis little
    // height, the 320 x 220 one is tight both ways.
    const loop_render::frame frames[] = {{1000, 750}, {576, 432}, {320, 220}, {900, 160}};
    for (const layout_case& c : cases)
        for (const loop_render::frame& f : frames) {
            plot_window w;
            // The line runs from corner to corner of the range, and axis() then fixes the limits
            // to exactly these numbers.
            plot(w.rt, {{{c.limits[0], c.limits[1]}, {c.limits[2], c.limits[3]}, ""}});
            axis(w.rt, c.limits);
            if (c.log_x)
                set_x_scale(w.rt, w.ax, "log");
            if (c.log_y)
                w.rt.modify(w.ax, property::axes_style,
                            [](graphics_object& o) { o.y_scale = "log"; });
            auto g = loop_render::axes_geometry_of(w.rt, w.ax, f);
            // A failed assertion leaves the whole test here, before the surface and context exist,
            // so nothing is left unreleased.
            ASSERT_TRUE(g);
            // Nothing is drawn on this surface; it only carries a context for measuring text, so
            // 10 x 10 is enough. The font must be set before the ticks are chosen and the labels
            // measured, as both use this context.
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
            cairo_t* cr = cairo_create(s);
            loop_render::use_text_font(cr);
            const double pt = loop_render::point_scale(f);
            const loop_render::parts::page p{pt};
            auto t = loop_render::parts::choose_ticks(cr, *g, p);
            // The labels are measured at the tick font size scaled to the frame, so the spans
            // shrink and grow with the picture.
            const double size = loop_render::layout::tick_font * pt;
            auto xs = spans(
                cr, t.x, size, [&](double v) { return g->x_to_surface(v); }, true);
            auto ys = spans(
                cr, t.y, size, [&](double v) { return g->y_to_surface(v); }, false);
            std::string where = std::to_string(c.limits[0]) + ".." + std::to_string(c.limits[1]) +
                                " in " + std::to_string(f.width) + "x" + std::to_string(f.height);
            EXPECT_GE(xs.size(), 2u) << where;
            EXPECT_GE(ys.size(), 2u) << where;
            // The comparison is strict: labels whose edges just meet fail as well.
            for (std::size_t i = 1; i < xs.size(); ++i)
                EXPECT_GT(xs[i].first, xs[i - 1].second) << "x labels touch, " << where;
            for (std::size_t i = 1; i < ys.size(); ++i)
                EXPECT_GT(ys[i].first, ys[i - 1].second) << "y labels touch, " << where;
            // Linear labels are short: a common factor takes the big exponents.
            for (const auto& [from, to] : xs)
                EXPECT_LT(to - from, 40 * pt) << where;
            cairo_destroy(cr);
            cairo_surface_destroy(s);
        }
}

} // namespace
} // namespace render_test
