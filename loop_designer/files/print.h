#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "window/pll_gui.h"

namespace loop_files {

// The format a print file's name asks for: 0 none, 1 black-and-white EPS
// (".eps"), 2 colour EPS (".epsc"), 3 PDF (".pdf"). Every position from the
// fifth character on is tested, case-sensitively, and the last match wins:
// "x.eps.pdf" is 3, "x.epsc" is 2, and a name of four characters is 0.
int print_format_index(const std::string& name);

// The title of the dialogs that say a plot was not printed.
inline const char* const plot_not_saved = "Error: Plot Not Saved";

// The print dialog and its checks: the file and its device ("-deps" or
// "-depsc"), or empty when the user cancelled or was told what is wrong.
struct print_target {
    std::string path;
    std::string device;
};
std::optional<print_target> ask_print_target(loop_runtime::runtime& rt,
                                             const std::string& default_name);

// The plot file could not be written; the caller puts the plot back first,
// then tells the user in a dialog.
struct plot_not_written : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Prints a figure to path with the device; under Wine through a scratch
// file that is repaired into path. Throws plot_not_written.
void print_figure_file(loop_runtime::runtime& rt, loop_runtime::handle figure,
                       const std::string& device, const std::string& path);

// The folder that marks a run under Wine, where EPS files are repaired after
// printing (see fix_eps_file_for_wine).
inline const char* const wine_marker_folder = "c:/users/Wineskin/Desktop/SimRuns";

} // namespace loop_files
