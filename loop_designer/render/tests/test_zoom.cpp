// Zoom and read-out in data units, without a window: a drag, the wheel, the
// limits that can be shown and the read-out's numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/zoom.h"

namespace {

using loop_render::axes_geometry;

// A plot box of 400 x 300 units at (100, 50): x 1 .. 1e4 (log), y -60 .. 0.
axes_geometry log_box() {
    axes_geometry g;
    g.left = 100, g.top = 50, g.width = 400, g.height = 300;
    // Surface y grows downwards, so y1 = 0 lies at the top edge (50) and y0 = -60 at the bottom
    // (350). One decade of x is 100 units wide, and one unit of y data is 5 units high.
    g.x0 = 1, g.x1 = 1e4, g.y0 = -60, g.y1 = 0;
    g.log_x = true;
    return g;
}

void expect_limits(const std::array<double, 4>& got, const std::array<double, 4>& wanted,
                   const char* what) {
    // The tolerance is relative for large limits and absolute below 1: 1e4 may be off by 1e-5, a
    // limit of 0 by 1e-9.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], wanted[i], 1e-9 * std::max(1.0, std::abs(wanted[i])))
            << what << " [" << i << "]";
}

TEST(zoom, ADragGivesTheDataRectangleCutToThePlotBox) {
    // Corners are surface positions, wanted is x low, x high, y low, y high. Surface x 200 is one
    // decade from the left edge, so 10; surface y 100 is 50 units below the top, so -10. The
    // direction of the drag must not swap the limits.
    const struct {
        const char* what;
        double ax, ay, bx, by;
        std::array<double, 4> wanted;
    } cases[] = {
        // A quarter of the box's width is one decade; 300 units are 60 dB.
        {"inside, dragged down-right", 200, 100, 300, 200, {10, 100, -30, -10}},
        {"the same dragged up-left", 300, 200, 200, 100, {10, 100, -30, -10}},
        {"beyond the box on every side", 0, 0, 900, 900, {1, 1e4, -60, 0}},
    };
    for (const auto& c : cases)
        expect_limits(loop_render::dragged_limits(log_box(), c.ax, c.ay, c.bx, c.by), c.wanted,
                      c.what);
}

TEST(zoom, TheWheelScalesAboutTheCursorInDecadesOnLogAxes) {
    // The factor multiplies the span and the data point under the cursor stays put. At (300, 200)
    // that is x = 100, y = -30: halving leaves one decade and 15 units on either side, 10 to 1000
    // and -45 to -15. Doubling goes past the present limits, so unlike a drag the result is not
    // cut to the box.
    const struct {
        const char* what;
        double cx, cy, factor;
        std::array<double, 4> wanted;
    } cases[] = {
        {"halved about the centre", 300, 200, 0.5, {10, 1000, -45, -15}},
        {"doubled about the centre", 300, 200, 2, {0.01, 1e6, -90, 30}},
        {"halved about the lower left corner", 100, 350, 0.5, {1, 100, -60, -30}},
        {"unchanged", 250, 120, 1, {1, 1e4, -60, 0}},
    };
    for (const auto& c : cases)
        expect_limits(loop_render::scaled_limits(log_box(), c.cx, c.cy, c.factor), c.wanted,
                      c.what);
}

TEST(zoom, OnlyLimitsTheTicksCanTellApartAreShown) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinity and NaN need a check of their own: infinity passes a test for rising order, and a
    // comparison with NaN is always false. 1e6 and 1e6 + 1e-6 are different doubles, yet too close
    // to be shown.
    const struct {
        const char* what;
        std::array<double, 4> limits;
        bool log_x, shown;
    } cases[] = {
        {"ordinary", {1, 2, -1, 1}, false, true},
        {"decades on log x", {1e-3, 1e9, -1, 1}, true, true},
        {"reversed x", {2, 1, -1, 1}, false, false},
        {"empty y", {1, 2, 3, 3}, false, false},
        {"zero on log x", {0, 10, -1, 1}, true, false},
        {"zero on linear x", {0, 10, -1, 1}, false, true},
        {"infinite", {1, inf, -1, 1}, false, false},
        {"NaN", {1, 2, nan, 1}, false, false},
        {"too close to tell apart", {1e6, 1e6 + 1e-6, -1, 1}, false, false},
        {"close but distinct", {1e6, 1e6 + 1, -1, 1}, false, true},
        {"wider than a double can span", {-1e300, 1e300, -1, 1}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loop_render::showable_limits(c.limits, c.log_x, false), c.shown) << c.what;
}

TEST(zoom, TheReadOutWritesExponentsInThrees) {
    // Four significant digits are kept and trailing zeros dropped. Rounding can carry into the
    // next exponent: 999.96e3 would become 1000e3 and is written 1e6. Unlike the tick labels, the
    // minus is a plain hyphen.
    const std::pair<double, const char*> cases[] = {
        {1.23e6, "1.23e6"}, {-45.6, "-45.6"},    {4.7e-7, "470e-9"}, {12345.6, "12.35e3"},
        {999.96e3, "1e6"},  {1e-3, "1e-3"},      {0, "0"},           {1, "1"},
        {NAN, "NaN"},       {-INFINITY, "-Inf"}, {INFINITY, "Inf"},  {-999.96e-6, "-1e-3"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(loop_render::engineering_text(v), text) << v;
    // At the box's centre: 100 on the log axis, -30 on the linear one;
    // outside the box nothing.
    EXPECT_EQ(loop_render::readout_text(log_box(), 300, 200), "x = 100    y = -30");
    // Surface x 50 is left of the box while y 200 is within it, so one coordinate outside is
    // enough to empty the read-out.
    EXPECT_EQ(loop_render::readout_text(log_box(), 50, 200), "");
}

} // namespace
