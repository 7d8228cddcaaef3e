#pragma once

// What Print and Copy Plot do to the plot before its picture is made, and
// how they put it back: fixed print colours for the curves, black-and-white
// line styles, and the phase-noise legend rebuilt over the styled curves.
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "window/pll_handles.h"

namespace loop_files {

using loop_runtime::handle;
using loop_runtime::rgb;
using loop_runtime::runtime;
using loop_window::pll_handles;

namespace print_colours {
inline constexpr rgb blue{0, 0, 1};
inline constexpr rgb green{0, 0.5, 0};
inline constexpr rgb red{1, 0, 0};
inline constexpr rgb teal{0, 0.75, 0.75};
} // namespace print_colours

// Which noise sources the legend names, judged once per command from the
// entry fields (the parser's own dialogs show for rejected texts).
struct noise_presence {
    bool sd = false, vco = false, detector = false;
    bool operator==(const noise_presence&) const = default;
};
noise_presence noise_sources_present(runtime& rt, const pll_handles& handles);

// The legend's labels, from the first row of the table that matches; empty
// when no source is present.
std::vector<std::string> noise_legend_labels(const noise_presence& present);

// Makes the legend on the plot axes and styles it (black box, white axes
// lines and first entry). With no source present there is nothing to label:
// no legend is made and the picture goes on without one.
void make_noise_legend(runtime& rt, const pll_handles& handles, const noise_presence& present);

// The plot axes' items (their children, newest first) with their colours and
// line styles as they were before styling.
struct styled_plot {
    std::vector<handle> items;
    std::vector<rgb> colours;
    std::vector<std::string> line_styles;
};

// The print styling: each item's colour by the plot kind and its place.
styled_plot apply_print_styling(runtime& rt, const pll_handles& handles);
// Print's black-and-white styles of a noise plot: white curves told apart
// by dashes and dots.
void apply_black_and_white_styles(runtime& rt, const pll_handles& handles, const styled_plot& plot);
// Puts the colours back, and the line styles when asked. Items the command
// removed meanwhile are passed over.
void restore_styling(runtime& rt, const styled_plot& plot, bool line_styles);

// The whole round of Print and Copy Plot: the print styling, black-and-white
// styles when asked (noise plots only), the noise legend, the picture, and
// the plot put back, whether or not the picture could be made. Print puts
// back the line styles as well; Copy Plot never changes them.
void print_styled(runtime& rt, const pll_handles& handles, bool black_and_white,
                  bool restore_line_styles, const std::function<void()>& picture);

// Throws runtime_error when the plot window is gone (closed by the user and
// not yet drawn again by Apply).
void require_plot_window(const runtime& rt, const pll_handles& handles);

} // namespace loop_files
