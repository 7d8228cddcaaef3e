#pragma once

// print(fig, device, path) through the plot renderer, for runs without a
// display: the headless services of batch runs and tests print with it.
#include <string>

#include "render/plot_renderer.h"
#include "runtime/headless_services.h"

namespace loop_files {

// The size a figure is printed at, in points: its window's size taken as
// pixels of a common screen (96 per inch).
loop_render::frame print_frame(const loop_runtime::runtime& rt, loop_runtime::handle figure,
                               loop_render::ink colours);

// "-deps" black-and-white EPS, "-depsc" colour EPS, "-dpdf" colour PDF.
// "-dbitmap" draws the picture as the clipboard would get it and keeps
// nothing, there being no clipboard. Another device, or a file that cannot
// be written, is a runtime_error naming it.
void print_figure_to_file(const loop_runtime::runtime& rt, loop_runtime::handle figure,
                          const std::string& device, const std::string& path);

// The printer for headless_services::set_printer.
loop_runtime::headless_services::printer rendering_printer();

} // namespace loop_files
