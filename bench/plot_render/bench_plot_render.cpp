// The renderer at 1000x750 pixels against the floor measured in the same
// run: the same curves' paths stroked with plain cairo calls on an image
// surface of the same size, without axes, ticks, grid, legend or text.
//   - a long sweep on the transfer plot: 1,000 curves of 1,000 points;
//   - one noise case: 3 curves of 1,000 points with legend, grid and labels.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/cpu_timing.h"
#include "render/plot_renderer.h"
#include "runtime/headless_services.h"
#include "runtime/plotting.h"
#include "window/layout.h"

namespace {

using namespace loop_window;
using loop_runtime::headless_services;

constexpr int points = 1000;

template <class F> double median_ms(int repeats, F f) {
    return 1e3 * bench::median_wall_seconds(repeats, f);
}

std::vector<double> log_grid(double from, double to) {
    std::vector<double> f(points);
    for (int i = 0; i < points; ++i)
        f[i] = from * std::pow(to / from, i / double(points - 1));
    return f;
}

double low_pass_db(double f, double fn, double zeta) {
    std::complex<double> s(0, f / fn);
    return -20 * std::log10(std::abs(s * s + 2 * zeta * s + 1.0));
}

// 1,000 closed-loop magnitudes over 1e5..1e8 Hz: natural frequency and
// damping swept as a 10 x 100 alteration list would.
std::vector<series> sweep() {
    std::vector<double> f = log_grid(1e5, 1e8);
    std::vector<series> out;
    for (int c = 0; c < 1000; ++c) {
        double fn = 5e5 * (1 + (c % 100) / 50.0), zeta = 0.2 + 0.08 * (c / 100);
        std::vector<double> db(points);
        for (int i = 0; i < points; ++i)
            db[i] = low_pass_db(f[i], fn, zeta);
        out.push_back({f, db, ""});
    }
    return out;
}

// Detector, VCO and total phase noise in dBc/Hz over 1e3..1e8 Hz.
std::vector<series> noise_case() {
    std::vector<double> f = log_grid(1e3, 1e8), pfd, vco, total;
    for (double v : f) {
        double h = std::pow(10, low_pass_db(v, 2e5, 0.6) / 10);
        double a = 1e-14 * h, b = 1e-4 / (v * v) * std::max(1e-12, 1 - h) + 1e-17;
        pfd.push_back(10 * std::log10(a));
        vco.push_back(10 * std::log10(b));
        total.push_back(10 * std::log10(a + b));
    }
    return {{f, pfd, ""}, {f, vco, ""}, {f, total, ""}};
}

struct plot_figure {
    headless_services svc;
    runtime rt{svc};
    handle fig = 0, ax = 0;
    explicit plot_figure(const std::vector<series>& data, bool with_legend) {
        fig = build_plot_layout(rt);
        ax = plot_guihandles_of(rt, fig).axes1;
        set_up_plot_window(rt, {fig, ax});
        rt.set_current_figure(fig);
        axes(rt, ax);
        semilogx(rt, data);
        for (handle l : axes_lines(rt, ax))
            set_line_width(rt, l, 1.5);
        if (with_legend) {
            legend_result lg = legend(rt, {"Detector Noise", "VCO Noise", "Total Noise"});
            rt.modify(lg.legend, property::axes_style, [](graphics_object& o) {
                o.color = colours::black;
                o.x_color = o.y_color = colours::white;
            });
            rt.set_color(lg.objects[0], colours::white);
            title(rt, "Output Phase Noise of Synthesizer");
            xlabel(rt, "Frequency Offset (Hz)");
            ylabel(rt, "L(f) (dBc/Hz)");
        }
        grid(rt, true);
    }
};

void measure(const char* what, const std::vector<series>& data, bool with_legend, int repeats) {
    plot_figure p(data, with_legend);
    const loop_render::frame f{1000, 750};
    const double renderer = median_ms(repeats, [&] {
        loop_render::image img = loop_render::render_image(p.rt, p.fig, f);
        if (img.pixels.empty())
            std::abort();
    });

    // The floor: the same paths in surface coordinates, stroked one by one
    // with the same width, caps, joins and colours.
    const auto g = *loop_render::axes_geometry_of(p.rt, p.ax, f);
    std::vector<std::vector<std::pair<double, double>>> paths;
    for (const series& s : data) {
        std::vector<std::pair<double, double>> path;
        for (int i = 0; i < points; ++i)
            path.emplace_back(g.x_to_surface(s.x[i]), g.y_to_surface(s.y[i]));
        paths.push_back(std::move(path));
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
            for (const auto& [x, y] : paths[c])
                cairo_line_to(cr, x, y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(s);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    });
    std::printf("%s: renderer %.1f ms, floor (plain cairo strokes) %.1f ms, ratio %.2f "
                "(median of %d)\n",
                what, renderer, floor, renderer / floor, repeats);
}

} // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    measure("1,000 curves x 1,000 points at 1000x750", sweep(), false, repeats);
    measure("one noise case, 3 curves + legend + grid at 1000x750", noise_case(), true,
            repeats * 10);
    return 0;
}
