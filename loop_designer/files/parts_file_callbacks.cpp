// The Parts window's commands that write files: Print and Export Plot of its
// Bode plot, as the plot window's own commands write theirs, and Export Parts,
// the parts list as CSV.
#include <cmath>
#include <cstdio>

#include "files/file_callbacks.h"
#include "files/netlist_export.h"
#include "files/paths.h"
#include "files/print.h"
#include "files/safe_write.h"
#include "files/vco_table_file.h"
#include "window/budget_input_parsers.h"
#include "window/parts_window.h"

namespace loop_files {

using namespace loop_window;

namespace {

// Takes the list as the panel words it and writes it through replace_file_safely. The text is
// fetched before the dialog opens, so the user is not asked for a file name when there is nothing
// to write.
void export_parts(pll_gui_program& program) {
    runtime& rt = program.rt();
    const std::string csv = program.parts().csv_text();
    if (csv.empty()) {
        rt.services().error_dialog("There are no parts to export.", "Export Parts");
        return;
    }
    file_choice c = rt.services().save_file_dialog({{"*.csv", "CSV files (*.csv)"}}, "Export Parts",
                                                   "parts.csv");
    if (c.cancelled)
        return;
    const std::string path = fullfile(c.folder, c.file);
    // An answer from replace_file_safely is the cause of a failure; an empty optional passes
    // without a message.
    if (std::optional<std::string> cause = replace_file_safely(path, csv))
        rt.services().error_dialog("Could not write " + path + ": " + *cause, "Export Parts");
}

// Asks where to write text and writes it through a scratch file.
void save_text(runtime& rt, const std::string& text, const file_filter& filter,
               const std::string& title, const std::string& name) {
    file_choice c = rt.services().save_file_dialog(filter, title, name);
    if (c.cancelled)
        return;
    const std::string path = fullfile(c.folder, c.file);
    if (std::optional<std::string> cause = replace_file_safely(path, text))
        rt.services().error_dialog("Could not write " + path + ": " + *cause, title);
}

// Needs both a computed result and a remembered Apply, since the parts come from the first and the
// sweep band from the second. The settings are read from the design window's own data, so that
// window must still exist.
void export_netlist(pll_gui_program& program, handle h) {
    runtime& rt = program.rt();
    const parts_panel& panel = program.parts();
    const auto& last = panel.last_apply();
    if (!panel.result() || !last) {
        rt.services().error_dialog("There are no parts to export.", "Export Netlist");
        return;
    }
    const handle design = design_figure_of_parts(rt, h);
    // With no design window to read settings from, the command ends without a message.
    if (design == 0 || !rt.is_valid(design))
        return;
    const pll_handles handles = rt.guidata<pll_handles>(design);
    // The plot limits go in as they were applied, in either order, because built_filter_netlist
    // sorts them.
    const auto text = built_filter_netlist(*panel.result(), handles.parts, last->budget.plot_f1,
                                           last->budget.plot_f2);
    // A refused band is reported here, before the user is asked for a file.
    if (!text) {
        rt.services().error_dialog(text.error, "Export Netlist");
        return;
    }
    save_text(rt, *text, {{"*.cir", "ngspice netlists (*.cir)"}}, "Export Netlist",
              "loop_filter.cir");
}

// The budget's curves: frequency, then each source and the total in dBc/Hz.
std::string budget_csv(const loop_engine::parts::noise_budget& b) {
    // The header and the rows walk b.sources in the same order, which keeps each name above its
    // own column. Every density and the total must hold at least as many values as b.f, because
    // one index serves them all.
    std::string out = "f_Hz";
    for (const auto& s : b.sources)
        out += "," + s.name;
    out += ",total\n";
    char number[32];
    for (std::size_t i = 0; i < b.f.size(); ++i) {
        std::snprintf(number, sizeof number, "%.10g", b.f[i]);
        out += number;
        for (const auto& s : b.sources) {
            // Densities are linear power ratios, so the decibel value is ten times the logarithm:
            // 1e-10 is written as -100.000000. A density of 0 gives minus infinity, which is
            // printed as text and still fits the buffer.
            std::snprintf(number, sizeof number, ",%.6f", 10.0 * std::log10(s.density[i]));
            out += number;
        }
        std::snprintf(number, sizeof number, ",%.6f\n", 10.0 * std::log10(b.total[i]));
        out += number;
    }
    return out;
}

// Writes the nominal curves of the last Apply, not of anything typed since. An Apply that made no
// budget is treated like no Apply at all.
void export_budget(pll_gui_program& program) {
    runtime& rt = program.rt();
    const auto& last = program.parts().last_apply();
    if (!last || !last->budget.nominal) {
        rt.services().error_dialog(
            "There is no noise budget: Apply a noise plot with the parts given.", "Export Budget");
        return;
    }
    save_text(rt, budget_csv(*last->budget.nominal), {{"*.csv", "CSV files (*.csv)"}},
              "Export Budget", "noise_budget.csv");
}

// The VCO table's file chooser: the path goes into the input's field as if
// typed, and the field's own callback checks and reads it.
void choose_vco_table(runtime& rt, handle h) {
    file_choice c =
        rt.services().open_file_dialog({{"*.txt;*.csv;*.dat", "Tables"}}, "VCO Table", "");
    if (c.cancelled)
        return;
    handle field = 0;
    // Looks only in the window that holds the pressed button. The field stays 0 when no object
    // there has the tag, and the choice is then dropped.
    for (handle t : rt.tagged_objects(rt.figure_of(h)))
        if (rt.get(t).tag == parts_input_tag("vco_table"))
            field = t;
    if (field == 0)
        return;
    rt.set_string(field, fullfile(c.folder, c.file));
    // The text must be set before this call, since the callback is to find the new path in the
    // field. It is given the field's handle, not the button's, just as when the user edits the
    // field.
    rt.dispatch(rt.get(field).callback, field);
}

} // namespace

// Ties the callback names to their functions. The lambdas that need the panel hold program by
// reference, so program must outlive the callbacks defined here.
void define_parts_file_callbacks(pll_gui_program& program) {
    // The budget's VCO table input names a file; this layer reads it.
    set_table_file_reader(read_vco_table);
    program.define_plain("export_netlist_Callback",
                         [&program](runtime&, handle h) { export_netlist(program, h); });
    program.define_plain("export_budget_Callback",
                         [&program](runtime&, handle) { export_budget(program); });
    program.define_plain("vco_table_browse_Callback", choose_vco_table);
    program.define_plain("parts_print_Callback", [](runtime& rt, handle h) {
        std::optional<print_target> target = ask_print_target(rt, "");
        // No message is needed here: the user either cancelled or has already been told by
        // ask_print_target what was wrong with the name.
        if (!target)
            return;
        // Prints the window as it stands, with no change of colours, so there is nothing to put
        // back when printing fails. Only plot_not_written becomes a dialog; other exceptions pass
        // through.
        try {
            print_figure_file(rt, rt.figure_of(h), target->device, target->path);
        } catch (const plot_not_written& e) {
            rt.errordlg(e.what(), plot_not_saved);
        }
    });
    program.define_plain("parts_export_plot_Callback", [](runtime& rt, handle h) {
        export_figure(rt, [&] { return rt.figure_of(h); });
    });
    program.define_plain("export_parts_Callback",
                         [&program](runtime&, handle) { export_parts(program); });
}

} // namespace loop_files
