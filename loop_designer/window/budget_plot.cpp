/*
 * Draws a collected noise budget as curves in the budget window's axes and labels each with its
 * share of the noise. A refresh looks the window up by tag, takes the budget of the panel's last
 * Apply and passes it to the drawing, which does nothing without the tagged axes. Curves and
 * legend entries are built in parallel and must stay in the same order: sources, total, then the
 * mask if one is drawn. The drawing calls act on the current axes, so those are selected first and
 * the caller's figure is put back last.
 */
#include "window/budget_plot.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/plotting.h"
#include "window/control_builders.h"
#include "window/parts_budget_text.h"
#include "window/result_plots.h"

namespace loop_window {

namespace {

// A density in dBc/Hz; a source that is silent at f leaves a gap rather
// than a point at minus infinity.
std::vector<double> decibels(const std::vector<double>& density) {
    // Ten times the log because the values are power densities: 1e-12 becomes -120. The NaN keeps
    // the result as long as the frequency grid it is plotted against.
    std::vector<double> out;
    out.reserve(density.size());
    for (double d : density)
        out.push_back(d > 0.0 ? 10.0 * std::log10(d) : std::numeric_limits<double>::quiet_NaN());
    return out;
}

// The source's share over the band and the sweep as the table shows it;
// over the plot's grid when the band gave none.
std::string legend_entry(const budget_readouts& b, const parts::budget_source& s) {
    // Matched by name, so the legend shows the spread over every case rather than the nominal case
    // alone.
    for (const auto& [name, share] : b.shares)
        if (name == s.name)
            return s.name + " " + share_text(share);
    // A range holding a single value, so both paths format through share_text. This needs
    // b.nominal to be set.
    parts::value_range own;
    own.add(std::optional(b.nominal->share(s)));
    return s.name + " " + share_text(own);
}

// Expects the budget's axes to be current and already drawn. The entry is added only once the line
// exists, so a refused mask leaves no stray legend text.
void draw_mask(runtime& rt, const std::string& mask_text, std::vector<std::string>& entries) {
    if (mask_text.empty())
        return;
    const matrix m = mask_columns(mask_text);
    if (m.cols != 2 || m.rows == 0)
        return; // the design window's Apply says why
    std::vector<double> x, y;
    for (std::size_t r = 0; r < m.rows; ++r) {
        x.push_back(m.at(r, 0));
        y.push_back(m.at(r, 1));
    }
    // Without hold the mask's semilogx would replace the budget curves; it is released again so
    // that the next drawing starts afresh.
    hold(rt, true);
    set_line_width(rt, semilogx(rt, {{x, y, "-ro"}}).front(), budget_total_width);
    hold(rt, false);
    entries.emplace_back("mask");
}

} // namespace

handle find_budget_window(const runtime& rt) {
    return find_tool_figure(rt, budget_figure_tag);
}

handle open_budget_window(runtime& rt) {
    return open_tool_figure(
        rt, budget_figure_tag, "Noise Budget", {120, 80, 800, 560},
        [](runtime& rt, handle fig) { add_light_axes(rt, fig, budget_axes_tag); });
}

void draw_noise_budget(runtime& rt, handle figure, const budget_readouts& b,
                       const std::string& mask_text) {
    const handle ax = tagged_object(rt, figure, budget_axes_tag);
    if (ax == 0)
        return;
    // Remembered before axes() selects the budget's own, since later plot commands elsewhere rely
    // on the current figure.
    const handle current = rt.current_figure();
    axes(rt, ax);
    hold(rt, false);
    if (!b.nominal) {
        semilogx(rt, {});
        title(rt, b.error.empty() ? "No budget: Apply a noise plot with the parts given."
                                  : "No budget: " + b.error);
    } else {
        const parts::noise_budget& n = *b.nominal;
        std::vector<series> curves;
        std::vector<std::string> entries;
        for (const parts::budget_source& s : n.sources) {
            curves.push_back({n.f, decibels(s.density), ""});
            entries.push_back(legend_entry(b, s));
        }
        // The total goes in last because lines.back() below picks it out for the heavier width.
        curves.push_back({n.f, decibels(n.total), "-k"});
        entries.emplace_back("total");
        const std::vector<handle> lines = semilogx(rt, curves);
        for (handle l : lines)
            set_line_width(rt, l, budget_line_width);
        set_line_width(rt, lines.back(), budget_total_width);
        draw_mask(rt, mask_text, entries);
        legend(rt, entries);
        char jitter[48];
        std::snprintf(jitter, sizeof jitter, "%.4g fs", n.jitter_fs);
        title(rt, std::string("Noise Budget of the Built Loop: jitter ") + jitter);
    }
    set_x_scale(rt, ax, "log");
    xlabel(rt, "Frequency Offset (Hz)");
    ylabel(rt, "L(f) (dBc/Hz)");
    grid(rt, true);
    zoom(rt, true);
    // Zero means there was no current figure to go back to.
    if (current != 0 && rt.is_valid(current))
        rt.set_current_figure(current);
}

void refresh_budget_window(runtime& rt, const parts_panel& panel, const std::string& mask_text) {
    const handle fig = find_budget_window(rt);
    if (fig == 0)
        return;
    const auto& last = panel.last_apply();
    // Before the first Apply there is no result, so an empty budget is drawn and the title asks
    // for one.
    draw_noise_budget(rt, fig, last ? last->budget : budget_readouts{}, mask_text);
}

} // namespace loop_window
