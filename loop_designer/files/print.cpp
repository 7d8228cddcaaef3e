// Print of the File menu: the plot window to an EPS file in print colours.
#include "files/print.h"

#include <filesystem>
#include <stdexcept>

#include "files/eps_repair.h"
#include "files/file_callbacks.h"
#include "files/paths.h"
#include "files/print_styling.h"

namespace loop_files {

using namespace loop_window;

void print_figure_file(runtime& rt, handle figure, const std::string& device,
                       const std::string& path) {
    // Printing only writes the file, so whatever it throws is a file that
    // could not be written (the renderer names the file and the cause).
    auto print_to = [&](const std::string& file) {
        try {
            rt.services().print_figure(rt, figure, device, file);
        } catch (const std::exception& e) {
            throw plot_not_written(e.what());
        }
    };
    if (!runtime::isdir(wine_marker_folder)) {
        print_to(path);
        return;
    }
    std::string eps_filename_temp = path + "_scratch_eps";
    try {
        print_to(eps_filename_temp);
    } catch (const plot_not_written&) {
        std::error_code ec;
        std::filesystem::remove(eps_filename_temp, ec);
        throw;
    }
    double status = fix_eps_file_for_wine(eps_filename_temp, path);
    std::error_code ec;
    std::filesystem::remove(eps_filename_temp, ec);
    // A repair that could not open its files leaves no plot file; the user
    // is told rather than left to find it missing.
    if (status != 0)
        throw plot_not_written("The plot was not saved: " +
                               std::string(status == 1 ? "the printed scratch file " +
                                                             eps_filename_temp + " cannot be read"
                                                       : path + " cannot be written"));
}

std::optional<print_target> ask_print_target(runtime& rt, const std::string& default_name) {
    file_choice c = rt.services().save_file_dialog(
        {{"*.eps", "B/W Postscript (*.eps)"}, {"*.epsc", "Color Postscript (*.epsc)"}},
        "Print To File", default_name);
    if (c.cancelled)
        return std::nullopt;
    int index = print_format_index(c.file);
    if (index == 0) {
        rt.errordlg("You must add the suffix at the end (.eps, .epsc, .pdf)", plot_not_saved);
        return std::nullopt;
    }
    if (index == 3) {
        rt.errordlg("PDF format not supported at this time", plot_not_saved);
        return std::nullopt;
    }
    return print_target{fullfile(c.folder, c.file), index == 1 ? "-deps" : "-depsc"};
}

namespace {

void print_Callback(runtime& rt, handle h, pll_handles handles) {
    std::optional<print_target> target = ask_print_target(rt, handles.LastPlotFile);
    if (!target)
        return;
    handles.LastPlotFile = target->path;
    store(rt, h, handles);

    try {
        print_styled(rt, handles, target->device == "-deps", true, [&] {
            print_figure_file(rt, handles.fighandle, target->device, handles.LastPlotFile);
        });
    } catch (const plot_not_written& e) {
        rt.errordlg(e.what(), plot_not_saved);
    }
}

} // namespace

int print_format_index(const std::string& name) {
    int index = 0;
    auto at = [&name](std::size_t end, const char* suffix, std::size_t n) {
        return end >= n && name.compare(end - n, n, suffix) == 0;
    };
    // i is the position (from 1) of a suffix's last character.
    for (std::size_t i = 5; i <= name.size(); ++i) {
        if (at(i, ".eps", 4))
            index = 1;
        if (at(i, ".epsc", 5))
            index = 2;
        if (at(i, ".pdf", 4))
            index = 3;
    }
    return index;
}

void define_print_callbacks(pll_gui_program& program) {
    program.define("print_Callback", print_Callback);
}

} // namespace loop_files
