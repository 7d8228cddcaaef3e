/*
 * Dresses the plot for a printed picture and puts its screen look back afterwards. print_styled
 * runs the whole sequence: save and recolour the items, restyle noise lines for black and white,
 * draw the noise legend, take the picture, restore. The saved look travels in a styled_plot, whose
 * lists share one index per plot item. The legend's labels depend on which noise sources the
 * design's input texts yield.
 */
#include "files/print_styling.h"

#include <cmath>

#include "runtime/plotting.h"
#include "window/entry_parser.h"
#include "window/pll_gui.h"

namespace loop_files {

using namespace loop_window;

namespace {

// The print colour of item i (counted from 1) for a plot kind, or nothing
// where the colour stays as it is.
std::optional<rgb> print_colour(const std::string& kind, double noise_lines, std::size_t i) {
    using namespace print_colours;
    // Odd items become green and even ones blue, so item 1 is green and item 2 blue.
    if (kind == "pole_zero")
        return i % 2 == 0 ? blue : green;
    if (kind == "transfer" || kind == "step")
        return blue;
    if (kind != "noise")
        return std::nullopt;
    if (noise_lines == 1)
        return blue;
    if (noise_lines == 2)
        return i % 2 == 0 ? blue : green;
    if (noise_lines == 3) {
        // The remainder picks the colour, so the last item comes first in the array: items 1, 2
        // and 3 become green, red and blue.
        const rgb by_rest[] = {blue, green, red};
        return by_rest[i % 3];
    }
    if (noise_lines == 4) {
        const rgb by_rest[] = {blue, green, red, teal};
        return by_rest[i % 4];
    }
    return std::nullopt;
}

// The black-and-white style of item j (counted from 1), or nothing for a
// solid line.
const char* black_and_white_style(double noise_lines, std::size_t j) {
    if (noise_lines == 2)
        return j % 2 == 0 ? "--" : nullptr;
    if (noise_lines == 3) {
        // Indexed by remainder as well: item 1 stays solid, item 2 is dashed and item 3, with
        // remainder 0, is dotted.
        const char* by_rest[] = {":", nullptr, "--"};
        return by_rest[j % 3];
    }
    if (noise_lines == 4) {
        // Items 1 to 4 come out solid, dashed, dotted and dash-dotted.
        const char* by_rest[] = {"-.", nullptr, "--", ":"};
        return by_rest[j % 4];
    }
    return nullptr;
}

} // namespace

// Guards the use of the axes' children: without a valid figure and axes it throws before any
// colour has been touched.
void require_plot_window(const runtime& rt, const pll_handles& handles) {
    if (!rt.is_valid(handles.fighandle) || !rt.is_valid(handles.axes1))
        throw runtime_error("There is no plot window: press Apply to draw the plot first");
}

noise_presence noise_sources_present(runtime& rt, const pll_handles& handles) {
    // The three parses run in this order because each is handed the err of the one before.
    string2array_result detector = string2array(rt, handles.ch_pump_value, "Detector", 0);
    string2array_result vco = string2array(rt, handles.vco_value, "VCO", detector.err);
    string2array_result sd = string2array(rt, handles.sd_value, "SD noise function", vco.err);
    noise_presence p;
    // The detector is judged by its first value alone.
    p.detector = !detector.out.empty() && !std::isnan(detector.out.data.front());
    p.vco = !contains_nan(vco.out);
    p.sd = !contains_nan(sd.out);
    // The standard noise transfer function of a selected order counts too.
    if (!p.sd && sd.err == 0 && retrieve_sd_order(rt, handles) != 0)
        p.sd = true;
    return p;
}

// Looks the three flags up as an exact combination. Seven of the eight are listed; with no source
// present the answer is empty, which make_noise_legend takes as no legend. Two or more sources add
// a total.
std::vector<std::string> noise_legend_labels(const noise_presence& p) {
    struct row {
        bool sd, vco, detector;
        std::vector<std::string> labels;
    };
    static const row table[] = {
        {true, false, false, {"S-D Noise"}},
        {false, true, false, {"VCO Noise"}},
        {false, false, true, {"Detector Noise"}},
        {true, true, false, {"S-D Noise", "VCO Noise", "Total Noise"}},
        {false, true, true, {"Detector Noise", "VCO Noise", "Total Noise"}},
        {true, false, true, {"S-D Noise", "Detector Noise", "Total Noise"}},
        {true, true, true, {"S-D Noise", "Detector Noise", "VCO Noise", "Total Noise"}},
    };
    // All three flags must match, so the order of the rows does not matter.
    for (const row& r : table)
        if (r.sd == p.sd && r.vco == p.vco && r.detector == p.detector)
            return r.labels;
    return {};
}

void make_noise_legend(runtime& rt, const pll_handles& handles, const noise_presence& present) {
    std::vector<std::string> labels = noise_legend_labels(present);
    if (labels.empty())
        return;
    // The legend belongs to the plot axes, whichever window is current.
    axes(rt, handles.axes1);
    legend_result l = legend(rt, labels);
    set_axes_colours(rt, l.legend, colours::black, colours::white, colours::white);
    if (!l.objects.empty())
        set_line_color(rt, l.objects.front(), colours::white);
}

// Records each item's colour and line style before recolouring it, because restore_styling has no
// other source for them. Items without a print colour are recorded too, which keeps the lists
// equally long.
styled_plot apply_print_styling(runtime& rt, const pll_handles& handles) {
    require_plot_window(rt, handles);
    styled_plot plot;
    plot.items = rt.get(handles.axes1).children;
    for (std::size_t i = 1; i <= plot.items.size(); ++i) {
        handle item = plot.items[i - 1];
        plot.colours.push_back(rt.get(item).color);
        plot.line_styles.push_back(rt.get(item).line_style);
        if (auto c = print_colour(handles.pll_plot_type, handles.num_noise_lines, i))
            set_line_color(rt, item, *c);
    }
    return plot;
}

// Runs after apply_print_styling and overrides its colours. It takes the items from the saved plot
// and leaves the saved values alone, so the screen look can still be restored.
void apply_black_and_white_styles(runtime& rt, const pll_handles& handles,
                                  const styled_plot& plot) {
    for (std::size_t j = 1; j <= plot.items.size(); ++j) {
        handle item = plot.items[j - 1];
        set_line_color(rt, item, colours::white);
        if (const char* style = black_and_white_style(handles.num_noise_lines, j))
            set_line_style(rt, item, style);
    }
}

void restore_styling(runtime& rt, const styled_plot& plot, bool line_styles) {
    for (std::size_t i = 0; i < plot.items.size(); ++i) {
        // An item deleted since it was saved is skipped; the index still fits the others.
        if (!rt.is_valid(plot.items[i]))
            continue;
        set_line_color(rt, plot.items[i], plot.colours[i]);
        if (line_styles)
            set_line_style(rt, plot.items[i], plot.line_styles[i]);
    }
}

// The caller's picture function runs between styling and restoring. Black and white changes only
// noise plots; other kinds keep their print colours.
void print_styled(runtime& rt, const pll_handles& handles, bool black_and_white,
                  bool restore_line_styles, const std::function<void()>& picture) {
    styled_plot plot = apply_print_styling(rt, handles);
    const bool noise = handles.pll_plot_type == "noise";
    noise_presence present;
    // Restores the lines first and then makes the legend anew, so that it is drawn beside lines in
    // their screen look. It reads present when it runs, not when it is defined.
    auto put_back = [&] {
        restore_styling(rt, plot, restore_line_styles);
        if (noise)
            make_noise_legend(rt, handles, present);
    };
    try {
        if (black_and_white && noise)
            apply_black_and_white_styles(rt, handles, plot);
        if (noise) {
            present = noise_sources_present(rt, handles);
            make_noise_legend(rt, handles, present);
        }
        picture();
    } catch (...) {
        // The plot is put back before the exception travels on, so a caller that reports the
        // failure in a dialog does so over the restored window.
        put_back();
        throw;
    }
    put_back();
}

} // namespace loop_files
