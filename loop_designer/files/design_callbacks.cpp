// Open, Save and Save As of the File menu.
#include "files/design_file.h"
#include "files/file_callbacks.h"
#include "files/parts_variable.h"
#include "files/paths.h"
#include "files/varlist.h"

namespace loop_files {

using namespace loop_window;

namespace {

const file_filter design_filter{{"*.mat", ""}};

void open_Callback(runtime& rt, handle h, pll_handles handles) {
    file_choice c = rt.services().open_file_dialog(design_filter, "Open", handles.LastFile);
    if (c.cancelled || c.file.empty())
        return;
    std::string File = fullfile(c.folder, c.file);
    design_contents data = read_design(File, varlist_names());
    handles.LastFile = File;
    try {
        restore_varlist(rt, handles, data.varlist);
    } catch (const runtime_error& e) {
        throw runtime_error("Cannot open " + File + ": " + e.what());
    }
    // A file without parts inputs (older ones) opens with the defaults; a
    // damaged set costs the inputs it could not use, never the design.
    std::vector<std::string> problems;
    handles.parts = restore_parts_inputs(data, problems);
    store(rt, h, handles);
    if (!problems.empty()) {
        std::string message = "The design in " + File +
                              " opened, but some of its parts inputs could not be used and keep "
                              "their defaults:";
        for (const std::string& p : problems)
            message += "\n" + p;
        rt.services().message_box_wait(message, "Parts Inputs Not Used");
    }
}

void save_Callback(runtime& rt, handle, pll_handles handles) {
    if (handles.LastFile.empty()) {
        rt.errordlg("Error: you must use Save As first", "Error");
        return;
    }
    design_values varlist = gather_varlist(rt, handles);
    // ".mat" anywhere in the name counts, in this case only; so "a.mat.old"
    // is written as it is and "a.MAT" gains the suffix.
    const std::string& vartemp = handles.LastFile;
    bool ext_flag = vartemp.find(".mat") != std::string::npos;
    std::string out_file = ext_flag ? vartemp : vartemp + ".mat";
    // A write that fails leaves any earlier file as it was (write_varlist
    // replaces it only when the new one is whole); the user is told which
    // file and why in a dialog, and the design stays in the window to be
    // saved elsewhere.
    try {
        write_varlist(out_file, varlist, gather_parts_inputs(handles.parts));
    } catch (const design_file_error& e) {
        rt.errordlg(e.what(), "Error: Design Not Saved");
    }
}

} // namespace

void define_design_callbacks(pll_gui_program& program) {
    program.define("open_Callback", open_Callback);
    program.define("save_Callback", save_Callback);
    program.define("saveas_Callback", [&program](runtime& rt, handle h, pll_handles handles) {
        file_choice c = rt.services().save_file_dialog(design_filter, "Save As", handles.LastFile);
        // An empty name would save as a bare ".mat" in the folder; it is
        // taken as a cancel.
        if (c.cancelled || c.file.empty())
            return;
        handles.LastFile = fullfile(c.folder, c.file);
        store(rt, h, handles);
        program.call("save_Callback", h, handles);
    });
}

} // namespace loop_files
