#pragma once

// Pictures read back for pixel checks: a PNG file or a rendered image, as
// 8-bit red, green and blue, and the few questions the tests ask of them.
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/plot_renderer.h"

namespace render_test {

struct pixel {
    int r = 0, g = 0, b = 0;
    bool near(pixel o, int tolerance = 40) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
    // Grey (black, white and the shades between) has no colour.
    bool coloured(int tolerance = 12) const {
        return std::abs(r - g) > tolerance || std::abs(g - b) > tolerance ||
               std::abs(r - b) > tolerance;
    }
};

inline const pixel black{0, 0, 0}, white{255, 255, 255}, yellow{255, 255, 0}, magenta{255, 0, 255},
    cyan{0, 255, 255};

struct picture {
    int width = 0, height = 0;
    std::vector<pixel> px;

    pixel at(double x, double y) const {
        int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (ix < 0 || iy < 0 || ix >= width || iy >= height)
            return {-1000, -1000, -1000};
        return px[static_cast<std::size_t>(iy) * width + ix];
    }
    // Whether a pixel near (x, y), within radius, is near the colour.
    bool has_near(double x, double y, pixel colour, int radius = 2) const {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (at(x + dx, y + dy).near(colour))
                    return true;
        return false;
    }
    // Pixels of a colour in a rectangle, and their mean row.
    struct count {
        int n = 0;
        double mean_y = 0;
    };
    count find(pixel colour, double x0, double y0, double x1, double y1, int tolerance = 40) const {
        count c;
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
                if (at(x, y).near(colour, tolerance)) {
                    ++c.n;
                    c.mean_y += y;
                }
        if (c.n)
            c.mean_y /= c.n;
        return c;
    }
};

inline picture from_surface(cairo_surface_t* s) {
    picture p;
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    p.px.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            int a = format == CAIRO_FORMAT_RGB24 ? 255 : int(v >> 24);
            // Premultiplied: a pixel with little coverage is shown over white,
            // as a viewer shows a transparent picture.
            auto channel = [&](int c) { return c + (255 - a); };
            p.px[static_cast<std::size_t>(y) * p.width + x] = {
                channel((v >> 16) & 255), channel((v >> 8) & 255), channel(v & 255)};
        }
    return p;
}

inline picture read_png(const std::filesystem::path& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    picture p;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
        p = from_surface(s);
    else
        ADD_FAILURE() << "cannot read " << path << ": "
                      << cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return p;
}

inline picture from_image(const loop_render::image& img) {
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(img.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, img.width, img.height, img.stride);
    picture p = from_surface(s);
    cairo_surface_destroy(s);
    return p;
}

// Pixels whose colour differs by more than `tolerance` in any channel, as a
// share of all pixels; pictures of different sizes differ wholly.
inline double share_differing(const picture& a, const picture& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.px.empty())
        return 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i)
        n += !a.px[i].near(b.px[i], tolerance);
    return double(n) / double(a.px.size());
}

// A fresh folder for a test's files, kept after the run for a look.
inline std::filesystem::path output_folder(const std::string& name) {
    std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "loop_render" / name;
    std::filesystem::create_directories(p);
    return p;
}

} // namespace render_test
