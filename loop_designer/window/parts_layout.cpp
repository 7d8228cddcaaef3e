// The Parts window's figure: the inputs, the parts table, the loop before
// and after rounding, the sweep's read-outs, the refusal line and the Bode
// plot; and the panel's texts written into it.
#include "window/control_builders.h"
#include "window/parts_bode.h"
#include "window/parts_budget_text.h"
#include "window/parts_input_table.h"
#include "window/parts_window.h"

namespace loop_window {

namespace {

// The window's own record: the design window whose inputs it edits.
struct parts_window_record {
    // 0 means no design window; the callbacks stop when they get it.
    handle design_figure = 0;
};

const rgb greyed_text{0.55, 0.55, 0.55};
// Ten rows to a column puts the table's 28 inputs in columns of 10, 10 and 8.
constexpr int input_rows_per_column = 10;

handle control(runtime& rt, handle parent, control_style style, const std::string& tag,
               const std::string& text, grid_cell cell, const std::string& callback = {},
               const std::string& tooltip = {}) {
    return add_control(rt, parent, {style, tag, text, cell, callback, tooltip});
}

// The window's menus: the Bode plot to a file, the parts list out.
void parts_menus(runtime& rt, handle fig) {
    handle file = add_menu_header(rt, fig, "parts_file_menu", "&File", false);
    add_menu_item(rt, file, "parts_print", "&Print...", "Ctrl+P");
    add_menu_item(rt, file, "parts_export_plot", "&Export Plot...", "Ctrl+E");
    add_menu_item(rt, file, "export_parts", "Export P&arts...", "Ctrl+Shift+E");
    add_menu_item(rt, file, "export_netlist", "Export &Netlist...", "Ctrl+Shift+N");
    add_menu_item(rt, file, "export_budget", "Export &Budget...", "Ctrl+Shift+B");
    handle edit = add_menu_header(rt, fig, "parts_edit_menu", "&Edit", false);
    add_menu_item(rt, edit, "copy_parts", "Copy &Parts", "Ctrl+Shift+C");
    handle view = add_menu_header(rt, fig, "parts_view_menu", "&View", false);
    add_menu_item(rt, view, "noise_budget", "Noise &Budget", "");
    add_menu_item(rt, view, "lock_plot", "&Lock", "Ctrl+L");
}

// Building and filling the table both take their tags from here, row and column counted from 0
// without the headings: the first part's exact value is "parts_cell_0_1".
std::string cell_tag(int row, int col) {
    return "parts_cell_" + std::to_string(row) + "_" + std::to_string(col);
}

// The line break goes in front of each line but the first, so none trails. An empty list gives
// "-", the same text the groups are built with.
std::string joined(const std::vector<labelled_text>& lines) {
    std::string out;
    for (const labelled_text& l : lines)
        out += (out.empty() ? "" : "\n") + l.label + ": " + l.text;
    return out.empty() ? "-" : out;
}

} // namespace

// The prefix has to match input_prefix in the callbacks, which cut it off the tag to get the
// input's name back: "parts_icp" gives "icp".
std::string parts_input_tag(const std::string& setting) {
    return "parts_" + setting;
}

handle find_parts_window(const runtime& rt) {
    return find_tool_figure(rt, parts_figure_tag);
}

handle design_figure_of_parts(const runtime& rt, handle h) {
    // The pointer form of any_cast gives nullptr when the data is of another type, where the
    // reference form would throw.
    const auto* record = std::any_cast<parts_window_record>(&rt.guidata_any(h));
    return record ? record->design_figure : 0;
}

// Creates a new figure on each call, so callers look for an existing one with find_parts_window
// first. The fields start empty; show_parts_panel fills them.
handle build_parts_window(runtime& rt, handle design_figure) {
    handle fig = add_tool_figure(rt, parts_figure_tag, "Parts", {60, 40, 1100, 980});
    parts_menus(rt, fig);
    handle inputs = add_panel(rt, fig, "Inputs", {0, 0, 1, 1});
    // The inputs stand in columns of a few rows each, so that however many
    // there are the panel stays short and the Bode plot keeps its height.
    int index = 0;
    for (const parts_input& f : parts_input_table()) {
        // Each block of ten takes two grid columns, label and field. Input 9 lands in row 9,
        // column 0, and input 10 in row 0, column 2, with its field in column 3.
        const int row = index % input_rows_per_column;
        const int col = 2 * (index / input_rows_per_column);
        control(rt, inputs, control_style::text, {}, std::string(f.label), {row, col, 1, 1});
        control(rt, inputs, control_style::edit, parts_input_tag(std::string(f.name)), "",
                {row, col + 1, 1, 1}, "parts_input_Callback", std::string(f.tooltip));
        ++index;
    }
    // After the loop index is the number of inputs, so the button takes the next free field cell:
    // with 28 inputs, row 8, column 5.
    control(rt, inputs, control_style::pushbutton, "vco_table_browse", "VCO Table File...",
            {index % input_rows_per_column, 2 * (index / input_rows_per_column) + 1, 1, 1},
            "vco_table_browse_Callback");
    handle table = add_panel(rt, fig, "Parts", {0, 1, 1, 1});
    const char* headings[] = {"Reference", "Exact", "Rounded", "Series"};
    for (int c = 0; c < 4; ++c)
        control(rt, table, control_style::text, {}, headings[c], {0, c, 1, 1});
    // All rows are made now and stay; later updates only rewrite their texts. Row 0 holds the
    // headings, hence r + 1.
    for (int r = 0; r < parts_table_rows; ++r)
        for (int c = 0; c < 4; ++c)
            control(rt, table, control_style::text, cell_tag(r, c), "", {r + 1, c, 1, 1});
    control(rt, table, control_style::pushbutton, "copy_parts_button", "Copy Parts",
            {parts_table_rows + 1, 0, 1, 2}, "copy_parts_Callback");
    control(rt, table, control_style::pushbutton, "export_parts_button", "Export Parts...",
            {parts_table_rows + 1, 2, 1, 2}, "export_parts_Callback");
    handle loop = add_panel(rt, fig, "Loop", {0, 2, 1, 1});
    const char* groups[][2] = {{"parts_loop", "Design \u2192 rounded parts"},
                               {"parts_rounding", "Before \u2192 after rounding"},
                               {"parts_sensitivities", "Sensitivities (d ln x)"},
                               {"parts_sweep", "Over the sweep (min \u2026 max)"},
                               {"parts_spurs", "Leakage spurs at k f_ref"}};
    // Heading and text alternate: group 4 takes rows 8 and 9, and the optimise button follows in
    // row 10. A sixth group would need that button moved down.
    for (int g = 0; g < 5; ++g) {
        control(rt, loop, control_style::text, {}, groups[g][1], {2 * g, 0, 1, 1});
        control(rt, loop, control_style::text, groups[g][0], "-", {2 * g + 1, 0, 1, 1});
    }
    control(rt, loop, control_style::pushbutton, "optimise", "Optimise fo...", {10, 0, 1, 1},
            "optimise_Callback", "Searches the fo of least jitter for the design as it stands");
    // Spans the four panels above it, with the plot in the row below.
    control(rt, fig, control_style::text, parts_status_tag, "", {1, 0, 1, 4});
    build_bode_axes(rt, fig, {2, 0, 1, 4});
    handle budget = add_panel(rt, fig, "Noise budget (min \u2026 max)", {0, 3, 1, 1});
    control(rt, budget, control_style::text, parts_budget_text_tag, "-", {0, 0, 1, 1});
    // design_figure_of_parts reads this record back, and with it the callbacks find the design
    // whose inputs they edit.
    rt.store_guidata(fig, parts_window_record{design_figure});
    return fig;
}

// Only writes out what the panel holds, so the caller brings the panel up to date first, as the
// callbacks do with recompute.
void show_parts_panel(runtime& rt, handle fig, const parts_panel& panel,
                      const parts_settings& settings, int type) {
    for (const parts_input& f : parts_input_table()) {
        handle h = tagged_object(rt, fig, parts_input_tag(std::string(f.name)));
        // An input without a stored setting shows an empty field, not the table's default text.
        const std::string* text = parts_setting(settings, f.name);
        rt.set_string(h, text ? *text : std::string());
        // An input the design's type does not use (the other detector's
        // gain) is off.
        rt.set_enable(h, used_by_type(f, type) ? "on" : "off");
    }
    // Grey marks results that are out of step with the inputs; it colours the parts table and the
    // text groups, while the plot gets the flag itself.
    const rgb ink = panel.greyed() ? greyed_text : colours::black;
    std::vector<parts_row> rows = panel.rows();
    for (int r = 0; r < parts_table_rows; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        // Rows past the end of the list are written as empty texts. Otherwise a design with 7
        // parts shown after one with 9 would keep the last two of the old list.
        const std::string texts[] = {
            i < rows.size() ? rows[i].reference : "", i < rows.size() ? rows[i].exact : "",
            i < rows.size() ? rows[i].rounded : "", i < rows.size() ? rows[i].series : ""};
        for (int c = 0; c < 4; ++c) {
            handle h = tagged_object(rt, fig, cell_tag(r, c));
            rt.set_string(h, texts[c]);
            rt.set_foreground_color(h, ink);
        }
    }
    // The tags must match those in build_parts_window, which made the texts filled here.
    const std::pair<const char*, std::string> groups[] = {
        {"parts_loop", joined(panel.loop_texts())},
        {"parts_rounding", joined(panel.rounding_texts())},
        {"parts_sensitivities", joined(panel.sensitivity_texts())},
        {"parts_sweep", joined(panel.sweep_texts())},
        {"parts_spurs", joined(panel.spur_texts())}};
    for (const auto& [tag, text] : groups) {
        handle h = tagged_object(rt, fig, tag);
        rt.set_string(h, text);
        rt.set_foreground_color(h, ink);
    }
    rt.set_string(tagged_object(rt, fig, parts_status_tag), panel.refusal());
    draw_parts_bode(rt, fig, panel, panel.greyed());
    // Until the first Apply the budget keeps the "-" it was built with.
    if (const auto& last = panel.last_apply())
        rt.set_string(tagged_object(rt, fig, parts_budget_text_tag), budget_text(last->budget));
}

} // namespace loop_window
