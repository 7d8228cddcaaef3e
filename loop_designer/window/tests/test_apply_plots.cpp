// What Apply draws: the curves of each plot kind for known designs, colours
// and hold over the sweep, the legend, the mask, the finish, and the plot
// window brought back when it was closed.
#include <cmath>
#include <regex>

#include "apply_fixture.h"

namespace window_test {
namespace {

// Applies known designs and reads back the curves, axes, legend and result fields they leave in
// the plot window. The expected numbers follow from loop theory or from the sampling rules, so
// they can be checked by hand. Several tests apply more than once in one program: settings stay
// typed between runs, and a run that ends early leaves hold on, so the next run adds to its curves
// instead of replacing them. Curves are addressed by index in drawing order, case by case.
const rgb yellow{1, 1, 0}, magenta{1, 0, 1}, cyan{0, 1, 1}, red{1, 0, 0};

// Two sources, the detector and the VCO with its offset, so each case draws three curves: one per
// source and the total.
const std::vector<setting> noise_design{{"fo_value", "1e6"},         {"pll_plot_type", "noise"},
                                        {"ref_freq_value", "5e7"},   {"out_freq_value", "1e9"},
                                        {"ch_pump_value", "-100"},   {"vco_value", "-120"},
                                        {"freq_offset_value", "1e6"}};

TEST_F(apply_program, TransferSpansFoOver10To100FoFromZeroDecibels) {
    set({{"fo_value", "1e6"}, {"pll_plot_type", "transfer"}});
    apply();
    EXPECT_TRUE(dialogs().empty());
    ASSERT_EQ(lines().size(), 1u);
    const graphics_object& l = line(0);
    ASSERT_EQ(l.x_data.size(), 1000u);
    EXPECT_NEAR(l.x_data.front(), 1e5, 1e-6);
    EXPECT_NEAR(l.x_data.back(), 1e8, 1e-3);
    EXPECT_NEAR(l.y_data.front(), 0.0, 0.05); // unity gain well below fo
    // At 40 dB a decade, the two decades from fo to 100 fo give about -80 dB, so the bound leaves
    // some 20 dB of margin.
    EXPECT_LT(l.y_data.back(), -60.0);        // a second-order roll-off by 100 fo
    EXPECT_EQ(l.color, yellow);
    EXPECT_EQ(l.line_width, 1.5);
    const graphics_object& a = rt.get(ax());
    EXPECT_EQ(a.x_scale, "log");
    EXPECT_EQ(a.title, "Closed Loop Frequency Response");
    EXPECT_EQ(a.x_label, "Frequency (Hz)");
    EXPECT_EQ(a.y_label, "Magnitude (dB)");
    // The finish: hold off, zoom and grid on, the dark axes.
    EXPECT_FALSE(a.hold);
    EXPECT_TRUE(a.zoom);
    EXPECT_TRUE(a.grid);
    EXPECT_EQ(a.color, colours::black);
    EXPECT_EQ(a.x_color, colours::white);
    // No limits were typed, so none are imposed on the axes.
    EXPECT_FALSE(a.limits.has_value());
    // These fit a second-order Butterworth loop: K is close to 2*pi*fo/sqrt(2), about 4.44e6, and
    // fp is close to sqrt(2)*fo, about 1.414e6.
    EXPECT_EQ(text("k_value"), "4.442e+06");
    EXPECT_EQ(text("fp_value"), "1.414e+06");
    // Results this design does not have stay blank instead of showing a zero.
    EXPECT_EQ(text("fz_value"), "");
    EXPECT_EQ(text("qp_value"), "");
}

TEST_F(apply_program, StepTakesXmaxTimesTheSampleRate) {
    set({{"fo_value", "1e6"},
         {"pll_plot_type", "step"},
         {"xmin_value", "0"},
         {"xmax_value", "2e-5"}});
    apply();
    ASSERT_EQ(lines().size(), 1u);
    const graphics_object& l = line(0);
    // The sample rate is 100 times fo, here 1e8 per second, and 2e-5 s times 1e8 gives 2000
    // samples.
    ASSERT_EQ(l.x_data.size(), 2000u);
    // The first sample lies one period, 1/1e8 s, after zero and not at zero itself.
    EXPECT_DOUBLE_EQ(l.x_data.front(), 1e-8);
    EXPECT_DOUBLE_EQ(l.x_data.back(), 2e-5);
    EXPECT_NEAR(l.y_data.back(), 1.0, 1e-3); // a stable loop settles at 1
    EXPECT_EQ(rt.get(ax()).title, "Closed Loop Step Response");
    EXPECT_EQ(rt.get(ax()).x_label, "Time (seconds)");

    set({{"xmin_value", "Xmin?"}, {"xmax_value", "Xmax?"}});
    apply();
    // With the placeholders back no xmax is given, and the length falls back to 1000 samples.
    EXPECT_EQ(line(0).x_data.size(), 1000u);
}

TEST_F(apply_program, PoleZeroOfAFirstOrderLoopIsOnePoleAtMinusKOver2Pi) {
    set({{"fo_value", "1e6"}, {"pll_order", 1.0}});
    apply();
    ASSERT_EQ(lines().size(), 2u);
    const graphics_object& poles = line(0);
    const graphics_object& zeros = line(1);
    ASSERT_EQ(poles.x_data.size(), 1u);
    const double K = std::stod(text("k_value"));
    // A loop gain of K/s closes to a pole at s = -K, and the axes show s/(2*pi). The tolerance is
    // needed because K is read back from its field, which shows only four digits.
    EXPECT_NEAR(poles.x_data[0], -K / (2 * M_PI), 1e-3 * K);
    EXPECT_EQ(poles.y_data[0], 0.0);
    // The zeros object is made even when there are none, so a pole-zero case always adds two
    // curves.
    EXPECT_TRUE(zeros.x_data.empty());
    EXPECT_EQ(poles.marker, "x");
    EXPECT_EQ(zeros.marker, "o");
    EXPECT_EQ(poles.marker_size, 12);
    EXPECT_EQ(zeros.marker_size, 12);
    EXPECT_EQ(poles.line_style, "none");
    EXPECT_EQ(rt.get(ax()).x_label, "Real\\{s\\}/(2\\pi)  (Hz)");
    EXPECT_EQ(rt.get(ax()).y_label, "Imag\\{s\\}/(2\\pi)  (Hz)");
    EXPECT_EQ(rt.get(ax()).title, "Closed Loop Pole and Zero Locations in the S-plane");
}

TEST_F(apply_program, EverySweepCaseAddsCurvesInTheSameColours) {
    set({{"fo_value", "1e6"}, {"pll_plot_type", "transfer"}, {"alter_k_value", "-0.1 0.1"}});
    apply();
    // The nominal case comes first, then one case for each altered K: K, 0.9 K and 1.1 K.
    ASSERT_EQ(lines().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(line(i).color, yellow);
        EXPECT_EQ(line(i).line_width, 1.5);
    }
    // K*0.9 lowers the bandwidth: its curve falls off first.
    EXPECT_LT(line(1).y_data[600], line(0).y_data[600]);
    // Point 600 of 1000 lies well above fo, in the roll-off, where the magnitude rises and falls
    // with K. Near the front all three curves would sit at 0 dB and could not be told apart.
    EXPECT_GT(line(2).y_data[600], line(0).y_data[600]);

    set(noise_design);
    apply();
    // The two K alterations are still typed, so three cases draw three curves each.
    ASSERT_EQ(lines().size(), 9u);
    const rgb order[] = {yellow, magenta, cyan};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(line(i).color, order[i % 3]) << "curve " << i;
    // Counts the curves of one case, not the nine of the whole sweep.
    EXPECT_EQ(handles().num_noise_lines, 3);
    // With several cases the text gives a range. The \1 refers back to the first unit, so both
    // ends must be written in the same one.
    EXPECT_TRUE(
        std::regex_match(text("jitter_value"),
                         std::regex(R"(\d+\.\d{3} (fs|ps|ns) \(min\), \d+\.\d{3} \1 \(max\))")))
        << text("jitter_value");
}

TEST_F(apply_program, NoisePlotDrawsTheSourcesWithTheirLegend) {
    set(noise_design);
    apply();
    EXPECT_TRUE(dialogs().empty());
    ASSERT_EQ(lines().size(), 3u);
    // Detector, VCO, total: the total lies above both sources everywhere.
    for (std::size_t i = 0; i < 1000; i += 111) {
        EXPECT_GE(line(2).y_data[i], line(0).y_data[i]);
        EXPECT_GE(line(2).y_data[i], line(1).y_data[i]);
    }
    // Far below fo the loop passes the flat detector noise unchanged.
    EXPECT_NEAR(line(0).y_data.front(), -100.0, 0.1);
    const graphics_object& a = rt.get(ax());
    EXPECT_EQ(a.title, "Output Phase Noise of Synthesizer");
    EXPECT_EQ(a.x_label, "Frequency Offset (Hz)");
    EXPECT_EQ(a.y_label, "L(f) (dBc/Hz)");
    EXPECT_TRUE(a.grid);
    handle lg = rt.get(rt.figure_of(ax())).children.front();
    // Checked before the entries are read, since the line above relies on the legend being the
    // figure's first child.
    ASSERT_EQ(rt.get(lg).type, object_type::legend);
    EXPECT_EQ(rt.get(lg).legend_entries,
              (std::vector<std::string>{"Detector Noise", "VCO Noise", "Total Noise"}));
    EXPECT_EQ(rt.get(lg).color, colours::black);
    EXPECT_EQ(rt.get(lg).x_color, colours::white);
    // One case: one number in the jitter text.
    EXPECT_TRUE(std::regex_match(text("jitter_value"), std::regex(R"(\d+\.\d{3} (fs|ps|ns))")))
        << text("jitter_value");
    EXPECT_EQ(handles().num_noise_lines, 3);
}

TEST_F(apply_program, NumNoiseLinesCountsTheSourcesWhateverThePlot) {
    set({{"fo_value", "1e6"},
         {"pll_plot_type", "transfer"},
         {"ch_pump_value", "-100"},
         {"vco_value", "-120"},
         {"freq_offset_value", "1e6"},
         {"sd_value", "[1 -1]"}});
    // A marker text: it survives only if the run leaves the field alone.
    rt.set_string(h("jitter_value"), "kept");
    apply();
    // Detector, VCO and sigma-delta make three sources, and the total makes four.
    EXPECT_EQ(handles().num_noise_lines, 4);
    EXPECT_EQ(text("jitter_value"), "kept"); // only a noise plot writes it
    set({{"vco_value", ""}, {"freq_offset_value", ""}, {"sd_value", ""}});
    apply();
    // One source is left, and it needs no total, so the count drops from 4 to 1 and not to 2.
    EXPECT_EQ(handles().num_noise_lines, 1);
    set({{"ch_pump_value", ""}});
    apply();
    EXPECT_EQ(handles().num_noise_lines, 1); // no source: the count stays
}

TEST_F(apply_program, TypedLimitsAreSetWhenAllFourAreGiven) {
    set({{"fo_value", "1e6"},
         {"xmin_value", "-3e6"},
         {"xmax_value", "1e6"},
         {"ymin_value", "-2e6"},
         {"ymax_value", "2e6"}});
    apply();
    ASSERT_TRUE(rt.get(ax()).limits.has_value());
    // The order is xmin, xmax, ymin, ymax. A negative xmin is fine here because the pole-zero
    // plot, unlike transfer and step, has a real axis that extends below zero.
    EXPECT_EQ(*rt.get(ax()).limits, (std::array<double, 4>{-3e6, 1e6, -2e6, 2e6}));
}

TEST_F(apply_program, TheMaskIsDrawnOverNoisePlotsOnly) {
    set(noise_design);
    set({{"template_data", "1e3 1e4 1e5\n-80 -90 -100"}}); // two rows: transposed
    apply();
    EXPECT_TRUE(dialogs().empty());
    // The mask comes after the three noise curves, so it is the last line.
    ASSERT_EQ(lines().size(), 4u);
    const graphics_object& mask = line(3);
    // The first row holds the frequencies and the second the levels; transposing the 2 by 3 table
    // gives three points.
    EXPECT_EQ(mask.x_data, (std::vector<double>{1e3, 1e4, 1e5}));
    EXPECT_EQ(mask.y_data, (std::vector<double>{-80, -90, -100}));
    EXPECT_EQ(mask.color, red);
    EXPECT_EQ(mask.marker, "o");
    EXPECT_EQ(mask.line_style, "-");
    EXPECT_EQ(mask.line_width, 3);

    set({{"pll_plot_type", "step"}});
    apply();
    // The mask text is still typed, but a step plot ignores it and draws its one curve.
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(apply_program, AClosedPlotWindowIsMadeAgain) {
    set({{"fo_value", "1e6"}});
    // Kept before closing, because Apply replaces the stored handle with that of the new window.
    const handle old_plot = handles().fighandle;
    rt.close(old_plot);
    ASSERT_FALSE(rt.is_valid(old_plot));
    apply();
    const pll_handles hs = handles();
    ASSERT_TRUE(rt.is_valid(hs.fighandle));
    EXPECT_NE(hs.fighandle, old_plot);
    EXPECT_EQ(rt.get(hs.fighandle).name, "Plot for Lumora");
    EXPECT_EQ(rt.get(hs.fighandle).color, colours::black);
    EXPECT_EQ(rt.figure_of(hs.axes1), hs.fighandle);
    EXPECT_EQ(lines().size(), 2u);
    // The new window must carry its own record of figure and axes, matching the handles the design
    // window holds.
    EXPECT_EQ(rt.guidata<plot_handles>(hs.fighandle), (plot_handles{hs.fighandle, hs.axes1}));
}

TEST_F(apply_program, ACancelledSweepKeepsWhatItDrewAndSaysNothing) {
    set({{"fo_value", "1e6"},
         {"pll_plot_type", "transfer"},
         {"alter_k_value", "-0.2 -0.1 0.1 0.2"},
         {"alter_fp_value", "-0.1 0.1"}});
    svc.cancel_after(4);
    apply();
    // Each list gets the nominal value in front, so the sweep has (1 + 4) * (1 + 2) = 15 cases.
    EXPECT_EQ(svc.progress_total(), 15u);
    EXPECT_EQ(svc.progress_steps(), (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_FALSE(svc.progress_open());
    EXPECT_TRUE(svc.events().empty());
    // One transfer curve for each of the four cases completed before the cancel took effect.
    EXPECT_EQ(lines().size(), 4u);
    EXPECT_TRUE(rt.get(ax()).hold); // as after a check inside the sweep

    // The next run's first case adds to what the cancelled one left.
    svc.cancel_after(0);
    // A count of zero lifts the cancel, so this run goes through all 15 cases and reaches its
    // finish.
    apply();
    EXPECT_EQ(lines().size(), 4u + 15u);
    EXPECT_FALSE(rt.get(ax()).hold);
}

TEST_F(apply_program, ARunEndedInTheSweepLeavesHoldOnForTheNext) {
    // A check at the first case draws nothing and leaves the old plot.
    set({{"fo_value", "1e6"}, {"pll_plot_type", "transfer"}});
    apply();
    ASSERT_EQ(lines().size(), 1u);
    set({{"xmin_value", "0"}, {"xmax_value", "1e8"}});
    apply();
    EXPECT_EQ(lines().size(), 1u);

    // The mask check comes after the cases: their curves stay, hold stays
    // on, and the next run adds to them.
    set(noise_design);
    set({{"xmin_value", "Xmin?"}, {"xmax_value", "Xmax?"}, {"template_data", "1 2 3"}});
    apply();
    // Three and not four: the refused run stopped before turning hold on, so the noise curves
    // replaced the old transfer curve.
    EXPECT_EQ(lines().size(), 3u);
    EXPECT_TRUE(rt.get(ax()).hold);
    set({{"template_data", ""}});
    apply();
    // Three curves kept from the run that the mask ended, plus three new ones.
    EXPECT_EQ(lines().size(), 6u);
    EXPECT_FALSE(rt.get(ax()).hold);
}

TEST_F(apply_program, ThePlotKindRadioRunsApply) {
    set({{"fo_value", "1e6"}});
    // No apply() follows, so the curve can come only from the radio button's own callback.
    click("transfer_radio");
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(rt.get(ax()).x_scale, "log");
    click("step_radio");
    // Still one curve: the step plot replaces the transfer plot, and the x axis goes back to
    // linear.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(rt.get(ax()).x_scale, "linear");
}

} // namespace
} // namespace window_test
