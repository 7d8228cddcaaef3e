#pragma once

#include <QImage>

#include <string>

#include "runtime/runtime.h"
#include "window/runtime_names.h"

class QWidget;

namespace loop_window {

class qt_view;

// What "-dbitmap" puts on the clipboard: a plot window's figure as the plot
// renderer draws it at the window's size in a colour hardcopy's colours, any
// other window as it looks.
QImage figure_bitmap(const runtime& rt, const qt_view& view, handle figure);

// The frame a figure is printed in: its plot's (else its window's) size on
// the screen, in points, so that a file shows what the window shows.
struct print_size {
    double width = 0, height = 0;
};
print_size figure_print_size(const runtime& rt, const qt_view& view, handle figure);

// print(fig, device, path) to a file through the plot renderer: "-deps" in
// black and white, "-depsc" in colour, "-dpdf" in colour. Another device or
// a file that cannot be written is a runtime_error naming it.
void print_figure_file(const runtime& rt, const qt_view& view, handle figure,
                       const std::string& device, const std::string& path);

} // namespace loop_window
