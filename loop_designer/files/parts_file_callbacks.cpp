// The Parts window's commands that write files: Print and Export Plot of its
// Bode plot, as the plot window's own commands write theirs, and Export Parts,
// the parts list as CSV.
#include "files/file_callbacks.h"
#include "files/paths.h"
#include "files/print.h"
#include "files/safe_write.h"
#include "window/parts_window.h"

namespace loop_files {

using namespace loop_window;

namespace {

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
    if (std::optional<std::string> cause = replace_file_safely(path, csv))
        rt.services().error_dialog("Could not write " + path + ": " + *cause, "Export Parts");
}

} // namespace

void define_parts_file_callbacks(pll_gui_program& program) {
    program.define_plain("parts_print_Callback", [](runtime& rt, handle h) {
        std::optional<print_target> target = ask_print_target(rt, "");
        if (!target)
            return;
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
