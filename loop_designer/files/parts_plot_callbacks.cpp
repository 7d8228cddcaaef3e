// Print and Export Plot of the Parts window: its Bode plot to a file, as the
// plot window's own commands write theirs.
#include "files/file_callbacks.h"
#include "files/print.h"
#include "window/parts_window.h"

namespace loop_files {

using namespace loop_window;

void define_parts_plot_callbacks(pll_gui_program& program) {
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
}

} // namespace loop_files
