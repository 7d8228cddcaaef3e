/*
 * Turns each sweep case of the last Apply into a magnitude and a phase curve and draws them on two
 * stacked axes. build_bode_axes has to run first for a figure, because draw_parts_bode finds the
 * axes by tag and returns when one is missing. The cases share one frequency grid around the
 * design's fo, and both curve functions evaluate the polynomials from ratio_of on it. The
 * crossover and margin come from the panel's result, not from the plotted curves, so curves can be
 * drawn without a mark.
 */
#include "window/parts_bode.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "engine/numeric/polynomial.h"
#include "runtime/plotting.h"
#include "window/control_builders.h"
#include "window/parts_window.h"

namespace loop_window {

namespace {

constexpr int points_per_decade = 50;

// Log-spaced points over two decades on each side of fo: i runs from -100 to 100, which gives 201
// points, with i = 0 at fo and i = 50 at 10 fo.
std::vector<double> frequency_grid(double fo) {
    std::vector<double> f;
    for (int i = -2 * points_per_decade; i <= 2 * points_per_decade; ++i)
        f.push_back(fo * std::pow(10.0, static_cast<double>(i) / points_per_decade));
    // The ends exactly on fo/100 and 100 fo, so the axis does not widen by
    // a decade for a rounding error.
    f.front() = fo / 100;
    f.back() = fo * 100;
    return f;
}

// The realised open loop of one case: the loop model's table times the
// parasitic polynomials.
struct open_loop_ratio {
    loop_engine::polynomial num, den;
};

open_loop_ratio ratio_of(const apply_readouts::case_loop& c, int n, int type) {
    // Convolving coefficient lists multiplies the polynomials, so the parasitic zeros and poles
    // join those of the loop.
    loop_engine::open_loop g = loop_engine::open_loop_polynomials(c.values, n, type);
    return {loop_engine::conv(g.open_zeros, c.para_zeros),
            loop_engine::conv(g.open_poles, c.para_poles)};
}

// Its curves dark on white, one colour per case.
light_axes bode_look(grid_cell cell, std::array<double, 4> area) {
    return {cell, area, {{0, 0, 0.8}, {0.8, 0, 0}, {0, 0.5, 0}, {0.6, 0, 0.6}, {0, 0.5, 0.6}}};
}

// The lowest and highest finite value of the curves, for the crossover's
// marker line to span.
std::array<double, 2> data_range(const std::vector<series>& curves) {
    // Starting with lo above hi lets the return see that no finite value came: the span is then -1
    // to 1. A gain of zero gives -inf dB, which must not stretch the marker line.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const series& c : curves)
        for (double y : c.y)
            if (std::isfinite(y)) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
    return lo <= hi ? std::array<double, 2>{lo, hi} : std::array<double, 2>{-1, 1};
}

// One axes' curves, the crossover marked at (fc, mark_y), and its finish.
void draw_axes(runtime& rt, handle ax, std::vector<series> curves, bool greyed,
               std::optional<double> fc, double mark_y, const std::string& y_label) {
    axes(rt, ax);
    // Hold is off so that the curves replace the previous drawing, on only while the marker is
    // added to them, and off again for the next draw.
    hold(rt, false);
    for (handle l : semilogx(rt, curves)) {
        set_line_width(rt, l, 1.5);
        if (greyed)
            set_line_color(rt, l, {0.5, 0.5, 0.5});
    }
    if (fc) {
        hold(rt, true);
        const std::array<double, 2> span = data_range(curves);
        semilogx(rt, {{{*fc, *fc}, {span[0], span[1]}, "--k"}, {{*fc}, {mark_y}, "ko"}});
        hold(rt, false);
    }
    ylabel(rt, y_label);
    grid(rt, true);
    zoom(rt, true);
}

} // namespace

std::vector<double> open_loop_magnitude_db(const apply_readouts::case_loop& c, int n, int type,
                                           const std::vector<double>& f) {
    const open_loop_ratio g = ratio_of(c, n, type);
    std::vector<double> out;
    for (double x : f) {
        // The response is taken on the imaginary axis, s = j 2 pi f; a ratio of magnitude 10 gives
        // 20 dB.
        const std::complex<double> s(0.0, loop_engine::two_pi * x);
        out.push_back(20 * std::log10(std::abs(loop_engine::polyval(g.num, s) /
                                               loop_engine::polyval(g.den, s))));
    }
    return out;
}

std::vector<double> open_loop_phase_deg(const apply_readouts::case_loop& c, int n, int type,
                                        const std::vector<double>& f) {
    const open_loop_ratio g = ratio_of(c, n, type);
    std::vector<double> out;
    // unwrapped_phase is in radians: -pi/2 becomes -90 degrees.
    for (double x : f)
        out.push_back(parts::unwrapped_phase(g.num, g.den, type, x) * 180 / M_PI);
    return out;
}

void build_bode_axes(runtime& rt, handle figure, grid_cell cell) {
    add_light_axes(rt, figure, parts_axes_tag, bode_look(cell, {0, 0.5, 1, 0.5}));
    add_light_axes(rt, figure, parts_phase_axes_tag, bode_look(cell, {0, 0, 1, 0.5}));
}

void draw_parts_bode(runtime& rt, handle figure, const parts_panel& panel, bool greyed) {
    const handle magnitude = tagged_object(rt, figure, parts_axes_tag);
    const handle phase = tagged_object(rt, figure, parts_phase_axes_tag);
    const std::optional<apply_readouts>& last = panel.last_apply();
    // This return clears nothing, so what the axes showed before stays.
    if (magnitude == 0 || phase == 0 || !last || !last->design)
        return;
    // Drawing selects the Parts window's axes, so the figure that was current is kept here and put
    // back at the end.
    const handle current = rt.current_figure();
    const parts::parts_design& d = *last->design;
    const std::vector<double> f = frequency_grid(d.fo);
    std::vector<series> gains, phases;
    for (const apply_readouts::case_loop& c : last->cases) {
        gains.push_back({f, open_loop_magnitude_db(c, d.n, d.type, f), ""});
        phases.push_back({f, open_loop_phase_deg(c, d.n, d.type, f), ""});
    }
    std::optional<double> fc, pm;
    if (panel.result()) {
        fc = panel.result()->design_margins.fc;
        pm = panel.result()->design_margins.pm;
    }
    draw_axes(rt, magnitude, gains, greyed, fc, 0.0, "Magnitude (dB)");
    std::string heading = "Open-Loop Gain and Phase";
    if (fc) {
        char margin[32];
        std::snprintf(margin, sizeof margin, "%.1f deg", pm.value_or(0));
        heading += ": fc " + engineering(*fc, "Hz") + ", phase margin " + margin;
    }
    title(rt, heading);
    // The margin counts up from -180 degrees: a pm of 50 puts the mark at -130, and a missing pm
    // counts as 0 and puts it at -180.
    draw_axes(rt, phase, phases, greyed, fc, pm.value_or(0) - 180, "Phase (deg)");
    xlabel(rt, "Frequency (Hz)");
    if (current != 0 && rt.is_valid(current))
        rt.set_current_figure(current);
}

} // namespace loop_window
