#pragma once

// The builders both windows' layouts make their panels, controls and menus
// with, so that a control or a menu item is made the same way wherever it
// is (its callback, its tooltip, its place in the grid).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace loop_window {

// A window of the program's own beside the design window (the Parts window,
// the noise budget): titled, unnumbered, and out of gca's reach.
loop_runtime::handle add_tool_figure(loop_runtime::runtime& rt, const std::string& tag,
                                     const std::string& name,
                                     const std::array<double, 4>& position);

// The program's own window with this tag, if it is open; 0 otherwise.
loop_runtime::handle find_tool_figure(const loop_runtime::runtime& rt, const std::string& tag);

// The tool window with this tag, shown: made first (add_tool_figure, then
// build fills it) when it is not open.
loop_runtime::handle
open_tool_figure(loop_runtime::runtime& rt, const std::string& tag, const std::string& name,
                 const std::array<double, 4>& position,
                 const std::function<void(loop_runtime::runtime&, loop_runtime::handle)>& build);

// Axes that draw dark on white, as the tool windows' plots do: the plot sits
// in a light window, and a light picture prints as it looks.
struct light_axes {
    loop_runtime::grid_cell cell{};
    std::optional<std::array<double, 4>> area;
    std::vector<loop_runtime::rgb> colour_order; // empty: the figure's own
};
loop_runtime::handle add_light_axes(loop_runtime::runtime& rt, loop_runtime::handle figure,
                                    const std::string& tag, const light_axes& look = {});

// The object of a figure with this tag; 0 when it has none.
loop_runtime::handle tagged_object(const loop_runtime::runtime& rt, loop_runtime::handle figure,
                                   const std::string& tag);

// A titled panel in a cell of the figure's grid.
loop_runtime::handle add_panel(loop_runtime::runtime& rt, loop_runtime::handle figure,
                               const std::string& title, loop_runtime::grid_cell cell);

struct control_spec {
    loop_runtime::control_style style = loop_runtime::control_style::text;
    std::string tag;  // empty: a control nothing looks up
    std::string text; // its String
    loop_runtime::grid_cell cell;
    std::string callback; // empty: none (labels)
    std::string tooltip;
};
loop_runtime::handle add_control(loop_runtime::runtime& rt, loop_runtime::handle parent,
                                 const control_spec& c);

// The callback a control or menu of this tag runs by convention.
std::string callback_of(const std::string& tag);

// A menu in the menu bar (parent the figure) or an item under one. An item
// always runs its tag's callback; a header runs it when with_callback.
loop_runtime::handle add_menu_header(loop_runtime::runtime& rt, loop_runtime::handle figure,
                                     const std::string& tag, const std::string& label,
                                     bool with_callback);
loop_runtime::handle add_menu_item(loop_runtime::runtime& rt, loop_runtime::handle menu,
                                   const std::string& tag, const std::string& label,
                                   const std::string& accelerator = {});

} // namespace loop_window
