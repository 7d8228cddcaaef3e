// Export Plot: the plot window as PDF, SVG or PNG, chosen by suffix or by
// the dialog's filter, in the colours of the screen.
#include <cairo.h>

#include "files_fixture.h"

namespace files_test {
namespace {

class exporting : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        // The plot kind and the design are set before apply draws, so every test starts with a
        // transfer plot in the plot window and no dialog raised.
        click("transfer_radio");
        set({{"fo_value", "1e6"}});
        apply();
        ASSERT_TRUE(dialogs().empty());
    }
    // Finds the menu entry by its tag among the objects of the design window; 0 means there is
    // none, which the first test rules out before it uses the handle.
    handle export_menu() const {
        for (handle m : rt.tagged_objects(fig))
            if (rt.get(m).tag == "export_plot")
                return m;
        return 0;
    }
    // The answer must be queued before the callback runs, because the callback asks for the file
    // while it is running. Filter 0 stands for no filter chosen; 1 is PDF and 3 is PNG.
    void export_to(const std::filesystem::path& p, int filter = 0) {
        answer(p, filter);
        rt.dispatch(rt.get(export_menu()).callback, export_menu());
    }
};

TEST_F(exporting, writes_the_format_the_suffix_or_the_filter_names) {
    ASSERT_NE(export_menu(), 0);
    EXPECT_EQ(rt.get(export_menu()).label, "&Export Plot...");
    struct row {
        std::string name;
        int filter;
        std::string written;
        std::string starts_with;
    };
    // The first bytes of the written file tell the format, so a file with the right name and the
    // wrong contents fails. An unknown suffix counts as part of the name: r.report with filter 1
    // becomes r.report.pdf.
    const row rows[] = {
        {"p.pdf", 0, "p.pdf", "%PDF-"},
        {"p.svg", 0, "p.svg", "<?xml"},
        {"p.png", 0, "p.png", "\x89PNG"},
        {"P.SVG", 3, "P.SVG", "<?xml"}, // the suffix wins over the filter
        {"q", 3, "q.png", "\x89PNG"},   // the filter adds its suffix
        {"r.report", 1, "r.report.pdf", "%PDF-"},
    };
    for (const row& r : rows) {
        export_to(dir / r.name, r.filter);
        EXPECT_TRUE(console().empty()) << r.name << ": " << console().front();
        std::string content = read_file(dir / r.written);
        EXPECT_EQ(content.substr(0, r.starts_with.size()), r.starts_with) << r.name;
    }
    // The save dialogs of all rows are still recorded here; the first one stands for them. Its
    // patterns are at the even places of details.
    auto saves = svc.events_of(kind::save_file);
    EXPECT_EQ(saves.front().title, "Export Plot");
    EXPECT_EQ(saves.front().details.at(0), "*.pdf");
    EXPECT_EQ(saves.front().details.at(2), "*.svg");
    EXPECT_EQ(saves.front().details.at(4), "*.png");

    // With neither a known suffix nor a filter there is no format to write, so the export ends in
    // an error dialog and creates no file.
    svc.take_events();
    export_to(dir / "plain");
    EXPECT_EQ(svc.events_of(kind::error_dialog),
              (std::vector<service_event>{{kind::error_dialog,
                                           "You must add the suffix at the end (.pdf, .svg, .png)",
                                           "Error: Plot Not Exported",
                                           {}}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "plain"));
}

TEST_F(exporting, a_png_is_twice_the_window_in_the_screen_colours) {
    export_to(dir / "twice.png");
    cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "twice.png").string().c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    // Elements 2 and 3 of position are the width and height of the plot window, so a window 560
    // wide must give a picture 1120 wide.
    const auto& p = rt.get(handles().fighandle).position;
    EXPECT_EQ(cairo_image_surface_get_width(s), 2 * p[2]);
    EXPECT_EQ(cairo_image_surface_get_height(s), 2 * p[3]);
    // The corner is the window's black, as on the screen (a print is white).
    cairo_surface_flush(s);
    // The mask drops the top byte, which is no colour. px points into the surface's own memory and
    // is valid only until the surface is destroyed.
    auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(px[0] & 0xffffff, 0u);
    cairo_surface_destroy(s);
}

} // namespace
} // namespace files_test
