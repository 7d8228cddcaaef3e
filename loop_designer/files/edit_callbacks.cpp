// The Edit menu: pictures of the design window and of the plot on the
// clipboard.
#include "files/file_callbacks.h"
#include "files/print_styling.h"

namespace loop_files {

using namespace loop_window;

namespace {

void copy_plot_Callback(runtime& rt, handle, pll_handles handles) {
    print_styled(rt, handles, false, false,
                 [&] { rt.services().print_figure(rt, handles.fighandle, "-dbitmap", ""); });
}

} // namespace

void define_edit_callbacks(pll_gui_program& program) {
    program.define("copy_param_Callback", [](runtime& rt, handle, pll_handles handles) {
        rt.services().print_figure(rt, handles.figure1, "-dbitmap", "");
    });
    program.define("copy_plot_Callback", copy_plot_Callback);
    program.define("close_Callback", [](runtime& rt, handle, pll_handles handles) {
        std::string answer = rt.services().question_dialog("Do you really want to close?",
                                                           "Confirm Close", "Yes", "No", "No");
        if (answer != "Yes")
            return;
        // The design window goes without its close request, which would
        // end the program a second way.
        if (rt.is_valid(handles.fighandle))
            rt.close(handles.fighandle);
        if (rt.is_valid(handles.figure1))
            rt.remove(handles.figure1);
    });
}

} // namespace loop_files
