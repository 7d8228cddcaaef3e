#pragma once

// What a plot looked like at one moment: the plot axes' items (newest first)
// with their colours and line styles, and its legend. Tests take one when a
// print is made, through a printer that records instead of drawing.
#include <optional>
#include <string>
#include <vector>

#include "runtime/headless_services.h"
#include "window/pll_handles.h"

namespace files_test {

using namespace loop_window;

struct legend_state {
    std::vector<std::string> labels;
    rgb colour, x_colour, y_colour, first_entry_colour;
    bool operator==(const legend_state&) const = default;
};

struct plot_snapshot {
    std::string device, path;
    std::vector<rgb> colours;
    std::vector<std::string> styles;
    std::optional<legend_state> legend;
};

inline std::optional<legend_state> legend_of(const runtime& rt, handle figure) {
    for (handle k : rt.get(figure).children) {
        const graphics_object& l = rt.get(k);
        if (l.type != object_type::legend)
            continue;
        legend_state s{l.legend_entries, l.color, l.x_color, l.y_color, {}};
        // The entry objects were made in order; children list the newest first.
        for (auto it = l.children.rbegin(); it != l.children.rend(); ++it) {
            s.first_entry_colour = rt.get(*it).color;
            break;
        }
        return s;
    }
    return std::nullopt;
}

inline plot_snapshot snapshot(const runtime& rt, const pll_handles& hs) {
    plot_snapshot s;
    for (handle item : rt.get(hs.axes1).children) {
        s.colours.push_back(rt.get(item).color);
        s.styles.push_back(rt.get(item).line_style);
    }
    s.legend = legend_of(rt, hs.fighandle);
    return s;
}

} // namespace files_test
