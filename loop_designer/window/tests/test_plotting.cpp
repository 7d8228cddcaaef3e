// Plotting into the runtime's axes: colours in turn from the colour order,
// hold, log scale, limits, labels and the legend with its objects.
#include "runtime/plotting.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using loop_runtime::parse_line_style;

// Draws into the plot window's axes through the plotting calls and reads the resulting objects
// back from the runtime. The calls take no axes argument: they work on the current axes, which the
// fixture selects once the program has started. The hold state decides whether a new plot adds to
// the curves or replaces them, and replacing also removes the legend and returns the scale to that
// of the new call.
class plotting : public started_program {
  protected:
    // The base class has to start the program first, because handles() has no axes to offer before
    // that; axes() then makes them current for the calls that follow.
    void SetUp() override {
        started_program::SetUp();
        axes(rt, handles().axes1);
    }
    handle ax() const { return handles().axes1; }
    // Collects the colours in the order of axes_lines, oldest curve first, so they can be compared
    // with the turn in which they were given out.
    std::vector<rgb> line_colours() const {
        std::vector<rgb> out;
        for (handle l : axes_lines(rt, ax()))
            out.push_back(rt.get(l).color);
        return out;
    }
};

const rgb yellow{1, 1, 0}, magenta{1, 0, 1}, cyan{0, 1, 1};

TEST_F(plotting, EveryCallTakesColoursFromTheStartOfTheOrder) {
    EXPECT_EQ(gca(rt), ax());
    // Each curve is x values, y values and a style; an empty style leaves the colour to the order.
    std::vector<handle> first =
        semilogx(rt, {{{1, 10}, {0, 1}, ""}, {{1, 10}, {1, 2}, ""}, {{1, 10}, {2, 3}, ""}});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(line_colours(), (std::vector<rgb>{yellow, magenta, cyan}));
    EXPECT_EQ(rt.get(ax()).x_scale, "log");

    // With hold on the three new curves join the old ones, yet their colours start from yellow
    // again instead of going on with the fourth colour.
    hold(rt, true);
    semilogx(rt, {{{1, 10}, {0, 1}, ""}, {{1, 10}, {1, 2}, ""}, {{1, 10}, {2, 3}, ""}});
    EXPECT_EQ(line_colours(), (std::vector<rgb>{yellow, magenta, cyan, yellow, magenta, cyan}));
    EXPECT_EQ(axes_lines(rt, ax()).front(), first.front()); // oldest first

    // With hold off the old lines are deleted, so their handles become invalid, and plot sets the
    // scale back to linear after semilogx made it logarithmic.
    hold(rt, false);
    std::vector<handle> replaced = plot(rt, {{{0, 1}, {0, 1}, ""}});
    EXPECT_EQ(axes_lines(rt, ax()), replaced);
    EXPECT_FALSE(rt.is_valid(first.front()));
    EXPECT_EQ(rt.get(ax()).x_scale, "linear");
    // The axes keep their black and white through a new plot.
    EXPECT_EQ(rt.get(ax()).color, colours::black);
    EXPECT_EQ(rt.get(ax()).x_color, colours::white);
}

TEST_F(plotting, StylesGiveMarkersLinesAndColours) {
    std::vector<handle> l = plot(rt, {{{-1}, {0}, "x"}, {{-2}, {1}, "o"}, {{1, 2}, {3, 4}, "-ro"}});
    EXPECT_EQ(rt.get(l[0]).marker, "x");
    // A marker without a line style draws no line.
    EXPECT_EQ(rt.get(l[0]).line_style, "none");
    EXPECT_EQ(rt.get(l[0]).color, yellow);
    EXPECT_EQ(rt.get(l[1]).marker, "o");
    EXPECT_EQ(rt.get(l[1]).color, magenta);
    EXPECT_EQ(rt.get(l[2]).line_style, "-");
    EXPECT_EQ(rt.get(l[2]).marker, "o");
    // The letter r overrides the turn, which would have given this third curve cyan.
    EXPECT_EQ(rt.get(l[2]).color, (rgb{1, 0, 0}));

    // The last case has a colour letter in front, which must not end up in the line style.
    const std::pair<const char*, const char*> styles[] = {
        {"--", "--"}, {":", ":"}, {"-.", "-."}, {"-", "-"}, {"b--", "--"}};
    for (const auto& [text, style] : styles)
        EXPECT_EQ(parse_line_style(text).line_style, style) << text;
    EXPECT_THROW(parse_line_style("q"), runtime_error);
    // Two x values against one y value are refused.
    EXPECT_THROW(plot(rt, {{{1, 2}, {1}, ""}}), runtime_error);
}

TEST_F(plotting, LegendSitsBesideTheAxesWithTextsThenSamples) {
    semilogx(rt, {{{1, 10}, {0, 1}, ""}, {{1, 10}, {1, 2}, ""}});
    legend_result lg = legend(rt, {"S-D Noise", "VCO Noise"});
    const graphics_object& legend_object = rt.get(lg.legend);
    EXPECT_EQ(legend_object.type, object_type::legend);
    // The legend hangs on the figure and only refers to the axes through plot_axes, which is why
    // it does not count among the axes' children below.
    EXPECT_EQ(legend_object.parent, handles().fighandle);
    EXPECT_EQ(legend_object.plot_axes, ax());
    // Two curves give four objects: texts at 0 and 1, then samples at 2 and 3, so the sample of
    // curve i is at 2 + i.
    ASSERT_EQ(lg.objects.size(), 4u);
    EXPECT_EQ(rt.get(lg.objects[0]).string, "S-D Noise");
    EXPECT_EQ(rt.get(lg.objects[1]).string, "VCO Noise");
    EXPECT_EQ(rt.get(lg.objects[2]).color, yellow);
    EXPECT_EQ(rt.get(lg.objects[3]).color, magenta);
    // The axes' children stay the curves alone.
    EXPECT_EQ(rt.get(ax()).children.size(), 2u);

    // A second legend replaces the first, and a plot with hold off then deletes the legend along
    // with the curves it described.
    legend_result again = legend(rt, {"Total Noise"});
    EXPECT_FALSE(rt.is_valid(lg.legend));
    EXPECT_TRUE(rt.is_valid(again.legend));
    hold(rt, false);
    plot(rt, {{{0, 1}, {0, 1}, ""}});
    EXPECT_FALSE(rt.is_valid(again.legend));
}

TEST_F(plotting, LimitsLabelsGridAndZoom) {
    axis(rt, {1e3, 1e6, -150, -50});
    title(rt, "Output Phase Noise of Synthesizer");
    xlabel(rt, "Frequency Offset (Hz)");
    ylabel(rt, "L(f) (dBc/Hz)");
    grid(rt, true);
    zoom(rt, true);
    const graphics_object& a = rt.get(ax());
    ASSERT_TRUE(a.limits.has_value());
    EXPECT_EQ(*a.limits, (std::array<double, 4>{1e3, 1e6, -150, -50}));
    EXPECT_EQ(a.title, "Output Phase Noise of Synthesizer");
    EXPECT_EQ(a.x_label, "Frequency Offset (Hz)");
    EXPECT_EQ(a.y_label, "L(f) (dBc/Hz)");
    EXPECT_TRUE(a.grid);
    EXPECT_TRUE(a.zoom);
    // The lower and upper x limits are equal here; such an empty range is refused.
    EXPECT_THROW(axis(rt, {10, 10, 0, 1}), runtime_error);
}

} // namespace
} // namespace window_test
