/*
 * Draws the results of a design run into the plot window and then settles how that window looks.
 * Each sweep case goes through prepare_plot_window, one of the draw functions and after_case,
 * which holds the axes so that the next case adds its curves. Then come overlay_mask, finish_axes
 * and finish_limits in that order, since the mask needs the axes still held. The steps share the
 * runtime's current axes and the handles kept in the pll_handles record.
 */
#include "window/result_plots.h"

#include <algorithm>
#include <cmath>

#include "runtime/expression.h"
#include "runtime/plotting.h"
#include "window/layout.h"
#include "window/pll_gui.h"

namespace loop_window {

namespace {

template <class Part> std::vector<double> parts(const loop_engine::complex_vector& v, Part part) {
    std::vector<double> out;
    out.reserve(v.size());
    for (const auto& c : v)
        out.push_back(part(c));
    return out;
}
std::vector<double> real_parts(const loop_engine::complex_vector& v) {
    return parts(v, [](const auto& c) { return c.real(); });
}
std::vector<double> imag_parts(const loop_engine::complex_vector& v) {
    return parts(v, [](const auto& c) { return c.imag(); });
}

// Turns power ratios into decibels with the factor 10, so 1e-12 becomes -120. A zero in the
// spectrum gives minus infinity and a negative value NaN; neither is filtered out.
std::vector<double> decibels(const std::vector<double>& spectrum) {
    std::vector<double> out(spectrum.size());
    std::transform(spectrum.begin(), spectrum.end(), out.begin(),
                   [](double s) { return 10.0 * std::log10(s); });
    return out;
}

// The order of the tests matters: is_valid is asked before get looks the handle up, and a valid
// handle that is no figure counts as missing too.
bool plot_window_missing(const runtime& rt, const pll_handles& handles) {
    if (rt.root_children().empty())
        return true;
    // The user may have closed only the plot window: its handle then names
    // nothing, and the case would have nowhere to draw.
    return !rt.is_valid(handles.fighandle) ||
           rt.get(handles.fighandle).type != object_type::figure || !rt.is_valid(handles.axes1);
}

void set_line_width_if_needed(runtime& rt, handle line, double width) {
    // Setting the width of every curve after every case costs the view a
    // notice per curve; only curves whose width differs need one.
    if (rt.get(line).line_width != width)
        set_line_width(rt, line, width);
}

} // namespace

void prepare_plot_window(runtime& rt, handle h, pll_handles& handles) {
    if (plot_window_missing(rt, handles)) {
        handles.fighandle = rt.openfig(handles.home + "/MatlabGui/pll_plot.fig", "new");
        plot_handles plot = plot_guihandles_of(rt, handles.fighandle);
        handles.axes1 = plot.axes1;
        set_up_plot_window(rt, plot);
        rt.store_guidata(plot.figure1, plot);
    }
    rt.set_color(handles.fighandle, colours::black);
    plot_handles plot = plot_guihandles_of(rt, handles.fighandle);
    rt.modify(plot.figure1, property::axes_style,
              [](graphics_object& o) { o.default_axes_color_order = plot_colour_order(); });
    rt.store_guidata(plot.figure1, plot);

    set_axes_colours(rt, handles.axes1, colours::black, colours::white, colours::white);
    rt.modify(handles.axes1, property::axes_style, [](graphics_object& o) { o.line_width = 1.5; });
    axes(rt, handles.axes1);
    // handles was changed in place; storing it lets callbacks that read the record find a window
    // opened here instead of opening another.
    store(rt, h, handles);
}

// The values are plotted as they come, so they must already be divided by 2 pi to fit the axis
// labels in Hz.
void draw_pole_zero(runtime& rt, const loop_engine::pole_zero_values& pz) {
    std::vector<handle> lines =
        plot(rt, {{real_parts(pz.pole_vals), imag_parts(pz.pole_vals), "x"},
                  {real_parts(pz.zero_vals), imag_parts(pz.zero_vals), "o"}});
    for (handle l : lines)
        rt.set_property(l, "MarkerSize", 12.0);
    xlabel(rt, "Real\\{s\\}/(2\\pi)  (Hz)");
    ylabel(rt, "Imag\\{s\\}/(2\\pi)  (Hz)");
    title(rt, "Closed Loop Pole and Zero Locations in the S-plane");
}

void draw_transfer(runtime& rt, const loop_engine::transfer_curve& curve) {
    semilogx(rt, {{curve.f, curve.magnitude_db, ""}});
    set_x_scale(rt, gca(rt), "log");
    ylabel(rt, "Magnitude (dB)");
    title(rt, "Closed Loop Frequency Response");
    xlabel(rt, "Frequency (Hz)");
}

void draw_step(runtime& rt, const loop_engine::step_curve& curve) {
    plot(rt, {{curve.t, curve.g, ""}});
    title(rt, "Closed Loop Step Response");
    ylabel(rt, "Amplitude");
    xlabel(rt, "Time (seconds)");
}

void draw_noise(runtime& rt, const loop_engine::noise_setup& setup,
                const loop_engine::noise_spectra& spectra) {
    std::vector<series> curves;
    std::vector<std::string> entries;
    // Curve and legend entry are added in the same pass, so entry i names curve i. Each spectrum
    // needs as many points as setup.f.
    for (const loop_engine::noise_curve& c :
         loop_engine::noise_plot_curves(setup.present, spectra)) {
        curves.push_back({setup.f, decibels(*c.spectrum), ""});
        entries.emplace_back(c.legend);
    }
    semilogx(rt, curves);
    handle ax = gca(rt);
    set_x_scale(rt, ax, "log");
    legend_result lg = legend(rt, entries);
    set_axes_colours(rt, lg.legend, colours::black, colours::white, colours::white);
    if (!lg.objects.empty())
        rt.set_color(lg.objects.front(), colours::white);
    title(rt, "Output Phase Noise of Synthesizer");
    xlabel(rt, "Frequency Offset (Hz)");
    ylabel(rt, "L(f) (dBc/Hz)");
    grid(rt, true);
}

void after_case(runtime& rt, handle axes1) {
    hold(rt, true);
    for (handle line : axes_lines(rt, axes1))
        set_line_width_if_needed(rt, line, 1.5);
}

matrix mask_table(const std::string& template_data) {
    std::string rows = template_data;
    // The lines "1e3 -80" and "1e6 -120" become [1e3 -80;1e6 -120], a 2 by 2 matrix.
    std::replace(rows.begin(), rows.end(), '\n', ';');
    eval_result r = evaluate_expression("[" + rows + "]");
    return r.ok ? r.value : matrix();
}

// Two columns are tested first, so a 2 by 2 table is never turned. A 2 by 3 table becomes 3 by 2;
// a 1 by 4 table becomes 4 by 1, which overlay_mask then refuses.
matrix mask_columns(const std::string& template_data) {
    matrix mask_data = mask_table(template_data);
    if (mask_data.cols == 2)
        return mask_data;
    // A mask typed as two rows is read as two columns.
    matrix t(mask_data.cols, mask_data.rows);
    for (std::size_t r = 0; r < mask_data.rows; ++r)
        for (std::size_t c = 0; c < mask_data.cols; ++c)
            t.at(c, r) = mask_data.at(r, c);
    return t;
}

bool overlay_mask(runtime& rt, const pll_handles& handles) {
    // True here means the run may go on, not that a mask was drawn: the mask text can stay in the
    // record while another plot kind is shown.
    if (handles.template_data.empty() || handles.pll_plot_type != "noise")
        return true;
    const matrix mask_data = mask_columns(handles.template_data);
    if (mask_data.cols != 2) {
        rt.errordlg("Error: mask data must have 2 columns", "mask data undefined");
        return false;
    }
    std::vector<double> x, y;
    for (std::size_t r = 0; r < mask_data.rows; ++r) {
        x.push_back(mask_data.at(r, 0));
        y.push_back(mask_data.at(r, 1));
    }
    std::vector<handle> mask = semilogx(rt, {{x, y, "-ro"}});
    set_line_width(rt, mask.front(), 3);
    return true;
}

void finish_axes(runtime& rt, handle h, pll_handles& handles,
                 const loop_engine::noise_sources& present) {
    hold(rt, false);
    zoom(rt, true);
    handles.axes1 = gca(rt);
    set_axes_colours(rt, handles.axes1, colours::black, colours::white, colours::white);
    rt.modify(handles.axes1, property::axes_style, [](graphics_object& o) { o.line_width = 1.5; });
    // A count of zero leaves the number from an earlier run in the record.
    if (int lines = loop_engine::num_noise_lines(present); lines != 0)
        handles.num_noise_lines = lines;
    store(rt, h, handles);
}

void finish_limits(runtime& rt, const pll_handles& handles, const apply_inputs& in) {
    // One undefined limit is enough to leave all four as the plotting chose them; first() is
    // called only once all are known to be defined.
    if (in.xmin_val.is_defined() && in.xmax_val.is_defined() && in.ymin_val.is_defined() &&
        in.ymax_val.is_defined())
        axis(rt,
             {in.xmin_val.first(), in.xmax_val.first(), in.ymin_val.first(), in.ymax_val.first()});
    grid(rt, true);
    rt.set_color(handles.fighandle, colours::black);
    plot_handles plot = plot_guihandles_of(rt, handles.fighandle);
    rt.store_guidata(plot.figure1, plot);
}

} // namespace loop_window
