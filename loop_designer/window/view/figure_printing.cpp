#include "window/view/figure_printing.h"

#include <QWidget>

#include <stdexcept>

#include "render/plot_renderer.h"
#include "window/view/plot_canvas.h"
#include "window/view/qt_view.h"

namespace loop_window {

namespace {

// The plot canvas of a figure: the widget of its first axes.
const plot_canvas* canvas_of(const runtime& rt, const qt_view& view, handle figure) {
    for (handle c : rt.get(figure).children)
        if (rt.get(c).type == object_type::axes)
            if (auto* canvas = dynamic_cast<const plot_canvas*>(view.widget_of(c)))
                return canvas;
    return nullptr;
}

} // namespace

QImage figure_bitmap(const runtime& rt, const qt_view& view, handle figure) {
    if (!rt.is_valid(figure))
        throw runtime_error("print: the figure does not exist");
    // A copied plot is a hardcopy like a printed one: the dark figure comes
    // out on white, which the colours that Copy Plot gives the curves are
    // chosen for. It has the window's size and layout.
    const loop_render::ink colours = loop_render::ink::colour_print;
    if (const plot_canvas* canvas = canvas_of(rt, view, figure)) {
        QImage shown = canvas->picture(colours);
        if (!shown.isNull())
            return shown;
        // A plot window not on the screen: its figure at its layout's size.
        const auto& p = rt.get(figure).position;
        loop_render::frame f{p[2] > 0 ? p[2] : 720, p[3] > 0 ? p[3] : 540, colours};
        return to_qimage(loop_render::render_image(rt, figure, f), 1.0);
    }
    QWidget* w = view.widget_of(figure);
    if (!w)
        throw runtime_error("print: the figure has no window to copy");
    return w->grab().toImage();
}

print_size figure_print_size(const runtime& rt, const qt_view& view, handle figure) {
    const QWidget* w = canvas_of(rt, view, figure);
    if (!w)
        w = view.widget_of(figure);
    if (w && w->width() > 0 && w->height() > 0) {
        const double points_per_pixel = 72.0 / w->logicalDpiX();
        return {w->width() * points_per_pixel, w->height() * points_per_pixel};
    }
    // A figure without a window prints at the size its layout gives it,
    // taken as pixels of a common screen.
    const auto& p = rt.get(figure).position;
    if (p[2] > 0 && p[3] > 0)
        return {p[2] * 0.75, p[3] * 0.75};
    return {576, 432};
}

void print_figure_file(const runtime& rt, const qt_view& view, handle figure,
                       const std::string& device, const std::string& path) {
    if (!rt.is_valid(figure))
        throw runtime_error("print: the figure does not exist");
    if (auto d = loop_render::print_device_of(device)) {
        const print_size size = figure_print_size(rt, view, figure);
        try {
            loop_render::write_figure(rt, figure, path, d->format,
                                      {size.width, size.height, d->colours});
        } catch (const std::runtime_error& e) {
            // The dispatcher reports a runtime's error on the console.
            throw runtime_error(e.what());
        }
        return;
    }
    throw runtime_error("print: unknown device " + device);
}

} // namespace loop_window
