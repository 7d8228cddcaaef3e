// Print and Export Plot of the Parts window: its Bode plot, magnitude over
// phase, to a file.
#include <cairo.h>

#include "files_fixture.h"
#include "window/parts_window.h"

namespace files_test {
namespace {

// Fixture that opens a Parts window on a designed loop and works its buttons by tag, the way a
// user would reach them from the plot window.
class parts_plot : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        set({{"fo_value", "1e6"},
             {"ref_freq_value", "5e7"},
             {"out_freq_value", "1e9"},
             {"pll_type", 2.0},
             {"fz_over_fo_value", "0.25"}});
        // The settings go into a local copy of the handles, so they reach the program only through
        // the store call below, which has to come before apply.
        pll_handles hs = handles();
        ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "icp", "1e-3"));
        ASSERT_FALSE(loop_window::set_parts_setting(hs.parts, "kv", "30e6"));
        store(rt, fig, hs);
        apply();
        // There is no direct call to open the window: the callback of the object tagged "parts" is
        // dispatched, and the new window is then looked up.
        for (handle m : rt.tagged_objects(fig))
            if (rt.get(m).tag == "parts")
                rt.dispatch(rt.get(m).callback, m);
        parts = find_parts_window(rt);
        ASSERT_NE(parts, 0);
    }
    // The file answer is given before the button is dispatched, because the callback asks for the
    // file while it runs.
    void choose(const std::string& tag, const std::filesystem::path& p) {
        answer(p);
        for (handle m : rt.tagged_objects(parts))
            if (rt.get(m).tag == tag)
                rt.dispatch(rt.get(m).callback, m);
    }
    handle parts = 0;
};

// Pixels of a saturated colour (a curve) in rows [top, bottom).
int curve_pixels(cairo_surface_t* s, int top, int bottom) {
    // Cairo requires a flush before the pixel memory of a surface is read directly.
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            // Four bytes per pixel, of which the first three are the colour channels on a
            // little-endian machine; their order does not matter to a maximum and a minimum.
            const unsigned char* p = data + y * stride + 4 * x;
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            // Greys have equal channels and give 0, so text, grid and background do not count;
            // pure blue gives 255 - 0 = 255 and adds one.
            n += hi - lo > 120;
        }
    return n;
}

TEST_F(parts_plot, ExportPlotDrawsMagnitudeOverPhase) {
    choose("parts_export_plot", dir / "bode.png");
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "bode.png").string().c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const auto& p = rt.get(parts).position;
    const int height = cairo_image_surface_get_height(s);
    // The picture has two pixels for each unit of the window's size: a window 600 wide gives 1200
    // pixels.
    EXPECT_EQ(cairo_image_surface_get_width(s), 2 * p[2]);
    EXPECT_EQ(height, 2 * p[3]);
    // Each half must hold a curve of its own, so a plot with only the magnitude or only the phase
    // fails.
    EXPECT_GT(curve_pixels(s, 0, height / 2), 500);
    EXPECT_GT(curve_pixels(s, height / 2, height), 500);
    cairo_surface_destroy(s);
}

TEST_F(parts_plot, PrintWritesThePartsFigure) {
    // Drops the events of the set-up, so that the print counted below is this test's own.
    svc.take_events();
    choose("parts_print", dir / "bode.epsc");
    auto prints = svc.events_of(kind::print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].message, "-depsc");
    EXPECT_EQ(prints[0].title, (dir / "bode.epsc").string());
    // A name without a print suffix is refused with the plot window's text.
    choose("parts_print", dir / "bode.txt");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error: Plot Not Saved");
    // A file that cannot be written is said in a dialog naming it.
    svc.set_printer([](runtime&, handle, const std::string&, const std::string& path) {
        throw std::runtime_error("Cannot write " + path + ": Permission denied");
    });
    // Clears the suffix dialog, so the next count of one is for the failed write alone.
    svc.take_events();
    choose("parts_print", dir / "locked.eps");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].message,
              "Cannot write " + (dir / "locked.eps").string() + ": Permission denied");
    EXPECT_EQ(dialogs()[0].title, "Error: Plot Not Saved");
}

} // namespace
} // namespace files_test
