// The data window an axes shows and the mapping between data and surface
// that the zoom and the cursor read-out use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "picture.h"
#include "plot_kinds.h"

namespace render_test {
namespace {

using loop_render::automatic_limits;
using loop_render::axes_geometry_of;
using loop_render::frame;

// Used as gaps in the sample data below: a point with either value in x or y should not stretch
// the limits.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One curve and the window expected for it. `x` and `y` pair up by index, and `expected` holds x
// low, x high, y low, y high, the order in which `automatic_limits` returns them.
struct limits_case {
    const char* what;
    std::vector<double> x, y;
    std::string style;
    bool log_x;
    std::array<double, 4> expected;
};

TEST(geometry, AutomaticLimitsWidenToWholeTicksAndDecades) {
    // A dropped point must go as a pair: in the NaN and Inf case the y values 5 and 9 belong to
    // the bad x values, so y ends at 2, and on the log axis both 99s go with x = -1 and 0. In the
    // marker case the data already ends on multiples of 0.2, yet each side moves out by another
    // 0.2, -1.2 to -1.4 for example, while a plain line may touch the frame.
    const limits_case cases[] = {
        {"whole ticks", {0, 2e-5}, {0, 1.27}, "", false, {0, 2e-5, 0, 1.4}},
        {"negative data", {-3.2, 7.9}, {-47, 2.5}, "", false, {-4, 8, -50, 10}},
        {"whole decades", {1.5e5, 9e7}, {-60, 0}, "", true, {1e5, 1e8, -60, 0}},
        {"flat curve", {1, 2, 3}, {5, 5, 5}, "", false, {1, 3, 4.4, 5.6}},
        {"one point at zero", {0}, {0}, "x", false, {-1, 1, -1, 1}},
        {"one decade value", {1e6}, {1}, "", true, {1e5, 1e7, 0.9, 1.1}},
        {"NaN and Inf left out", {1, nan, 2, inf}, {1, 5, 2, 9}, "", false, {1, 2, 1, 2}},
        {"non-positive x left out on log",
         {-1, 0, 10, 100},
         {99, 99, 1, 2},
         "",
         true,
         {10, 100, 1, 2}},
        {"markers kept off the frame",
         {-1.2, -0.4},
         {-0.6, 0.6},
         "x",
         false,
         {-1.4, -0.2, -0.8, 0.8}},
        {"no data", {}, {}, "", false, {0, 1, 0, 1}},
    };
    for (const limits_case& c : cases) {
        // A new window for each case, so that no curve or log scale from the case before affects
        // the limits.
        plot_window w;
        if (c.log_x)
            semilogx(w.rt, {{c.x, c.y, c.style}});
        else
            plot(w.rt, {{c.x, c.y, c.style}});
        std::array<double, 4> got = automatic_limits(w.rt, w.ax);
        // The tolerance is relative above 1 and absolute below it: 0.1 for a limit of 1e8, 1e-9
        // for one of 2e-5.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9 * std::max(1.0, std::fabs(c.expected[i])))
                << c.what << " [" << i << "]";
    }
}

// Sets the three sources of limits one on top of the other without clearing any, so each step
// shows which one wins.
TEST(geometry, ZoomOverAxisLimitsOverAutomatic) {
    plot_window w;
    transfer(w);
    frame f;
    auto g = axes_geometry_of(w.rt, w.ax, f);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->log_x);
    EXPECT_FALSE(g->log_y);
    EXPECT_DOUBLE_EQ(g->x0, 1e5);
    EXPECT_DOUBLE_EQ(g->x1, 1e8);

    // `axis` takes no handle and works on the current axes, which the `plot_window` constructor
    // made `w.ax`.
    axis(w.rt, {1e6, 1e7, -40, 0});
    g = axes_geometry_of(w.rt, w.ax, f);
    // Compared exactly, since limits given by hand must not be widened to whole ticks.
    EXPECT_EQ((std::array<double, 4>{g->x0, g->x1, g->y0, g->y1}),
              (std::array<double, 4>{1e6, 1e7, -40, 0}));
    zoom_to(w.rt, w.ax, {2e6, 4e6, -10, -5});
    g = axes_geometry_of(w.rt, w.ax, f);
    EXPECT_EQ((std::array<double, 4>{g->x0, g->x1, g->y0, g->y1}),
              (std::array<double, 4>{2e6, 4e6, -10, -5}));
    // Limits a log axis cannot show give way to the automatic ones.
    zoom_to(w.rt, w.ax, {-5, 4e6, -10, -5});
    g = axes_geometry_of(w.rt, w.ax, f);
    // The fallback is per direction: x skips the earlier `axis` limit of 1e6 and returns to the
    // automatic 1e5, while y keeps the zoom's -10.
    EXPECT_DOUBLE_EQ(g->x0, 1e5);
    EXPECT_DOUBLE_EQ(g->y0, -10);
}

TEST(geometry, DataAndSurfaceMapBothWays) {
    plot_window w;
    transfer(w);
    for (const frame& f : {frame{1000, 750}, frame{576, 432}, frame{300, 200}}) {
        auto g = axes_geometry_of(w.rt, w.ax, f);
        ASSERT_TRUE(g);
        EXPECT_GT(g->left, 0);
        EXPECT_LT(g->left + g->width, f.width);
        EXPECT_GT(g->top, 0);
        EXPECT_LT(g->top + g->height, f.height);
        EXPECT_NEAR(g->x_to_surface(1e5), g->left, 1e-9);
        EXPECT_NEAR(g->x_to_surface(1e8), g->left + g->width, 1e-9);
        // A decade is a third of the width on a three-decade axis.
        EXPECT_NEAR(g->x_to_surface(1e6) - g->left, g->width / 3, 1e-9);
        // Surface y grows downwards, so the low data limit lies on the bottom edge of the box and
        // the high one on the top.
        EXPECT_NEAR(g->y_to_surface(g->y0), g->top + g->height, 1e-9);
        EXPECT_NEAR(g->y_to_surface(g->y1), g->top, 1e-9);
        // The round trip is checked as a ratio for x, whose values span decades, and as a
        // difference for y.
        for (double x : {1e5, 3.3e5, 2e7})
            EXPECT_NEAR(g->surface_to_x(g->x_to_surface(x)) / x, 1, 1e-12);
        for (double y : {-80.0, -12.5, 20.0})
            EXPECT_NEAR(g->surface_to_y(g->y_to_surface(y)), y, 1e-9);
        EXPECT_TRUE(g->contains(g->left + 1, g->top + 1));
        EXPECT_FALSE(g->contains(g->left - 1, g->top + 1));
        EXPECT_FALSE(g->contains(g->left + 1, g->top + g->height + 1));
    }
    // No plot box in a frame too small for the margins, and none for a handle
    // that is not an axes.
    EXPECT_FALSE(axes_geometry_of(w.rt, w.ax, frame{60, 40}));
    EXPECT_FALSE(axes_geometry_of(w.rt, w.figure, frame{}));
    EXPECT_FALSE(axes_geometry_of(w.rt, 9999, frame{}));
}

TEST(geometry, LongYLabelsWidenTheLeftMargin) {
    plot_window w;
    step(w);
    frame f;
    const double pt = loop_render::point_scale(f);
    auto plain = axes_geometry_of(w.rt, w.ax, f);
    EXPECT_DOUBLE_EQ(plain->left, 64 * pt);
    // A deep zoom: labels of eight digits.
    zoom_to(w.rt, w.ax, {1e-5, 1.2e-5, 0.9999991, 1.0000012});
    auto deep = axes_geometry_of(w.rt, w.ax, f);
    // The right edge stays put, so whatever the left margin gains the box loses in width.
    EXPECT_GT(deep->left, plain->left + 5 * pt);
    EXPECT_DOUBLE_EQ(deep->left + deep->width, plain->left + plain->width);
    EXPECT_EQ(deep->top, plain->top);
    EXPECT_EQ(deep->height, plain->height);
    // The y label still has its column left of the numbers.
    picture p = from_image(loop_render::render_image(w.rt, w.figure, f));
    // Searches only the rows beside the box, which keeps the title and the x axis texts out of the
    // count. The next check wants the first two pixel columns free of white, so the label is not
    // cut by the picture's edge.
    EXPECT_GT(p.find(white, 0, deep->top, 18 * pt, deep->top + deep->height, 60).n, 50);
    EXPECT_EQ(p.find(white, 0, deep->top, 2, deep->top + deep->height, 60).n, 0);
}

TEST(geometry, AxesGivenAnAreaShareTheFigure) {
    plot_window w;
    transfer(w);
    // A second axes below the first, each in half the figure.
    handle lower = w.rt.create(object_type::axes, w.figure, "lower");
    // `area` is left, bottom, width and height as shares of the figure, counted from the bottom: a
    // bottom of 0.5 gives the upper half, although surface y runs the other way.
    w.rt.modify(w.ax, property::axes_style, [](graphics_object& o) {
        o.area = std::array<double, 4>{0, 0.5, 1, 0.5};
    });
    w.rt.modify(lower, property::axes_style, [](graphics_object& o) {
        o.area = std::array<double, 4>{0, 0, 1, 0.5};
        o.color = colours::black;
        o.x_color = colours::white;
        o.y_color = colours::white;
    });
    // `plot` draws into the current axes, so `lower` has to be made current first or the line
    // would land in the upper box.
    axes(w.rt, lower);
    for (handle l : plot(w.rt, {{{0, 1}, {0, 1}, "-y"}}))
        set_line_width(w.rt, l, 1.5);
    const frame f{720, 540};
    auto upper_box = axes_geometry_of(w.rt, w.ax, f);
    auto lower_box = axes_geometry_of(w.rt, lower, f);
    ASSERT_TRUE(upper_box && lower_box);
    EXPECT_GT(upper_box->top, 0);
    EXPECT_LT(upper_box->top + upper_box->height, f.height / 2);
    EXPECT_GT(lower_box->top, f.height / 2);
    EXPECT_LT(lower_box->top + lower_box->height, f.height);
    // Only the right edges are compared, because the left margin can widen with each axes' own y
    // labels.
    EXPECT_DOUBLE_EQ(upper_box->left + upper_box->width, lower_box->left + lower_box->width);
    // Both are drawn, each curve in its own box.
    picture p = from_image(loop_render::render_image(w.rt, w.figure, f));
    auto in_box = [&](const loop_render::axes_geometry& g) {
        // The box is taken in by 2 on each side so that only its inside counts, not the frame line
        // or a curve in the other half.
        return p.find(yellow, g.left + 2, g.top + 2, g.left + g.width - 2, g.top + g.height - 2, 60)
            .n;
    };
    EXPECT_GT(in_box(*upper_box), 50);
    EXPECT_GT(in_box(*lower_box), 50);
}

} // namespace
} // namespace render_test
