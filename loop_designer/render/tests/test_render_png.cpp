// Each plot kind written to PNG and read back: the frame, a known point of
// a curve and the legend must be where the geometry says, in the colours of
// the ink; then the line styles, breaks and clipping of curves.
#include <gtest/gtest.h>

#include <functional>

#include "picture.h"
#include "plot_kinds.h"

namespace render_test {
namespace {

using loop_render::axes_geometry;
using loop_render::frame;
using loop_render::ink;

struct kind_case {
    const char* name;
    std::function<void(plot_window&)> make;
    // A point the kind's first curve passes, and the colour it has on screen.
    double x, y;
    pixel colour;
};

double transfer_db(double f) {
    return 20 * std::log10(std::abs(low_pass(f, 1e6, 0.4)));
}

const kind_case kinds[] = {
    {"pole_zero", pole_zero, -1.2e6, 0, yellow}, // the centre of an "x"
    {"transfer", transfer, 1e7, transfer_db(1e7), yellow},
    {"step", step, 1.5e-5, step_values({1.5e-5})[0], yellow},
    {"noise", [](plot_window& w) { noise(w); }, noise_values().f[600], noise_values().detector[600],
     yellow},
};

picture render_to_png(plot_window& w, const std::string& name, const frame& f) {
    std::filesystem::path file = output_folder("png") / (name + ".png");
    loop_render::write_figure(w.rt, w.figure, file, "png", f);
    return read_png(file);
}

TEST(render_png, EachPlotKindInEachInk) {
    struct ink_case {
        ink colours;
        const char* suffix;
        pixel background, frame_colour;
    };
    const ink_case inks[] = {
        {ink::screen, "screen", black, white},
        {ink::colour_print, "colour", white, black},
        {ink::black_and_white_print, "bw", white, black},
    };
    for (const kind_case& k : kinds)
        for (const ink_case& i : inks) {
            SCOPED_TRACE(std::string(k.name) + " " + i.suffix);
            plot_window w;
            k.make(w);
            frame f{1000, 750, i.colours};
            picture p = render_to_png(w, std::string(k.name) + "_" + i.suffix, f);
            ASSERT_EQ(p.width, 1000);
            ASSERT_EQ(p.height, 750);
            std::optional<axes_geometry> g = loop_render::axes_geometry_of(w.rt, w.ax, f);
            ASSERT_TRUE(g);
            // The figure's corner, the frame's left and bottom edges.
            EXPECT_TRUE(p.at(2, 2).near(i.background, 2));
            EXPECT_TRUE(p.at(g->left, g->top + g->height * 0.37).near(i.frame_colour, 60));
            EXPECT_TRUE(
                p.at(g->left + g->width * 0.43, g->top + g->height).near(i.frame_colour, 60));
            // Inside the box, away from curves and grid: the axes' background.
            EXPECT_TRUE(p.has_near(g->left + 12, g->top + g->height - 12, i.background, 3));
            // The known curve point.
            pixel curve = i.colours == ink::black_and_white_print ? black : k.colour;
            EXPECT_TRUE(p.has_near(g->x_to_surface(k.x), g->y_to_surface(k.y), curve))
                << "at " << g->x_to_surface(k.x) << ", " << g->y_to_surface(k.y);
            if (i.colours == ink::black_and_white_print) {
                std::size_t coloured = 0;
                for (const pixel& q : p.px)
                    coloured += q.coloured();
                EXPECT_EQ(coloured, 0u);
            }
        }
}

TEST(render_png, PoleZeroMarkersAreCrossesAndRings) {
    plot_window w;
    pole_zero(w);
    frame f;
    picture p = render_to_png(w, "pole_zero_markers", f);
    auto g = loop_render::axes_geometry_of(w.rt, w.ax, f);
    const double pt = loop_render::point_scale(f), r = 6 * pt; // marker size 12
    // A zero: a magenta ring, hollow in the middle.
    double zx = g->x_to_surface(-2.5e5), zy = g->y_to_surface(0);
    EXPECT_TRUE(p.has_near(zx + r, zy, magenta));
    EXPECT_TRUE(p.has_near(zx, zy - r, magenta));
    EXPECT_TRUE(p.at(zx + 0.4 * r, zy - 0.4 * r).near(black, 10));
    // A pole: a yellow cross, its arms on the diagonals, not on the axes.
    double px = g->x_to_surface(-4e5), py = g->y_to_surface(6e5);
    EXPECT_TRUE(p.has_near(px + 0.6 * r, py + 0.6 * r, yellow, 1));
    EXPECT_TRUE(p.has_near(px - 0.6 * r, py + 0.6 * r, yellow, 1));
    EXPECT_FALSE(p.at(px + 0.7 * r, py).near(yellow, 60));
}

TEST(render_png, NoiseLegendInTheUpperRightInCurveOrder) {
    for (ink colours : {ink::screen, ink::colour_print}) {
        plot_window w;
        noise(w);
        frame f{1000, 750, colours};
        picture p = render_to_png(w, colours == ink::screen ? "legend_screen" : "legend_print", f);
        auto g = loop_render::axes_geometry_of(w.rt, w.ax, f);
        // The upper right corner of the plot box holds the legend alone.
        const double pt = loop_render::point_scale(f);
        const double x1 = g->left + g->width, x0 = x1 - 150 * pt, y0 = g->top,
                     y1 = g->top + 62 * pt;
        auto yl = p.find(yellow, x0, y0, x1, y1), mg = p.find(magenta, x0, y0, x1, y1),
             cy = p.find(cyan, x0, y0, x1, y1);
        EXPECT_GT(yl.n, 30);
        EXPECT_GT(mg.n, 30);
        EXPECT_GT(cy.n, 30);
        // One row per curve, in the curves' order, top down.
        EXPECT_LT(yl.mean_y, mg.mean_y);
        EXPECT_LT(mg.mean_y, cy.mean_y);
        // The labels: white letters on the black legend on screen, black on
        // white paper.
        pixel letters = colours == ink::screen ? white : black;
        EXPECT_GT(p.find(letters, x0, y0, x1 - 12, y1, 60).n, 200);
        // No letters in the upper left: the legend is not there.
        EXPECT_EQ(
            p.find(letters, g->left + 12 * pt, y0 + 12 * pt, g->left + g->width / 2, y1, 60).n, 0);
    }
}

// A horizontal line across a small figure, for the curve details.
struct line_figure {
    plot_window w;
    frame f{576, 432};
    handle line = 0;
    explicit line_figure(std::vector<double> x, std::vector<double> y, const std::string& style) {
        line = plot(w.rt, {{std::move(x), std::move(y), style}})[0];
        set_line_width(w.rt, line, 3);
        axis(w.rt, {0, 10, -1, 1});
    }
    picture draw() { return from_image(loop_render::render_image(w.rt, w.figure, f)); }
    axes_geometry geometry() const { return *loop_render::axes_geometry_of(w.rt, w.ax, f); }
};

// Changes between ink and background along the row at y from x0 to x1.
int transitions(const picture& p, double y, double x0, double x1, pixel ink) {
    int n = 0;
    bool was = false;
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
        bool is = p.at(x, y).near(ink, 80);
        n += is != was && x != static_cast<int>(x0);
        was = is;
    }
    return n;
}

TEST(render_png, LineStylesDashAndDot) {
    struct style_case {
        const char* style;
        int fewest, most; // transitions along the line's middle third
    };
    const style_case cases[] = {
        {"-", 0, 0},
        {"--", 8, 60},
        {":", 16, 200},
        {"-.", 12, 120},
    };
    for (const style_case& c : cases) {
        line_figure lf({0, 10}, {0, 0}, c.style);
        picture p = lf.draw();
        axes_geometry g = lf.geometry();
        const double y = g.y_to_surface(0);
        int n = transitions(p, y, g.x_to_surface(3.3), g.x_to_surface(6.6), yellow);
        EXPECT_GE(n, c.fewest) << c.style;
        EXPECT_LE(n, c.most) << c.style;
        EXPECT_TRUE(p.has_near(g.x_to_surface(5), y, yellow, 5)) << c.style;
    }
    // "none" draws no line, only markers (here none at all in the middle).
    line_figure none({0, 10}, {0, 0}, "");
    set_line_style(none.w.rt, none.line, "none");
    picture p = none.draw();
    axes_geometry g = none.geometry();
    EXPECT_FALSE(p.has_near(g.x_to_surface(5), g.y_to_surface(0), yellow));
}

TEST(render_png, NaNBreaksALineAndFarPointsAreClipped) {
    const double nan = std::nan("");
    line_figure lf({1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, nan, 0, 0, 1e300, 0, 0}, "-");
    picture p = lf.draw();
    axes_geometry g = lf.geometry();
    const double y = g.y_to_surface(0);
    EXPECT_TRUE(p.has_near(g.x_to_surface(2.5), y, yellow));
    EXPECT_FALSE(p.has_near(g.x_to_surface(4), y, yellow, 3)); // the gap of the NaN
    EXPECT_TRUE(p.has_near(g.x_to_surface(5.5), y, yellow));
    // The segments to and from 1e300 run straight up through the top of the
    // box at 6 and 8, nothing between them is drawn, nothing above the box.
    EXPECT_TRUE(p.has_near(g.x_to_surface(6), g.top + g.height * 0.25, yellow, 3));
    EXPECT_TRUE(p.has_near(g.x_to_surface(8), g.top + g.height * 0.25, yellow, 3));
    EXPECT_FALSE(p.has_near(g.x_to_surface(7), y, yellow, 3));
    EXPECT_FALSE(p.find(yellow, 0, 0, lf.f.width, g.top - 3).n > 0);
}

TEST(render_png, LogAxesSkipNonPositiveValues) {
    plot_window w;
    handle l = semilogx(w.rt, {{{-10, 0, 10, 100, 1000}, {1, 1, 1, 1, 1}, ""}})[0];
    set_line_width(w.rt, l, 2);
    axis(w.rt, {1, 1e4, 0, 2});
    frame f{576, 432};
    picture p = from_image(loop_render::render_image(w.rt, w.figure, f));
    auto g = loop_render::axes_geometry_of(w.rt, w.ax, f);
    const double y = g->y_to_surface(1);
    EXPECT_TRUE(p.has_near(g->x_to_surface(30), y, yellow));
    EXPECT_FALSE(p.has_near(g->x_to_surface(3), y, yellow, 3));
}

TEST(render_png, DeviceScaleSharpensTheSamePicture) {
    plot_window w;
    transfer(w);
    frame f{500, 375};
    loop_render::image one = loop_render::render_image(w.rt, w.figure, f, 1);
    loop_render::image two = loop_render::render_image(w.rt, w.figure, f, 2);
    EXPECT_EQ(one.width, 500);
    EXPECT_EQ(two.width, 1000);
    EXPECT_EQ(two.height, 750);
    EXPECT_GE(two.stride, 4 * two.width);
    EXPECT_EQ(two.pixels.size(), static_cast<std::size_t>(two.stride) * two.height);
    // The curve point lands at twice the coordinates.
    auto g = loop_render::axes_geometry_of(w.rt, w.ax, f);
    double x = g->x_to_surface(1e7), y = g->y_to_surface(transfer_db(1e7));
    EXPECT_TRUE(from_image(one).has_near(x, y, yellow));
    EXPECT_TRUE(from_image(two).has_near(2 * x, 2 * y, yellow));
    EXPECT_TRUE(loop_render::render_image(w.rt, w.figure, frame{0, 0}).pixels.empty());
    // A frame of fractional size leaves no byte of the picture unwritten:
    // the same figure gives the same bytes however the memory came.
    const frame odd{400.4, 300.6};
    loop_render::image a = loop_render::render_image(w.rt, w.figure, odd, 1.3);
    {
        // Memory full of something else, handed back for the next picture.
        std::vector<unsigned char> garbage(a.pixels.size(), 0xA5);
        asm volatile("" : : "r"(garbage.data()) : "memory");
    }
    loop_render::image b = loop_render::render_image(w.rt, w.figure, odd, 1.3);
    EXPECT_EQ(a.width, 521);
    EXPECT_TRUE(std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), b.pixels.end()));
    EXPECT_THROW(loop_render::render_image(w.rt, w.ax, f), std::runtime_error);
}

} // namespace
} // namespace render_test
