// Rendering 1,000 curves of 1,000 points at 1000x750 pixels, the picture of
// a long sweep on the transfer plot, against the floor measured in the same
// run: the same 1,000 paths stroked with plain cairo calls on a surface of
// the same size, without axes, ticks, grid or text.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/plot_renderer.h"
#include "window/headless_services.h"
#include "window/layout.h"
#include "window/plotting.h"

namespace {

using namespace loop_window;
using clock_type = std::chrono::steady_clock;

constexpr int curves = 1000, points = 1000;

template <class F> double median_ms(int repeats, F f) {
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        auto start = clock_type::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// 1,000 closed-loop magnitudes over 1e5..1e8 Hz: natural frequency and
// damping swept as a 10 x 100 alteration list would.
std::vector<series> sweep() {
    std::vector<double> f(points);
    for (int i = 0; i < points; ++i)
        f[i] = 1e5 * std::pow(1e3, i / double(points - 1));
    std::vector<series> out;
    for (int c = 0; c < curves; ++c) {
        double fn = 5e5 * (1 + (c % 100) / 50.0), zeta = 0.2 + 0.08 * (c / 100);
        std::vector<double> db(points);
        for (int i = 0; i < points; ++i) {
            std::complex<double> s(0, f[i] / fn);
            db[i] = -20 * std::log10(std::abs(s * s + 2 * zeta * s + 1.0));
        }
        out.push_back({f, db, ""});
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    headless_services svc;
    runtime rt(svc);
    handle fig = build_plot_layout(rt);
    handle ax = plot_guihandles_of(rt, fig).axes1;
    set_up_plot_window(rt, {fig, ax});
    rt.set_current_figure(fig);
    axes(rt, ax);
    std::vector<series> data = sweep();
    semilogx(rt, data);
    for (handle l : axes_lines(rt, ax))
        set_line_width(rt, l, 1.5);
    grid(rt, true);

    const loop_render::frame f{1000, 750};
    const double renderer = median_ms(repeats, [&] {
        loop_render::image img = loop_render::render_image(rt, fig, f);
        if (img.pixels.empty())
            std::abort();
    });

    // The floor: the same paths in surface coordinates, stroked one by one
    // with the same width, caps and colours, into an image surface of the
    // same size.
    const auto g = *loop_render::axes_geometry_of(rt, ax, f);
    std::vector<std::vector<std::pair<double, double>>> paths;
    for (const series& s : data) {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < points; ++i)
            p.emplace_back(g.x_to_surface(s.x[i]), g.y_to_surface(s.y[i]));
        paths.push_back(std::move(p));
    }
    const double width = 1.5 * loop_render::point_scale(f);
    const std::vector<rgb>& order = plot_colour_order();
    const double floor = median_ms(repeats, [&] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 750);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_rectangle(cr, g.left, g.top, g.width, g.height);
        cairo_clip(cr);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (std::size_t c = 0; c < paths.size(); ++c) {
            const rgb& k = order[c % order.size()];
            cairo_set_source_rgb(cr, k.r, k.g, k.b);
            cairo_move_to(cr, paths[c][0].first, paths[c][0].second);
            for (const auto& [x, y] : paths[c])
                cairo_line_to(cr, x, y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(s);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    });

    std::printf("render %d curves x %d points at 1000x750: %.1f ms (median of %d)\n", curves,
                points, renderer, repeats);
    std::printf("floor, the same paths stroked with plain cairo: %.1f ms\n", floor);
    std::printf("ratio renderer / floor: %.2f\n", renderer / floor);
    return 0;
}
