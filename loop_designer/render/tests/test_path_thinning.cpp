// Thinning a curve's path: straight runs become one segment, every point
// left out lies within the tolerance of what is drawn, and a picture of the
// plot kinds changes no more than cairo's own rounding does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "picture.h"
#include "plot_kinds.h"
#include "render/figure_parts.h"
#include "render/path_thinning.h"

namespace render_test {
namespace {

using point = std::pair<double, double>;

// The points of the path the thinning gave cairo, per subpath.
std::vector<std::vector<point>> thinned(const std::vector<std::vector<point>>& runs, double tol) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    cairo_t* cr = cairo_create(s);
    loop_render::thinning_path path(cr, tol);
    for (const auto& run : runs) {
        path.move_to(run[0].first, run[0].second);
        for (std::size_t i = 1; i < run.size(); ++i)
            path.line_to(run[i].first, run[i].second);
    }
    path.flush();
    cairo_path_t* p = cairo_copy_path(cr);
    std::vector<std::vector<point>> out;
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const cairo_path_data_t& d = p->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO)
            out.emplace_back();
        if (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)
            out.back().emplace_back(p->data[i + 1].point.x, p->data[i + 1].point.y);
    }
    cairo_path_destroy(p);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

double distance_to_segment(point p, point a, point b) {
    double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
}

double farthest_left_out(const std::vector<point>& in, const std::vector<point>& out) {
    double worst = 0;
    for (const point& p : in) {
        double best = 1e300;
        for (std::size_t i = 1; i < out.size(); ++i)
            best = std::min(best, distance_to_segment(p, out[i - 1], out[i]));
        worst = std::max(worst, best);
    }
    return worst;
}

TEST(path_thinning, StraightRunsBecomeOneSegment) {
    std::vector<point> line;
    for (int i = 0; i <= 100; ++i)
        line.emplace_back(i, 2 * i + 1);
    auto out = thinned({line}, 0.02);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (std::vector<point>{{0, 1}, {100, 201}}));
    // A tolerance of 0 keeps every point that is not exactly in line (cairo
    // itself merges those).
    std::vector<point> curve;
    for (int i = 0; i < 100; ++i)
        curve.emplace_back(i, i * i * 0.01);
    EXPECT_EQ(thinned({curve}, 0)[0].size(), curve.size());
    EXPECT_LT(thinned({curve}, 0.02)[0].size(), curve.size());
}

TEST(path_thinning, EveryPointLeftOutStaysNearTheDrawnPath) {
    struct shape {
        const char* name;
        std::function<point(int)> at;
        int n;
    };
    const shape shapes[] = {
        {"sine",
         [](int i) {
             return point{i * 0.85, 300 + 200 * std::sin(i * 0.01)};
         },
         1000},
        {"zigzag above the tolerance",
         [](int i) {
             return point{i, (i % 2) * 0.5};
         },
         200},
        {"turning back",
         [](int i) {
             return point{50 * std::cos(i * 0.05), 50 * std::sin(i * 0.05)};
         },
         400},
        {"dense in one column",
         [](int i) {
             return point{10 + i * 1e-4, (i % 7) * 3.0};
         },
         300},
        {"steps",
         [](int i) {
             return point{i / 10 * 5.0 + (i % 10) * 0.001, (i / 10) % 2 * 40.0};
         },
         300},
    };
    const double tol = 0.02;
    for (const shape& s : shapes) {
        std::vector<point> in;
        for (int i = 0; i < s.n; ++i)
            in.push_back(s.at(i));
        auto out = thinned({in}, tol);
        ASSERT_EQ(out.size(), 1u) << s.name;
        // cairo keeps paths in fixed point of 1/256 unit.
        const double q = 1.0 / 256;
        EXPECT_LE(std::hypot(out[0].front().first - in.front().first,
                             out[0].front().second - in.front().second),
                  q)
            << s.name;
        EXPECT_LE(std::hypot(out[0].back().first - in.back().first,
                             out[0].back().second - in.back().second),
                  q)
            << s.name;
        // Within the tolerance across the run, a little more at its ends.
        EXPECT_LE(farthest_left_out(in, out[0]), 1.5 * tol + q) << s.name;
    }
    // A zigzag of half a unit keeps all its corners.
    std::vector<point> zig;
    for (int i = 0; i < 50; ++i)
        zig.emplace_back(i, (i % 2) * 0.5);
    EXPECT_EQ(thinned({zig}, tol)[0].size(), zig.size());
    // Subpaths stay apart.
    EXPECT_EQ(thinned({{{0, 0}, {1, 0}, {2, 0}}, {{5, 5}, {6, 6}, {7, 7}}}, tol).size(), 2u);
}

TEST(path_thinning, PicturesChangeNoMoreThanCairosRounding) {
    // Leaving out only exactly collinear points already moves cairo's
    // tessellation by up to 17 of 255 on a few edge pixels; the thinning may
    // change no pixel by more than 24 of 255, and at most 0.5% of them.
    for (int kind = 0; kind < 3; ++kind) {
        plot_window w;
        if (kind == 0)
            transfer(w);
        else if (kind == 1)
            step(w);
        else
            noise(w);
        loop_render::frame f;
        auto g = *loop_render::axes_geometry_of(w.rt, w.ax, f);
        picture pics[2];
        for (int thin = 0; thin < 2; ++thin) {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 750);
            cairo_t* cr = cairo_create(s);
            loop_render::parts::page p{loop_render::point_scale(f), loop_render::ink::screen,
                                       thin ? loop_render::parts::thinning_tolerance(cr) : 0};
            loop_render::parts::draw_curves(cr, w.rt, w.ax, g, p);
            pics[thin] = from_surface(s);
            cairo_destroy(cr);
            cairo_surface_destroy(s);
        }
        EXPECT_EQ(share_differing(pics[0], pics[1], 24), 0) << kind;
        EXPECT_LT(share_differing(pics[0], pics[1], 0), 0.005) << kind;
    }
}

} // namespace
} // namespace render_test
