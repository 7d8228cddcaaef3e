#pragma once

// The program's four plot kinds, drawn into a plot window through the real
// runtime and plotting calls as a design run draws them: black window,
// white axes, the curve colour order, line width 1.5 after each case, grid,
// labels with TeX escapes, and for the noise plot a styled legend.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "render/plot_renderer.h"
#include "runtime/headless_services.h"
#include "runtime/plotting.h"

namespace render_test {

using namespace loop_runtime;

// The frequency grid of the transfer and noise plots: 1000 points, log spaced.
inline std::vector<double> log_grid(double from, double to, int n = 1000) {
    std::vector<double> f(n);
    for (int i = 0; i < n; ++i)
        f[i] = from * std::pow(to / from, i / double(n - 1));
    return f;
}

// A second-order low pass at fn Hz with damping zeta, the shape of a
// closed loop.
inline std::complex<double> low_pass(double f, double fn, double zeta) {
    std::complex<double> s(0, f / fn);
    return 1.0 / (s * s + 2 * zeta * s + 1.0);
}

struct plot_window {
    headless_services svc;
    runtime rt{svc};
    handle figure = 0, ax = 0;

    // The program's plot window as its start-up leaves it: a black figure of
    // 720 x 540 with one axes, white axis lines 1.5 wide, the curve colour
    // order. Built from runtime calls alone so that the renderer is tested
    // without the window code above it.
    plot_window() {
        figure = rt.create(object_type::figure, 0, "figure1");
        ax = rt.create(object_type::axes, figure, "axes1");
        rt.modify(figure, property::name, [](graphics_object& o) {
            o.name = "Plot for Lumora";
            o.position = {1140, 40, 720, 540};
            o.visible = "on";
            o.handle_visibility = "on";
            o.integer_handle = "off";
            o.number_title = "off";
            o.default_axes_color_order = plot_colour_order();
        });
        rt.modify(ax, property::axes_style, [](graphics_object& o) {
            o.line_width = 1.5;
            o.color = colours::black;
            o.x_color = colours::white;
            o.y_color = colours::white;
            o.color_order = plot_colour_order();
        });
        rt.set_color(figure, colours::black);
        rt.set_current_figure(figure);
        axes(rt, ax);
    }

    // After each case: hold on, every curve 1.5 points wide.
    void end_case() {
        hold(rt, true);
        for (handle l : axes_lines(rt, ax))
            set_line_width(rt, l, 1.5);
    }
    // The finish: hold off, white on black axes, grid.
    void finish() {
        hold(rt, false);
        set_axes_colours(rt, ax, colours::black, colours::white, colours::white);
        grid(rt, true);
    }
};

inline void pole_zero(plot_window& w) {
    const double k = 2 * std::numbers::pi;
    std::vector<double> pr{-1.2e6 * k, -4e5 * k, -4e5 * k}, pi{0, 6e5 * k, -6e5 * k};
    std::vector<double> zr{-2.5e5 * k}, zi{0};
    for (double& v : pr)
        v /= k;
    for (double& v : pi)
        v /= k;
    for (double& v : zr)
        v /= k;
    for (double& v : zi)
        v /= k;
    std::vector<handle> l = plot(w.rt, {{pr, pi, "x"}, {zr, zi, "o"}});
    for (handle h : l)
        w.rt.modify(h, property::line_data, [](graphics_object& o) { o.marker_size = 12; });
    xlabel(w.rt, "Real\\{s\\}/(2\\pi)  (Hz)");
    ylabel(w.rt, "Imag\\{s\\}/(2\\pi)  (Hz)");
    title(w.rt, "Closed Loop Pole and Zero Locations in the S-plane");
    w.end_case();
    w.finish();
}

inline void transfer(plot_window& w) {
    std::vector<double> f = log_grid(1e5, 1e8), db;
    for (double v : f)
        db.push_back(20 * std::log10(std::abs(low_pass(v, 1e6, 0.4))));
    semilogx(w.rt, {{f, db, ""}});
    set_x_scale(w.rt, w.ax, "log");
    ylabel(w.rt, "Magnitude (dB)");
    title(w.rt, "Closed Loop Frequency Response");
    xlabel(w.rt, "Frequency (Hz)");
    w.end_case();
    w.finish();
}

// The step response of the low pass at 1 MHz, 2000 samples at 100 MHz.
inline std::vector<double> step_values(const std::vector<double>& t) {
    const double zeta = 0.4, wn = 2 * std::numbers::pi * 1e6, wd = wn * std::sqrt(1 - zeta * zeta);
    std::vector<double> g;
    for (double v : t)
        g.push_back(1 -
                    std::exp(-zeta * wn * v) *
                        (std::cos(wd * v) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * v)));
    return g;
}

inline void step(plot_window& w) {
    std::vector<double> t;
    for (int i = 1; i <= 2000; ++i)
        t.push_back(i / 1e8);
    plot(w.rt, {{t, step_values(t), ""}});
    title(w.rt, "Closed Loop Step Response");
    ylabel(w.rt, "Amplitude");
    xlabel(w.rt, "Time (seconds)");
    w.end_case();
    w.finish();
}

// Phase noise of a detector and a VCO and their total, in dBc/Hz.
struct noise_curves {
    std::vector<double> f, detector, vco, total;
};
inline noise_curves noise_values() {
    noise_curves n;
    n.f = log_grid(1e3, 1e8);
    for (double f : n.f) {
        double h = std::norm(low_pass(f, 2e5, 0.6));
        double pfd = 1e-14 * h,
               vco = 1e-4 / (f * f) * std::norm(1.0 - low_pass(f, 2e5, 0.6)) + 1e-17;
        n.detector.push_back(10 * std::log10(pfd));
        n.vco.push_back(10 * std::log10(vco));
        n.total.push_back(10 * std::log10(pfd + vco));
    }
    return n;
}

inline legend_result noise(plot_window& w) {
    noise_curves n = noise_values();
    semilogx(w.rt, {{n.f, n.detector, ""}, {n.f, n.vco, ""}, {n.f, n.total, ""}});
    set_x_scale(w.rt, w.ax, "log");
    legend_result lg = legend(w.rt, {"Detector Noise", "VCO Noise", "Total Noise"});
    w.rt.modify(lg.legend, property::axes_style, [](graphics_object& o) {
        o.color = colours::black;
        o.x_color = colours::white;
        o.y_color = colours::white;
    });
    w.rt.set_color(lg.objects[0], colours::white);
    title(w.rt, "Output Phase Noise of Synthesizer");
    xlabel(w.rt, "Frequency Offset (Hz)");
    ylabel(w.rt, "L(f) (dBc/Hz)");
    grid(w.rt, true);
    w.end_case();
    w.finish();
    return lg;
}

} // namespace render_test
