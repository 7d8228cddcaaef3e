/*
 * Prints a figure for the headless services: the device name selects the format and colours,
 * print_frame sets the size from the window, and loop_render draws. Failures come out as
 * runtime_error.
 */
#include "files/figure_printer.h"

#include <stdexcept>

namespace loop_files {

using loop_render::ink;
using loop_runtime::handle;
using loop_runtime::runtime;
using loop_runtime::runtime_error;

loop_render::frame print_frame(const runtime& rt, handle figure, ink colours) {
    const auto& p = rt.get(figure).position;
    // Window pixels become points at 96 per inch: 800 by 600 gives 600 by 450. Without a positive
    // size, the fixed frame below is used.
    if (p[2] > 0 && p[3] > 0)
        return {p[2] * 0.75, p[3] * 0.75, colours};
    return {576, 432, colours};
}

void print_figure_to_file(const runtime& rt, handle figure, const std::string& device,
                          const std::string& path) {
    if (!rt.is_valid(figure))
        throw runtime_error("print: the figure does not exist");
    // A bitmap is drawn but its result is not kept, and path is not used.
    if (device == "-dbitmap") {
        loop_render::render_image(rt, figure, print_frame(rt, figure, ink::screen));
        return;
    }
    if (auto d = loop_render::print_device_of(device)) {
        try {
            loop_render::write_figure(rt, figure, path, d->format,
                                      print_frame(rt, figure, d->colours));
        } catch (const std::runtime_error& e) {
            throw runtime_error(e.what());
        }
        return;
    }
    throw runtime_error("print: unknown device " + device);
}

loop_runtime::headless_services::printer rendering_printer() {
    return [](runtime& rt, handle figure, const std::string& device, const std::string& path) {
        print_figure_to_file(rt, figure, device, path);
    };
}

} // namespace loop_files
