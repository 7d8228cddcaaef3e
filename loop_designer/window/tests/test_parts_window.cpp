// The Parts window's model: its texts, its recompute on Apply and on a typed
// input, a refusal shown as a line with the last result greyed, the Bode
// plot, and Copy Parts.
#include <sstream>

#include "parts_fixture.h"
#include "runtime/plotting.h"
#include "window/parts_bode.h"
#include "window/parts_texts.h"

namespace window_test {
namespace {

TEST(parts_texts, EngineeringNotationWithUnits) {
    const struct {
        double v;
        const char* unit;
        const char* text;
    } cases[] = {
        {4.7e-9, "F", "4.7 nF"},      {1200, "\u03a9", "1.2 k\u03a9"},
        {10, "\u03a9", "10 \u03a9"},  {4.6832e-12, "F", "4.683 pF"},
        {2.2e-6, "F", "2.2 \u00b5F"}, {999.96e3, "Hz", "1 MHz"},
        {-45.6, "Hz", "-45.6 Hz"},    {0, "F", "0 F"},
        {1e-18, "F", "0.001 fF"},     {3.3e12, "Hz", "3300 GHz"},
        {std::nan(""), "F", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineering(c.v, c.unit), c.text) << c.v;
}

TEST_F(parts_window, ShowsThePartsOfTheAppliedDesignAndRecomputesOnInput) {
    set(type2_design);
    apply();
    open();
    ASSERT_NE(parts_fig(), 0);
    EXPECT_EQ(shown(parts_status_tag), "Give Icp and Kv for the parts.");
    EXPECT_EQ(rt.get(in_parts("parts_kd")).enable, "off"); // a type-2 design takes Icp
    type_parts("icp", "1e-3");
    type_parts("kv", "30e6");
    EXPECT_EQ(shown(parts_status_tag), "");
    ASSERT_TRUE(panel().result());
    const auto& parts = panel().result()->parts;
    ASSERT_EQ(parts.size(), 3u); // C1, R2, C2
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int r = static_cast<int>(i);
        EXPECT_EQ(cell(r, 0), parts[i].name);
        EXPECT_EQ(cell(r, 1), engineering(parts[i].exact, part_unit(parts[i])));
        EXPECT_EQ(cell(r, 2), engineering(parts[i].rounded, part_unit(parts[i])));
        EXPECT_EQ(cell(r, 3), parts[i].capacitor ? "E12" : "E96");
    }
    EXPECT_EQ(cell(3, 0), "");
    // K, fp and fz of the design beside the rounded parts'; no Qp here.
    const std::string loop = shown("parts_loop");
    EXPECT_EQ(loop.find("K: "), 0u) << loop;
    EXPECT_NE(loop.find("fz: 250 kHz \u2192 "), std::string::npos) << loop;
    EXPECT_EQ(loop.find("Qp"), std::string::npos) << loop;
    EXPECT_NE(shown("parts_rounding").find("Phase margin: "), std::string::npos);
    EXPECT_NE(shown("parts_sweep").find("Lock time: "), std::string::npos);
    // A larger pump current needs larger capacitors for the same loop.
    const double c1 = parts[0].exact;
    type_parts("icp", "2e-3");
    EXPECT_NEAR(panel().result()->parts[0].exact / c1, 2.0, 1e-9);
    // The design window's state holds what was typed, for Apply and Save.
    EXPECT_EQ(*parts_setting(handles().parts, "icp"), "2e-3");
}

TEST_F(parts_window, RefusalsShowAsALineAndGreyTheLastResult) {
    design_with_parts();
    const std::string before = cell(0, 1);
    const rgb black = rt.get(in_parts("parts_cell_0_1")).foreground_color;
    struct refusal {
        const char* setting;
        const char* text;
    };
    for (const refusal& r :
         {refusal{"icp", "-1"}, refusal{"c_series", "E7"}, refusal{"topology", "sideways"}}) {
        svc.take_events();
        type_parts(r.setting, r.text);
        const std::string status = shown(parts_status_tag);
        EXPECT_EQ(status.rfind(std::string(r.setting) + ": ", 0), 0u) << status;
        EXPECT_TRUE(panel().greyed());
        EXPECT_EQ(cell(0, 1), before); // the last good result stays
        EXPECT_NE(rt.get(in_parts("parts_cell_0_1")).foreground_color, black);
        EXPECT_TRUE(svc.events_of(kind::error_dialog).empty()); // no dialog
    }
    EXPECT_EQ(*parts_setting(handles().parts, "icp"), "1e-3"); // a refused text is not kept
    // Without Kv there are no parts: said as a line, the last ones greyed.
    type_parts("kv", "");
    EXPECT_EQ(shown(parts_status_tag), "Give Icp and Kv for the parts.");
    EXPECT_TRUE(panel().greyed());
    type_parts("kv", "30e6");
    EXPECT_EQ(shown(parts_status_tag), "");
    EXPECT_FALSE(panel().greyed());
    EXPECT_EQ(rt.get(in_parts("parts_cell_0_1")).foreground_color, black);
}

TEST_F(parts_window, TheEnginesRefusalIsShownAndTheLastPartsStayGreyed) {
    design_with_parts();
    const std::string before = cell(0, 1);
    // Without the output frequency there is no divider ratio for the parts.
    type("out_freq_value", "");
    apply();
    ASSERT_TRUE(panel().last_apply()->design);
    const auto refused = parts::compute_parts(*panel().last_apply()->design,
                                              to_parts_inputs(handles().parts, parts::not_given));
    ASSERT_FALSE(refused);
    EXPECT_EQ(shown(parts_status_tag), refused.error);
    EXPECT_TRUE(panel().greyed());
    EXPECT_EQ(cell(0, 1), before);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(parts_window, ApplyRecomputesAndTheLockToleranceRunsApplyAgain) {
    design_with_parts();
    const double c1 = panel().result()->parts[0].exact;
    // A new design through the design window's Apply.
    type("fo_value", "2e6");
    apply();
    EXPECT_NEAR(panel().result()->parts[0].exact / c1, 0.25, 1e-6); // C ~ 1/fo^2
    const auto lock = panel().last_apply()->ranges.lock_time_s.max;
    ASSERT_TRUE(lock);
    type_parts("lock_tol", "0.1");
    const auto looser = panel().last_apply()->ranges.lock_time_s.max;
    ASSERT_TRUE(looser);
    EXPECT_LT(*looser, *lock);
}

TEST_F(parts_window, BodePlotHasACurvePerSweepCaseAndTheCrossoverMarked) {
    set({{"alter_k_value", "[-0.5 1]"}}); // K as designed, halved and doubled
    design_with_parts();
    const double fc = *panel().result()->design_margins.fc;
    const double pm = *panel().result()->design_margins.pm;
    // Magnitude above phase, in one figure.
    handle gain_ax = in_parts(parts_axes_tag), phase_ax = in_parts(parts_phase_axes_tag);
    EXPECT_GT(rt.get(gain_ax).area.value()[1], rt.get(phase_ax).area.value()[1]);
    std::vector<handle> gains = axes_lines(rt, gain_ax), phases = axes_lines(rt, phase_ax);
    ASSERT_EQ(gains.size(), 3u + 2u); // three cases, the crossover line and point
    ASSERT_EQ(phases.size(), 3u + 2u);
    // The nominal case crosses 0 dB at fc; doubling K lifts the gain 6 dB
    // and leaves the phase.
    const graphics_object& nominal = rt.get(gains[0]);
    const graphics_object& doubled = rt.get(gains[2]);
    ASSERT_EQ(nominal.x_data.size(), doubled.x_data.size());
    EXPECT_NEAR(doubled.y_data[0] - nominal.y_data[0], 20 * std::log10(2.0), 1e-9);
    EXPECT_EQ(rt.get(phases[0]).y_data, rt.get(phases[2]).y_data);
    const auto& nominal_case = panel().last_apply()->cases[0];
    EXPECT_NEAR(open_loop_magnitude_db(nominal_case, 2, 2, {fc})[0], 0.0, 1e-6);
    // The phase at fc is the margin less 180 degrees; two integrators start
    // the phase at -180.
    EXPECT_NEAR(open_loop_phase_deg(nominal_case, 2, 2, {fc})[0], pm - 180, 1e-6);
    EXPECT_NEAR(rt.get(phases[0]).y_data.front(), -180, 3.0); // the zero at fo/4 adds 2.3
    EXPECT_EQ(rt.get(gains[3]).x_data, (std::vector<double>{fc, fc}));
    EXPECT_EQ(rt.get(phases[4]).x_data, (std::vector<double>{fc}));
    EXPECT_EQ(rt.get(phases[4]).y_data, (std::vector<double>{pm - 180}));
    EXPECT_NE(rt.get(gain_ax).title.find("phase margin"), std::string::npos);
}

TEST_F(parts_window, CopyPartsPutsTheListOnTheClipboard) {
    design_with_parts();
    rt.dispatch("copy_parts_Callback", in_parts("copy_parts"));
    ASSERT_EQ(clipboard().size(), 1u);
    std::istringstream lines(clipboard()[0]);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Reference\tExact\tRounded\tSeries");
    for (int r = 0; r < 3; ++r) {
        std::getline(lines, line);
        EXPECT_EQ(line, cell(r, 0) + "\t" + cell(r, 1) + "\t" + cell(r, 2) + "\t" + cell(r, 3));
    }
    EXPECT_FALSE(std::getline(lines, line));
}

} // namespace
} // namespace window_test
