/*
 * Creates the figures, axes, panels, controls and menus of the windows as runtime objects, and
 * finds them again by tag. Each builder creates an object under its parent, fills its fields in
 * one modify call and returns the handle. Opening a tool window looks for its tag first and builds
 * only when nothing is found, so a tag has to be unique among the figures. Lookups return 0 for no
 * match.
 */
#include "window/control_builders.h"

namespace loop_window {

using namespace loop_runtime;

handle add_tool_figure(runtime& rt, const std::string& tag, const std::string& name,
                       const std::array<double, 4>& position) {
    handle fig = rt.create(object_type::figure, 0, tag);
    rt.modify(fig, property::name, [&](graphics_object& o) {
        o.name = name;
        o.number_title = "off";
        o.integer_handle = "off";
        // With its handle hidden, the figure is meant to be reached through find_tool_figure and
        // its tag.
        o.handle_visibility = "off";
        o.position = position;
    });
    return fig;
}

// The first match in the runtime's order wins, so a duplicate tag would hide the later figure.
handle find_tool_figure(const runtime& rt, const std::string& tag) {
    for (handle f : rt.figures())
        if (rt.get(f).tag == tag)
            return f;
    return 0;
}

handle open_tool_figure(runtime& rt, const std::string& tag, const std::string& name,
                        const std::array<double, 4>& position,
                        const std::function<void(runtime&, handle)>& build) {
    handle fig = find_tool_figure(rt, tag);
    // build runs only for a new figure; a window that is already open keeps its contents, name and
    // position.
    if (fig == 0) {
        fig = add_tool_figure(rt, tag, name, position);
        build(rt, fig);
    }
    // Done for both paths, so an existing window that was hidden is shown again, and a new one
    // appears after it has been filled.
    rt.set_visible(fig, "on");
    return fig;
}

handle add_light_axes(runtime& rt, handle figure, const std::string& tag, const light_axes& look) {
    handle ax = rt.create(object_type::axes, figure, tag);
    rt.modify(ax, property::axes_style, [&](graphics_object& o) {
        o.cell = look.cell;
        o.area = look.area;
        o.color = colours::white;
        o.x_color = colours::black;
        o.y_color = colours::black;
        // An empty list leaves the order the axes were created with.
        if (!look.colour_order.empty())
            o.color_order = look.colour_order;
    });
    return ax;
}

// Searches one figure's objects, so the same tag may be used in different figures.
handle tagged_object(const runtime& rt, handle figure, const std::string& tag) {
    for (handle h : rt.tagged_objects(figure))
        if (rt.get(h).tag == tag)
            return h;
    return 0;
}

handle add_panel(runtime& rt, handle figure, const std::string& title, grid_cell cell) {
    handle p = rt.create(object_type::panel, figure);
    rt.modify(p, property::string, [&](graphics_object& o) {
        o.string = title;
        o.cell = cell;
    });
    return p;
}

// The tag is given at creation, and the callback is stored as a name, not as a function; an empty
// one means that none runs.
handle add_control(runtime& rt, handle parent, const control_spec& c) {
    handle h = rt.create(object_type::control, parent, c.tag);
    rt.modify(h, property::string, [&](graphics_object& o) {
        o.style = c.style;
        o.string = c.text;
        o.cell = c.cell;
        o.callback = c.callback;
        o.tooltip = c.tooltip;
    });
    return h;
}

// The tag "fo_value" gives "fo_value_Callback", the form under which the entry callbacks are
// defined. Changing the suffix here alone would break that link.
std::string callback_of(const std::string& tag) {
    return tag + "_Callback";
}

namespace {

// Headers and items differ only in parent, accelerator and callback, so both go through here.
handle add_menu(runtime& rt, handle parent, const std::string& tag, const std::string& label,
                const std::string& accelerator, const std::string& callback) {
    handle h = rt.create(object_type::menu, parent, tag);
    rt.modify(h, property::label, [&](graphics_object& o) {
        o.label = label;
        o.accelerator = accelerator;
        o.callback = callback;
    });
    return h;
}

} // namespace

handle add_menu_header(runtime& rt, handle figure, const std::string& tag, const std::string& label,
                       bool with_callback) {
    // A header without a callback gets an empty name, not the conventional one, so no definition
    // is needed for it.
    return add_menu(rt, figure, tag, label, {}, with_callback ? callback_of(tag) : std::string());
}

handle add_menu_item(runtime& rt, handle menu, const std::string& tag, const std::string& label,
                     const std::string& accelerator) {
    return add_menu(rt, menu, tag, label, accelerator, callback_of(tag));
}

} // namespace loop_window
