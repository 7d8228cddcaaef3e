#include "window/parts_bode.h"

#include <cmath>
#include <complex>
#include <cstdio>

#include "engine/numeric/polynomial.h"
#include "runtime/plotting.h"
#include "window/parts_window.h"

namespace loop_window {

namespace {

constexpr int points_per_decade = 50;

std::vector<double> frequency_grid(double fo) {
    std::vector<double> f;
    for (int i = -2 * points_per_decade; i <= 2 * points_per_decade; ++i)
        f.push_back(fo * std::pow(10.0, static_cast<double>(i) / points_per_decade));
    return f;
}

} // namespace

std::vector<double> open_loop_magnitude_db(const apply_readouts::case_loop& c, int n, int type,
                                           const std::vector<double>& f) {
    loop_engine::open_loop g = loop_engine::open_loop_polynomials(c.values, n, type);
    std::vector<double> out;
    for (double x : f) {
        const std::complex<double> s(0.0, loop_engine::two_pi * x);
        std::complex<double> v =
            loop_engine::polyval(g.open_zeros, s) * loop_engine::polyval(c.para_zeros, s) /
            (loop_engine::polyval(g.open_poles, s) * loop_engine::polyval(c.para_poles, s));
        out.push_back(20 * std::log10(std::abs(v)));
    }
    return out;
}

handle build_bode_axes(runtime& rt, handle figure, grid_cell cell) {
    handle ax = rt.create(object_type::axes, figure, parts_axes_tag);
    rt.modify(ax, property::axes_style, [&](graphics_object& o) {
        o.cell = cell;
        o.color = colours::black;
        o.x_color = colours::white;
        o.y_color = colours::white;
        o.color_order = plot_colour_order();
    });
    return ax;
}

void draw_parts_bode(runtime& rt, handle figure, const parts_panel& panel, bool greyed) {
    handle ax = 0;
    for (handle h : rt.tagged_objects(figure))
        if (rt.get(h).tag == parts_axes_tag)
            ax = h;
    const std::optional<apply_readouts>& last = panel.last_apply();
    if (ax == 0 || !last || !last->design)
        return;
    const handle current = rt.current_figure();
    const parts::parts_design& d = *last->design;
    const std::vector<double> f = frequency_grid(d.fo);
    std::vector<series> curves;
    for (const apply_readouts::case_loop& c : last->cases)
        curves.push_back({f, open_loop_magnitude_db(c, d.n, d.type, f), ""});
    axes(rt, ax);
    hold(rt, false);
    semilogx(rt, curves);
    if (greyed)
        for (handle l : axes_lines(rt, ax))
            set_line_color(rt, l, {0.5, 0.5, 0.5});
    std::string heading = "Open-Loop Gain";
    if (panel.result()) {
        const parts::margins& m = panel.result()->design_margins;
        if (m.fc) {
            hold(rt, true);
            semilogx(rt, {{{*m.fc, *m.fc}, {-40.0, 40.0}, "--w"}, {{*m.fc}, {0.0}, "wo"}});
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, ": fc %.4g Hz, phase margin %.1f deg", *m.fc,
                          m.pm.value_or(0));
            heading += buffer;
            hold(rt, false);
        }
    }
    title(rt, heading);
    xlabel(rt, "Frequency (Hz)");
    ylabel(rt, "Magnitude (dB)");
    grid(rt, true);
    zoom(rt, true);
    if (current != 0 && rt.is_valid(current))
        rt.set_current_figure(current);
}

} // namespace loop_window
