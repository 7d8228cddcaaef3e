#pragma once

// The plot renderer: draws a figure of the runtime's model (its axes, curves,
// markers, legends and texts) into an image or a file. The screen image, the
// clipboard bitmap and every file format come from this one drawing code, so
// what the user sees is what prints. It draws with cairo, which is its own:
// nothing here names a cairo type, so its users compile without it.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "render/pixel_buffer.h"
#include "runtime/runtime.h"

namespace loop_render {

using loop_runtime::graphics_object;
using loop_runtime::handle;
using loop_runtime::runtime;

// How colours reach the surface. On screen the figure is drawn as the model
// has it (black backgrounds, white axes and labels). A hardcopy inverts the
// dark figure as printed plots are expected to look: black backgrounds turn
// white, white axes, labels, legend texts and curves turn black. A black and
// white hardcopy draws every curve and marker in black as well.
enum class ink { screen, colour_print, black_and_white_print };

// The size the figure is drawn at, in the surface's units (pixels for images,
// points for PDF, SVG and EPS), and its colours.
struct frame {
    double width = 1000;
    double height = 750;
    ink colours = ink::screen;
    // Surface units per typographic point, for line widths, marker sizes,
    // fonts and margins. 0 picks it from the size: a picture as large as a
    // printed plot (576 x 432) gets 1, a larger one proportionally more, so
    // a 1000x750 image looks like the printed page. Files in vector formats
    // are written at 1.
    double units_per_point = 0;
};
// The units per point a frame is drawn with.
double point_scale(const frame& f);

// Where an axes lands when its figure is drawn in a frame, and the data window
// it shows (zoom, else axis() limits, else the automatic limits). Log axes
// keep their limits in data units; the mapping is logarithmic.
struct axes_geometry {
    double left = 0, top = 0, width = 0, height = 0; // plot box, surface units
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;           // shown limits, data units
    bool log_x = false, log_y = false;

    double x_to_surface(double x) const;
    double y_to_surface(double y) const;
    double surface_to_x(double sx) const;
    double surface_to_y(double sy) const;
    bool contains(double sx, double sy) const;
};
// Empty when h is not an axes or the frame is too small to hold a plot box.
std::optional<axes_geometry> axes_geometry_of(const runtime& rt, handle axes, const frame& f);

// The limits an axes shows when neither the program nor the user set any:
// the range of its data, widened to whole ticks (whole decades on log axes).
std::array<double, 4> automatic_limits(const runtime& rt, handle axes);

// An image of the figure for the screen and the clipboard: cairo's ARGB32
// (premultiplied, native-endian 32-bit words), width x height pixels of a
// frame scaled by device_scale (2 for sharp pictures on dense screens).
struct image {
    int width = 0, height = 0, stride = 0;
    std::vector<unsigned char, pixel_allocator<unsigned char>> pixels; // stride * height bytes
};
image render_image(const runtime& rt, handle figure, const frame& f, double device_scale = 1.0);

// The file formats, one entry each: its name and the file-name suffixes that
// select it ("png", "pdf", "svg", "eps").
struct output_format {
    std::string name;
    std::vector<std::string> extensions; // with the dot, lower case
    // Vector formats measure in points; an image format in pixels.
    bool vector = true;
};
const std::vector<output_format>& output_formats();
// The format a path's suffix selects (case-insensitive), or nullptr.
const output_format* format_for_path(const std::string& path);

// Writes the figure to a file of the named format. EPS is Encapsulated
// PostScript with a bounding box of the frame. A file that cannot be written
// throws std::runtime_error naming the path and the reason.
void write_figure(const runtime& rt, handle figure, const std::string& path,
                  const std::string& format, const frame& f);

// The print devices of the figure runtime: "-deps" black-and-white EPS,
// "-depsc" colour EPS, "-dpdf" colour PDF. Empty for any other device.
struct print_device {
    std::string format;
    ink colours = ink::colour_print;
};
std::optional<print_device> print_device_of(const std::string& device);

} // namespace loop_render
