/*
 * Turns plotting commands into changes on the object tree held by the runtime. Most commands act
 * on the current axes, which gca finds or creates, while the setters and zoom_to take an explicit
 * handle. A plot call clears the axes unless hold is on, then adds one line object per curve with
 * its colour, marker and line style settled. Child lists run newest first, and both gca and
 * axes_lines depend on that. A legend is a child of the figure and points back to its axes, so it
 * has to be found and removed separately.
 */
#include "runtime/plotting.h"

#include <algorithm>

namespace loop_runtime {

namespace {

// Picks the axes children that a new plot clears away: curves and also texts placed in the axes.
bool is_line_like(object_type t) {
    return t == object_type::line || t == object_type::text;
}

// The legend of an axes lives in the figure, beside the axes it labels, so
// that the axes' children are only its curves.
void remove_legend_of(runtime& rt, handle ax) {
    // A copy, because remove edits the figure's child list while the loop runs.
    std::vector<handle> kids = rt.get(rt.figure_of(ax)).children;
    for (handle k : kids)
        if (rt.is_valid(k) && rt.get(k).type == object_type::legend && rt.get(k).plot_axes == ax)
            rt.remove(k);
}

graphics_object defaults_of(object_type t) {
    graphics_object o;
    o.type = t;
    return o;
}

// What a plot call does to the axes when hold is off: the earlier curves
// and legend go, and the axes return to their plain state; the colours of
// the axes stay, the colour order comes from the figure's default.
void replace_plot(runtime& rt, handle ax) {
    std::vector<handle> kids = rt.get(ax).children;
    for (handle k : kids)
        if (rt.is_valid(k) && is_line_like(rt.get(k).type))
            rt.remove(k);
    remove_legend_of(rt, ax);
    const std::vector<rgb>& fig_order = rt.get(rt.figure_of(ax)).default_axes_color_order;
    // Hold, zoom mode and the axes colours are not touched here. Scales come from a freshly built
    // object, so they follow whatever defaults graphics_object declares.
    rt.modify(ax, property::axes_style, [&](graphics_object& o) {
        graphics_object plain = defaults_of(object_type::axes);
        o.x_scale = plain.x_scale;
        o.y_scale = plain.y_scale;
        o.title.clear();
        o.x_label.clear();
        o.y_label.clear();
        o.limits.reset();
        o.zoom_limits.reset();
        o.grid = false;
        // An empty figure default means none was set, and the axes then keep their own order.
        if (!fig_order.empty())
            o.color_order = fig_order;
    });
}

std::vector<handle> draw(runtime& rt, const std::vector<series>& curves, bool log_x) {
    handle ax = gca(rt);
    if (!rt.get(ax).hold)
        replace_plot(rt, ax);
    // Read after replace_plot, which may just have swapped in the figure's colour order.
    std::vector<rgb> order = rt.get(ax).color_order;
    // One blue entry as a fallback also keeps the modulo below from dividing by zero.
    if (order.empty())
        order = {{0, 0, 1}};
    std::vector<handle> lines;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const series& c = curves[i];
        // The length check and the style parse both come before create, so a refused curve leaves
        // no half-filled line object behind.
        if (c.x.size() != c.y.size())
            throw runtime_error("Vectors must be the same lengths.");
        line_style_spec style = parse_line_style(c.style);
        handle l = rt.create(object_type::line, ax);
        rt.modify(l, property::line_data, [&](graphics_object& o) {
            o.x_data = c.x;
            o.y_data = c.y;
            // The index counts curves, not colours used: for the styles "", "r", "" the lines get
            // order[0], red and order[2]. With more curves than colours the order starts again.
            o.color = style.has_colour ? style.colour : order[i % order.size()];
            o.marker = style.marker.empty() ? "none" : style.marker;
            // A marker alone suppresses the line: "o" gives marker o and line "none", "--o" gives
            // both, and an empty style gives a solid line without markers.
            o.line_style = !style.line_style.empty() ? style.line_style
                           : style.marker.empty()    ? "-"
                                                     : "none";
        });
        lines.push_back(l);
    }
    // The scale is only ever set to log here. A linear plot added under hold therefore keeps a log
    // axis, while without hold replace_plot has already reset it.
    if (log_x)
        set_x_scale(rt, ax, "log");
    return lines;
}

template <class F> void on_current_axes(runtime& rt, F f) {
    handle ax = gca(rt);
    rt.modify(ax, property::axes_style, f);
}

} // namespace

// Reads the text left to right and takes one piece per pass, so "r--o" yields red, "--" and marker
// o. When a kind of piece occurs twice the later one wins. An empty text is valid and leaves each
// field unset.
line_style_spec parse_line_style(const std::string& style) {
    line_style_spec s;
    // The letters and the colour values below are matched by position: c is at index 3 and gives
    // {0, 1, 1}. A new letter needs its value at the same place.
    const std::string colours = "rgbcmykw";
    const rgb values[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1},
                          {1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}};
    for (std::size_t i = 0; i < style.size();) {
        char c = style[i];
        // The two-character styles are tried first; otherwise "--" would be read as two single
        // dashes and "-." as a solid line with a point marker.
        if (c == '-' && i + 1 < style.size() && (style[i + 1] == '-' || style[i + 1] == '.')) {
            s.line_style = style.substr(i, 2);
            i += 2;
        } else if (c == '-' || c == ':') {
            s.line_style = std::string(1, c);
            ++i;
        } else if (std::string("ox+*.sd").find(c) != std::string::npos) {
            s.marker = std::string(1, c);
            ++i;
        } else if (std::size_t k = colours.find(c); k != std::string::npos) {
            s.has_colour = true;
            s.colour = values[k];
            ++i;
        } else {
            // Blanks end up here too, so "r o" is refused.
            throw runtime_error("Invalid line style: " + style);
        }
    }
    return s;
}

handle gca(runtime& rt) {
    handle fig = rt.current_figure();
    // Handle 0 is the root and here means that no figure is open.
    if (fig == 0) {
        fig = rt.create(object_type::figure, 0);
        rt.set_current_figure(fig);
    }
    // The remembered axes may have been deleted since, so the handle is checked before it is used.
    handle ax = rt.get(fig).current_axes;
    if (ax != 0 && rt.is_valid(ax))
        return ax;
    ax = 0;
    // The newest axes of the figure, or a new one.
    for (handle c : rt.get(fig).children)
        if (rt.get(c).type == object_type::axes) {
            ax = c;
            // The first axes met is the newest, since create puts new children at the front.
            break;
        }
    if (ax == 0) {
        ax = rt.create(object_type::axes, fig);
        const std::vector<rgb>& order = rt.get(fig).default_axes_color_order;
        if (!order.empty())
            rt.modify(ax, property::axes_style, [&](graphics_object& o) { o.color_order = order; });
    }
    // Remembering the choice keeps later commands on the same axes even if newer ones are added to
    // the figure.
    rt.modify(fig, property::children, [&](graphics_object& o) { o.current_axes = ax; });
    return ax;
}

void axes(runtime& rt, handle ax) {
    if (rt.get(ax).type != object_type::axes)
        throw runtime_error("axes: handle " + std::to_string(ax) + " is not an axes");
    handle fig = rt.figure_of(ax);
    // Both levels must change: gca first asks for the current figure and then for that figure's
    // current axes.
    rt.set_current_figure(fig);
    rt.modify(fig, property::children, [&](graphics_object& o) { o.current_axes = ax; });
}

std::vector<handle> plot(runtime& rt, const std::vector<series>& curves) {
    return draw(rt, curves, false);
}

std::vector<handle> semilogx(runtime& rt, const std::vector<series>& curves) {
    return draw(rt, curves, true);
}

void hold(runtime& rt, bool on) {
    on_current_axes(rt, [&](graphics_object& o) { o.hold = on; });
}
void grid(runtime& rt, bool on) {
    on_current_axes(rt, [&](graphics_object& o) { o.grid = on; });
}
void zoom(runtime& rt, bool on) {
    on_current_axes(rt, [&](graphics_object& o) { o.zoom = on; });
}
void axis(runtime& rt, const std::array<double, 4>& limits) {
    // Written as a negated less-than so that NaN is refused along with equal or reversed limits.
    if (!(limits[0] < limits[1]) || !(limits[2] < limits[3]))
        throw runtime_error("Vector must have 4 elements, increasing in pairs (axis limits)");
    on_current_axes(rt, [&](graphics_object& o) {
        o.limits = limits;
        // Limits set by the program end the user's zoom, which would otherwise still be in effect
        // over them.
        o.zoom_limits.reset();
    });
}
void zoom_to(runtime& rt, handle ax, const std::array<double, 4>& limits) {
    if (!(limits[0] < limits[1]) || !(limits[2] < limits[3]))
        throw runtime_error("zoom: the limits must increase in pairs");
    rt.modify(ax, property::axes_style, [&](graphics_object& o) { o.zoom_limits = limits; });
}
void zoom_reset(runtime& rt, handle ax) {
    rt.modify(ax, property::axes_style, [](graphics_object& o) { o.zoom_limits.reset(); });
}
void title(runtime& rt, const std::string& text) {
    on_current_axes(rt, [&](graphics_object& o) { o.title = text; });
}
void xlabel(runtime& rt, const std::string& text) {
    on_current_axes(rt, [&](graphics_object& o) { o.x_label = text; });
}
void ylabel(runtime& rt, const std::string& text) {
    on_current_axes(rt, [&](graphics_object& o) { o.y_label = text; });
}

std::vector<handle> axes_lines(const runtime& rt, handle ax) {
    std::vector<handle> out;
    const std::vector<handle>& kids = rt.get(ax).children;
    // Walked backwards because children are stored newest first; callers match the result to
    // labels in drawing order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (rt.get(*it).type == object_type::line)
            out.push_back(*it);
    return out;
}

legend_result legend(runtime& rt, const std::vector<std::string>& labels) {
    handle ax = gca(rt);
    // The old legend goes before the new one is made, as both would point to the same axes.
    remove_legend_of(rt, ax);
    std::vector<handle> lines = axes_lines(rt, ax);
    legend_result r;
    r.legend = rt.create(object_type::legend, rt.figure_of(ax));
    rt.modify(r.legend, property::axes_style, [&](graphics_object& o) {
        o.plot_axes = ax;
        o.legend_entries = labels;
        o.color = colours::white;
        o.x_color = colours::black;
        o.y_color = colours::black;
    });
    for (const std::string& label : labels) {
        handle t = rt.create(object_type::text, r.legend);
        rt.modify(t, property::string, [&](graphics_object& o) {
            o.string = label;
            o.color = colours::black;
        });
        r.objects.push_back(t);
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        handle sample = rt.create(object_type::line, r.legend);
        // Labels are paired with lines by position, oldest first. With three labels and two lines
        // the third sample keeps the default look; lines beyond the labels get no entry.
        if (i < lines.size()) {
            const graphics_object& src = rt.get(lines[i]);
            rgb c = src.color;
            std::string style = src.line_style, marker = src.marker;
            rt.modify(sample, property::line_data, [&](graphics_object& o) {
                o.color = c;
                o.line_style = style;
                o.marker = marker;
            });
        }
        r.objects.push_back(sample);
    }
    return r;
}

void set_line_color(runtime& rt, handle h, rgb c) {
    rt.modify(h, property::line_data, [&](graphics_object& o) { o.color = c; });
}
void set_line_style(runtime& rt, handle h, const std::string& style) {
    rt.modify(h, property::line_data, [&](graphics_object& o) { o.line_style = style; });
}
void set_line_width(runtime& rt, handle h, double w) {
    rt.modify(h, property::line_data, [&](graphics_object& o) { o.line_width = w; });
}
void set_axes_colours(runtime& rt, handle ax, rgb background, rgb x, rgb y) {
    rt.modify(ax, property::axes_style, [&](graphics_object& o) {
        // On an axes the color field holds the background, whereas on a line it is the colour of
        // the curve.
        o.color = background;
        o.x_color = x;
        o.y_color = y;
    });
}
void set_x_scale(runtime& rt, handle ax, const std::string& scale) {
    rt.modify(ax, property::axes_style, [&](graphics_object& o) { o.x_scale = scale; });
}

} // namespace loop_runtime
