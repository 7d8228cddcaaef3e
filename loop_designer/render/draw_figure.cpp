// The whole figure: its background, then each axes with its curves and
// legend; and the image of it that the screen and the clipboard show.
#include <cmath>
#include <stdexcept>

#include "render/draw_figure.h"
#include "render/figure_parts.h"
#include "render/ink.h"
#include "render/text_draw.h"

namespace loop_render {

using loop_runtime::object_type;

void draw_figure(cairo_t* cr, const runtime& rt, handle figure, const frame& f) {
    if (!rt.is_valid(figure) || rt.get(figure).type != object_type::figure)
        throw std::runtime_error("draw_figure: handle " + std::to_string(figure) +
                                 " is not a figure");
    const graphics_object& fig = rt.get(figure);
    const parts::page p{point_scale(f), f.colours, parts::thinning_tolerance(cr)};
    cairo_save(cr);
    set_source(cr, ink_colour(fig.color, f.colours, part::background));
    cairo_rectangle(cr, 0, 0, f.width, f.height);
    cairo_fill(cr);
    use_text_font(cr);
    // Children are listed newest first; older axes go underneath.
    for (auto it = fig.children.rbegin(); it != fig.children.rend(); ++it) {
        const graphics_object& ax = rt.get(*it);
        if (ax.type != object_type::axes || ax.visible == "off")
            continue;
        std::optional<axes_geometry> g = axes_geometry_of(rt, *it, f);
        if (!g)
            continue;
        parts::axes_ticks ticks = parts::choose_ticks(cr, *g, p);
        parts::draw_axes_background(cr, ax, *g, ticks, p);
        parts::draw_curves(cr, rt, *it, *g, p);
        parts::draw_axes_frame(cr, ax, *g, ticks, p);
        for (handle c : fig.children)
            if (rt.get(c).type == object_type::legend && rt.get(c).plot_axes == *it &&
                rt.get(c).visible != "off")
                parts::draw_legend(cr, rt, c, *g, p);
    }
    cairo_restore(cr);
}

image render_image(const runtime& rt, handle figure, const frame& f, double device_scale) {
    image img;
    if (!(device_scale > 0) || !(f.width > 0) || !(f.height > 0))
        return img;
    img.width = static_cast<int>(std::ceil(f.width * device_scale));
    img.height = static_cast<int>(std::ceil(f.height * device_scale));
    // cairo's own limit for image surfaces.
    if (img.width > 32767 || img.height > 32767)
        throw std::runtime_error("render_image: " + std::to_string(img.width) + "x" +
                                 std::to_string(img.height) + " pixels is too large a picture");
    // Drawn straight into the image's own buffer: no copy, and where the
    // figure's background covers every pixel the buffer needs no clearing.
    img.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, img.width);
    img.pixels.resize(static_cast<std::size_t>(img.stride) * img.height);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        img.pixels.data(), CAIRO_FORMAT_ARGB32, img.width, img.height, img.stride);
    cairo_t* cr = cairo_create(surface);
    if (f.width * device_scale != img.width || f.height * device_scale != img.height) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_scale(cr, device_scale, device_scale);
    try {
        draw_figure(cr, rt, figure, f);
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return img;
}

} // namespace loop_render
