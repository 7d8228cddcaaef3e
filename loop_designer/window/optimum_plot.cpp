/*
 * Turns a finished search into two plots and two lines of text in a tool window.
 * open_optimum_window builds the window with tagged controls and empty axes, and draw_optimum
 * later finds them by tag and fills them, so the tags tie the two together. The data goes from the
 * search's curve through drawn_points, which filters and sorts it, and scale_for, which picks the
 * jitter unit, to draw_one, which draws one axes at a time. The plotting calls act on the current
 * axes, so their order matters.
 */
#include "window/optimum_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/plotting.h"
#include "window/control_builders.h"
#include "window/parts_texts.h"

namespace loop_window {

namespace lr = loop_runtime;
namespace parts = loop_engine::parts;

namespace {

const char* const arrow = " \u2192 ";

// jitter_fs is in femtoseconds, so it is brought to seconds before engineering picks the prefix:
// 1870 fs becomes 1.87e-12 s and reads as 1.87 ps. A point without a jitter gives a dash.
std::string jitter_text(const parts::search_point& p) {
    return p.jitter_fs ? engineering(*p.jitter_fs * 1e-15, "s") : std::string("-");
}

// The drawn curve: the points where the design works, in fo order.
std::vector<parts::search_point> drawn_points(const optimum_outcome& o) {
    std::vector<parts::search_point> points;
    for (const parts::search_point& p : o.search.curve)
        if (p.ok())
            points.push_back(p);
    // The curve is drawn as a line joining the points in the order given, so points out of fo
    // order would make it double back.
    std::sort(points.begin(), points.end(),
              [](const auto& a, const auto& b) { return a.fo < b.fo; });
    return points;
}

// The jitter in fs, or in ps once it reaches a picosecond, for its axis.
struct jitter_scale {
    // Multiplies a jitter in fs to give the unit named in label.
    double per_fs;
    const char* label;
};
jitter_scale scale_for(const std::vector<parts::search_point>& points) {
    // Starting from 0 makes an empty list choose fs. Every point passed must hold a jitter, since
    // it is read unchecked. A largest value of 2310 gives the factor 1e-3 and an axis reaching
    // 2.31 ps, while 999 stays in fs.
    double most = 0;
    for (const parts::search_point& p : points)
        most = std::max(most, *p.jitter_fs);
    return most >= 1000 ? jitter_scale{1e-3, "RMS jitter (ps)"}
                        : jitter_scale{1, "RMS jitter (fs)"};
}

// A fo marked: a dashed upright line over the axes' height, and a marker
// where the curve passes (none when the design has no value there).
struct fo_marker {
    double fo;
    // In the units of the axis, so a jitter is already scaled when it gets here.
    std::optional<double> y;
    // A colour letter appended to the line style: "r" gives "--r" for the line and "or" for the
    // marker.
    const char* colour;
};

// The searched range of fo and the marked fo values exactly, and the values
// with a margin; a value that hardly moves (the phase margin of a loop
// without parasitics stays put as fo moves) gets a few units either side
// rather than its rounding noise magnified.
std::array<double, 4> limits_of(const std::vector<double>& fo, const std::vector<double>& y,
                                const std::vector<fo_marker>& marks, double least_span) {
    // Both lists must hold at least one value, as the iterators are dereferenced at once; draw_one
    // calls this only when fo is not empty.
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    const double mid = (*lo + *hi) / 2;
    // Half the height shown: 0.55 of the spread leaves a twentieth of it free above and below.
    // Phase margins of 58.0 to 58.2 with a least_span of 10 give max(0.11, 5, 2.905) = 5, so the
    // axis runs from 53.1 to 63.1. The 1e-9 keeps the height above zero when all values are 0.
    const double half = std::max({(*hi - *lo) * 0.55, least_span / 2, std::fabs(mid) * 0.05, 1e-9});
    auto [left, right] = std::minmax_element(fo.begin(), fo.end());
    double x0 = *left, x1 = *right;
    for (const fo_marker& m : marks) {
        x0 = std::min(x0, m.fo);
        x1 = std::max(x1, m.fo);
    }
    // A single fo with no other mark would give a range of no width, so it is stretched by 1 %:
    // 100 kHz alone gives 100 to 101 kHz.
    return {x0, x1 > x0 ? x1 : x0 * 1.01, mid - half, mid + half};
}

// Draws one curve with its marks. fo and y must be of equal length, and ax stays the current axes
// on return, which lets the caller add a title or label to it.
void draw_one(lr::runtime& rt, lr::handle ax, const std::vector<double>& fo,
              const std::vector<double>& y, const std::vector<fo_marker>& marks,
              const std::string& y_label, double least_span) {
    lr::axes(rt, ax);
    // With hold off the first plot call replaces what an earlier search left in these axes.
    lr::hold(rt, false);
    // Without points there are no limits to work out, so the marks are left out as well.
    if (fo.empty()) {
        lr::plot(rt, {});
    } else {
        const std::array<double, 4> limits = limits_of(fo, y, marks, least_span);
        lr::set_line_width(rt, lr::semilogx(rt, {{fo, y, "-b"}}).front(), 1.5);
        // From here on each call adds to the curve instead of replacing it.
        lr::hold(rt, true);
        for (const fo_marker& m : marks) {
            // The upright line needs two points at the same fo, and takes its ends from the limits
            // worked out above, so it fills the height exactly.
            std::vector<lr::series> drawn{
                {{m.fo, m.fo}, {limits[2], limits[3]}, std::string("--") + m.colour}};
            if (m.y)
                drawn.push_back({{m.fo}, {*m.y}, std::string("o") + m.colour});
            lr::semilogx(rt, drawn);
        }
        lr::hold(rt, false);
        // Set after the last curve and mark are in, so that the range shown is the computed one
        // and not one chosen by a plot call.
        lr::axis(rt, limits);
    }
    lr::ylabel(rt, y_label);
    lr::grid(rt, true);
    lr::zoom(rt, true);
}

} // namespace

// Without a best point there is nothing to compare, and the sentence says so instead. fz/fo is
// added to three significant digits, so 0.12345 reads 0.123.
std::string optimum_gain_text(const optimum_outcome& o) {
    if (!o.search.best)
        return "The design fails at every fo searched.";
    const parts::search_point& b = *o.search.best;
    std::string text =
        jitter_text(o.typed) + arrow + jitter_text(b) + " at fo = " + engineering(b.fo, "Hz");
    if (o.fz_searched) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.3g", b.fz_fo);
        text += std::string(", fz/fo = ") + ratio;
    }
    return text;
}

std::string optimum_skipped_text(const optimum_outcome& o) {
    const std::size_t n = o.search.skipped.size();
    if (n == 0)
        return {};
    return std::to_string(n) + (n == 1 ? " design" : " designs") +
           " failed and are not drawn: " + o.search.skipped.front().reason;
}

lr::handle find_optimum_window(const lr::runtime& rt) {
    return find_tool_figure(rt, optimum_figure_tag);
}

lr::handle open_optimum_window(lr::runtime& rt) {
    return open_tool_figure(
        rt, optimum_figure_tag, "Optimum Bandwidth", {140, 100, 820, 660},
        [](lr::runtime& rt, lr::handle fig) {
            add_control(rt, fig,
                        {lr::control_style::text, optimum_gain_tag, "", {0, 0, 1, 1}, "", ""});
            // The callback name is built from the tag just as define_optimum_callbacks builds it;
            // the two must stay equal for the button to find its callback.
            add_control(rt, fig,
                        {lr::control_style::pushbutton,
                         use_optimum_tag,
                         "Use this fo",
                         {0, 1, 1, 1},
                         std::string(use_optimum_tag) + "_Callback",
                         "Types the optimum into the design window and applies it"});
            add_control(rt, fig,
                        {lr::control_style::text, optimum_skipped_tag, "", {1, 0, 1, 2}, "", ""});
            // The two axes share one grid cell: this one takes its upper half, the next its lower
            // half.
            add_light_axes(rt, fig, optimum_jitter_axes_tag,
                           {{2, 0, 1, 2}, {{0, 0.5, 1, 0.5}}, {}});
            add_light_axes(rt, fig, optimum_pm_axes_tag, {{2, 0, 1, 2}, {{0, 0, 1, 0.5}}, {}});
        });
}

void draw_optimum(lr::runtime& rt, lr::handle figure, const optimum_outcome& o) {
    const lr::handle jitter_ax = tagged_object(rt, figure, optimum_jitter_axes_tag);
    const lr::handle pm_ax = tagged_object(rt, figure, optimum_pm_axes_tag);
    // Nothing has been changed yet at this point, so a figure lacking either axes is left as it
    // was.
    if (jitter_ax == 0 || pm_ax == 0)
        return;
    // Selecting axes for drawing can make this figure current, so the former one is noted here and
    // put back at the end.
    const lr::handle current = rt.current_figure();
    const std::vector<parts::search_point> points = drawn_points(o);
    const jitter_scale scale = scale_for(points);
    // The phase margin has its own fo list because a point may have a jitter but no phase margin;
    // each pair of lists must stay equal in length.
    std::vector<double> fo, jitter, pm_fo, pm;
    for (const parts::search_point& p : points) {
        fo.push_back(p.fo);
        jitter.push_back(*p.jitter_fs * scale.per_fs);
        if (p.pm) {
            pm_fo.push_back(p.fo);
            pm.push_back(*p.pm);
        }
    }
    // The typed design may have failed and have no jitter. It then gets its upright line but no
    // marker on the curve.
    auto scaled = [&](const parts::search_point& p) -> std::optional<double> {
        if (!p.jitter_fs)
            return std::nullopt;
        return *p.jitter_fs * scale.per_fs;
    };
    std::vector<fo_marker> jitter_marks, pm_marks;
    if (o.search.best) {
        jitter_marks.push_back({o.search.best->fo, scaled(*o.search.best), "r"});
        pm_marks.push_back({o.search.best->fo, o.search.best->pm, "r"});
    }
    // Added after the optimum, so the black mark is drawn later than the red one where both share
    // an fo.
    jitter_marks.push_back({o.typed.fo, scaled(o.typed), "k"});
    pm_marks.push_back({o.typed.fo, o.typed.pm, "k"});

    draw_one(rt, jitter_ax, fo, jitter, jitter_marks, scale.label, 0.0);
    // Goes to the jitter axes, which draw_one has just left current, so it must come before the
    // phase margin is drawn.
    lr::title(rt, "RMS jitter against fo: optimum in red, typed fo in black");
    draw_one(rt, pm_ax, pm_fo, pm, pm_marks, "Phase margin (deg)", 10.0);
    lr::xlabel(rt, "fo (Hz)");

    rt.set_string(tagged_object(rt, figure, optimum_gain_tag), optimum_gain_text(o));
    rt.set_string(tagged_object(rt, figure, optimum_skipped_tag), optimum_skipped_text(o));
    rt.set_enable(tagged_object(rt, figure, use_optimum_tag), o.search.best ? "on" : "off");
    if (current != 0 && rt.is_valid(current))
        rt.set_current_figure(current);
}

} // namespace loop_window
