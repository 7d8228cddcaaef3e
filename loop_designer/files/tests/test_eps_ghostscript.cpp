// Printed EPS files are real Encapsulated PostScript: each has a bounding
// box, and Ghostscript renders it to the picture the plot renderer draws of
// the same styled plot (its PNG at 72 pixels per inch, one pixel a point).
//
// Budget: at most 0.75 % of the pixels (counted both ways) may find no pixel
// within one pixel's distance in the other picture that is within 64 levels
// in every colour channel; the two rasterisers smooth text and curve edges a
// little differently, nothing else may differ. Skipped without gs.
#include <cairo.h>

#include <cstdint>
#include <regex>

#include "files/figure_printer.h"
#include "files_fixture.h"
#include "render/plot_renderer.h"

namespace files_test {
namespace {

struct picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
};

picture read_png(const std::filesystem::path& p) {
    picture pic;
    cairo_surface_t* s = cairo_image_surface_create_from_png(p.string().c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        pic.width = cairo_image_surface_get_width(s);
        pic.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                pic.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] &
                                     0xffffff);
    }
    cairo_surface_destroy(s);
    return pic;
}

bool close_colours(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        int ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        if (std::abs(ca - cb) > 64)
            return false;
    }
    return true;
}

// Pixels of a with no pixel of b within one pixel's distance that is within
// 64 levels in every channel: edges the two rasterisers place half a pixel
// apart do not count, a curve or label missing from one picture does.
std::size_t unmatched_pixels(const picture& a, const picture& b) {
    std::size_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            std::uint32_t pa = a.pixels[std::size_t(y) * a.width + x];
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    int yy = y + dy, xx = x + dx;
                    if (yy >= 0 && yy < b.height && xx >= 0 && xx < b.width)
                        matched = close_colours(pa, b.pixels[std::size_t(yy) * b.width + xx]);
                }
            n += !matched;
        }
    return n;
}

std::size_t differing_pixels(const picture& a, const picture& b) {
    return unmatched_pixels(a, b) + unmatched_pixels(b, a);
}

class eps_ghostscript : public files_program {
  protected:
    void SetUp() override {
        if (std::system("gs --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "Ghostscript (gs) not found";
        files_program::SetUp();
        // Prints go to the renderer's EPS, and the renderer's PNG of the same
        // moment goes beside them for the comparison.
        svc.set_printer([](runtime& r, handle figure, const std::string& device,
                           const std::string& path) {
            loop_files::print_figure_to_file(r, figure, device, path);
            loop_render::frame f =
                loop_files::print_frame(r, figure,
                                        device == "-deps" ? loop_render::ink::black_and_white_print
                                                          : loop_render::ink::colour_print);
            f.units_per_point = 1;
            loop_render::write_figure(r, figure, path + ".reference.png", "png", f);
        });
    }
    picture ghostscript(const std::filesystem::path& eps) {
        std::string png = eps.string() + ".gs.png";
        std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -dEPSCrop "
                              "-dTextAlphaBits=4 -dGraphicsAlphaBits=4 -sOutputFile='" +
                              png + "' '" + eps.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read_png(png);
    }
};

TEST_F(eps_ghostscript, every_plot_kind_prints_the_renderers_picture_in_both_modes) {
    struct row {
        const char* kind;
        std::vector<setting> design;
        const char* radio;
    };
    const row rows[] = {
        {"pole_zero", {{"fo_value", "1e6"}, {"pll_order", 3.0}}, nullptr},
        {"transfer", {{"fo_value", "1e6"}}, "transfer_radio"},
        {"step", {{"fo_value", "1e6"}}, "step_radio"},
        {"noise", noise_design, nullptr},
    };
    picture previous;
    for (const row& r : rows) {
        set(r.design);
        if (r.radio)
            click(r.radio);
        else
            apply();
        ASSERT_TRUE(dialogs().empty()) << r.kind;
        std::size_t worst = 0;
        for (const char* suffix : {".eps", ".epsc"}) {
            std::filesystem::path eps = dir / (std::string(r.kind) + suffix);
            answer(eps);
            menu("print");
            ASSERT_TRUE(console().empty()) << r.kind << suffix << ": " << console().front();
            std::string text = read_file(eps);
            EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u) << eps;
            std::smatch box;
            ASSERT_TRUE(
                std::regex_search(text, box, std::regex(R"(%%BoundingBox: 0 0 (\d+) (\d+))")))
                << eps;
            picture gs = ghostscript(eps);
            picture ours = read_png(eps.string() + ".reference.png");
            ASSERT_EQ(gs.width, std::stoi(box[1])) << eps;
            ASSERT_EQ(gs.height, std::stoi(box[2])) << eps;
            ASSERT_EQ(ours.width, gs.width) << eps;
            ASSERT_EQ(ours.height, gs.height) << eps;
            std::size_t budget = ours.pixels.size() * 3 / 400;
            std::size_t differ = differing_pixels(gs, ours);
            EXPECT_LE(differ, budget) << eps << ": " << differ << " pixels differ";
            worst = std::max(worst, differ);
            std::printf("%s: %zu of %zu pixels differ\n", eps.filename().c_str(), differ,
                        ours.pixels.size());
            svc.take_events();
        }
        // The comparison tells pictures apart: the print of another plot kind,
        // and for the noise plot the same curves in colour against black,
        // differ far more than a print from its reference.
        picture colour = read_png(dir / (std::string(r.kind) + ".epsc.reference.png"));
        picture black = ghostscript(dir / (std::string(r.kind) + ".eps"));
        if (!previous.pixels.empty()) {
            EXPECT_GT(differing_pixels(previous, black), 2 * worst) << r.kind;
        }
        if (std::string(r.kind) == "noise") {
            EXPECT_GT(differing_pixels(colour, black), 2 * worst);
        }
        previous = colour;
    }
}

} // namespace
} // namespace files_test
