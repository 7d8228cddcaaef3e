// Export Plot of the File menu: the plot window as PDF, SVG or PNG, in the
// colours it has on the screen, for reports and slides.
#include <algorithm>
#include <cctype>

#include "files/file_callbacks.h"
#include "files/paths.h"
#include "files/print_styling.h"
#include "render/plot_renderer.h"

namespace loop_files {

using namespace loop_window;

namespace {

// The dialog's filters, in the order of the formats they stand for.
const file_filter export_filter{{"*.pdf", "PDF document (*.pdf)"},
                                {"*.svg", "SVG drawing (*.svg)"},
                                {"*.png", "PNG picture, twice the window's size (*.png)"}};
const char* const export_formats[] = {"pdf", "svg", "png"};

// The format the name's suffix selects among the three, else the one of the
// chosen filter (whose suffix the name then gets), else none.
std::string export_format(std::string& path, int filter) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* f : export_formats)
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, std::string(".") + f) == 0)
            return f;
    if (filter >= 1 && filter <= 3) {
        path += std::string(".") + export_formats[filter - 1];
        return export_formats[filter - 1];
    }
    return {};
}

} // namespace

void export_figure(runtime& rt, const std::function<handle()>& figure) {
    file_choice c = rt.services().save_file_dialog(export_filter, "Export Plot", "");
    if (c.cancelled || c.file.empty())
        return;
    std::string path = fullfile(c.folder, c.file);
    std::string format = export_format(path, c.filter);
    if (format.empty()) {
        rt.errordlg("You must add the suffix at the end (.pdf, .svg, .png)",
                    "Error: Plot Not Exported");
        return;
    }
    const handle fig = figure();
    const auto& p = rt.get(fig).position;
    double width = p[2] > 0 ? p[2] : 720, height = p[3] > 0 ? p[3] : 540;
    // Vector pictures measure the window's pixels in points at 96 per inch;
    // a PNG has twice the window's pixels, drawn twice as large.
    loop_render::frame f{width * 0.75, height * 0.75, loop_render::ink::screen};
    if (format == "png")
        f = {width * 2, height * 2, loop_render::ink::screen};
    // The renderer replaces an earlier file only with a whole picture; a
    // failed write is the user's to know, in a dialog naming file and cause.
    try {
        loop_render::write_figure(rt, fig, path, format, f);
    } catch (const std::runtime_error& e) {
        rt.errordlg(e.what(), "Error: Plot Not Exported");
    }
}

namespace {

void export_plot_Callback(runtime& rt, handle, pll_handles handles) {
    export_figure(rt, [&] {
        require_plot_window(rt, handles);
        return handles.fighandle;
    });
}

} // namespace

void define_export_callbacks(pll_gui_program& program) {
    program.define("export_plot_Callback", export_plot_Callback);
}

} // namespace loop_files
