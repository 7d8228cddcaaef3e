// The entry fields' own callbacks: the check on Enter, the ripple texts by
// shape and the axis-limit texts by plot kind.
#include "window_fixture.h"

namespace window_test {
namespace {

// Each field gets one text that fails the check and one that passes, all in the same running
// program. take_events hands over the recorded events, so each comparison sees only what its own
// typing caused.
TEST_F(started_program, EveryPlainFieldChecksItsTextUnderItsOwnName) {
    // Left is the field's tag, right the name its dialog must show. They don't always match:
    // par_pole3_value reports as "paris. pole2" and ch_pump_value as "Detector", so a name can't
    // be derived from the tag.
    const std::pair<const char*, const char*> fields[] = {
        {"fo_value", "fo"},
        {"fz_over_fo_value", "fz/fo"},
        {"ref_freq_value", "ref. freq."},
        {"out_freq_value", "out freq."},
        {"ch_pump_value", "Detector"},
        {"vco_value", "VCO"},
        {"freq_offset_value", "vco freq. offset"},
        {"sd_value", "SD"},
        {"par_pole1_value", "paris. pole1"},
        {"par_Q_value", "paris. Q"},
        {"par_pole3_value", "paris. pole2"},
        {"par_pole4_value", "paris. pole3"},
        {"par_pole5_value", "paris. pole4"},
        {"par_zero1_value", "paris. zero1"},
        {"par_zero2_value", "paris. zero2"},
        {"par_Q2_value", "paris. Q2"},
        {"alter_k_value", "alter K"},
        {"alter_fp_value", "alter fp"},
        {"alter_fz_value", "alter fz"},
        {"alter_qp_value", "alter Qp"},
    };
    // One snapshot before the first typing covers all forty typings below, good and bad alike.
    pll_handles before = handles();
    for (const auto& [tag, name] : fields) {
        SCOPED_TRACE(tag);
        type(tag, "abc");
        // Comparing the whole list demands exactly one event. For fo_value the second text is
        // "Error: fo = abc".
        EXPECT_EQ(svc.take_events(),
                  (std::vector<service_event>{{kind::error_dialog,
                                               "Undefined function or variable 'abc'",
                                               std::string("Error: ") + name + " = abc",
                                               {}}}));
        // A bracketed list with a negative entry passes as well as a single number would, without
        // any event.
        type(tag, "[1 -2 1]");
        EXPECT_TRUE(svc.take_events().empty());
        EXPECT_EQ(text(tag), "[1 -2 1]"); // the text stays as typed
    }
    EXPECT_EQ(handles(), before); // nothing is stored
}

TEST_F(started_program, NaNInFoBringsADialogWithAnEmptyMessage) {
    // NaN is refused like an unknown name, but the message is empty. Only the title tells the user
    // which field and which text were meant.
    type("fo_value", "NaN");
    EXPECT_EQ(svc.take_events(),
              (std::vector<service_event>{{kind::error_dialog, "", "Error: fo = NaN", {}}}));
}

TEST_F(started_program, RippleFieldsRememberTheirTextForTheSelectedShape) {
    struct ripple_case {
        const char* shape_radio;
        const char* field;
        const char* typed;
        const char* remembered_in; // nullptr: nothing remembered
    };
    const ripple_case cases[] = {
        {"cheby1_radio", "pripple_value", "0.5", "ripple_cheby1"},
        {"elliptical_radio", "pripple_value", "0.1", "pripple_elliptical"},
        {"elliptical_radio", "sripple_value", "60", "sripple_elliptical"},
        {"cheby2_radio", "sripple_value", "40", "ripple_cheby2"},
        {"cheby2_radio", "pripple_value", "3", nullptr},
        {"butter_radio", "sripple_value", "7", nullptr},
        // Remembered as typed, even when the check rejects it.
        {"cheby1_radio", "pripple_value", "half", "ripple_cheby1"},
    };
    // The cases share one program, so state carries over: the last one overwrites the "0.5" that
    // the first one stored in ripple_cheby1.
    for (const ripple_case& c : cases) {
        SCOPED_TRACE(std::string(c.shape_radio) + " " + c.field + " " + c.typed);
        click(c.shape_radio);
        // Taken after the click, so that what the radio itself writes is not counted as a change
        // made by the typing.
        pll_handles before = handles();
        type(c.field, c.typed);
        pll_handles after = handles();
        if (c.remembered_in) {
            EXPECT_EQ(after.field(c.remembered_in), field_value(std::string(c.typed)));
            // The expected state gets the one change that is allowed. Comparing whole states then
            // shows that no other field moved; with nullptr the typing must change nothing at all.
            before.set_field(c.remembered_in, std::string(c.typed));
        }
        EXPECT_EQ(after, before);
    }
    // Read only once, after the loop: "half" brings the single dialog, so the other six typings
    // and all the shape clicks brought none. The name shown is "ripple", not the tag.
    EXPECT_EQ(svc.take_events(),
              (std::vector<service_event>{{kind::error_dialog,
                                           "Undefined function or variable 'half'",
                                           "Error: ripple = half",
                                           {}}}));
}

TEST_F(started_program, AxisLimitsAreRememberedForThePlotKind) {
    // A plot-kind radio runs Apply; its dialogs are not this test's.
    click("noise_radio");
    svc.take_events();
    type("xmin_value", "1e3");
    EXPECT_EQ(handles().pll_xmin_noise, "1e3");
    EXPECT_EQ(handles().pll_xmin_step, "Xmin?");
    EXPECT_TRUE(svc.take_events().empty());

    // Unlike in fo, NaN in a limit field brings a message of its own, and the text is still
    // stored.
    type("xmin_value", "NaN");
    EXPECT_EQ(
        svc.take_events(),
        (std::vector<service_event>{
            {kind::error_dialog, "You must enter a numeric value", "Error: xmin = NaN", {}}}));
    EXPECT_EQ(handles().pll_xmin_noise, "NaN");

    // The placeholder typed as text fails to parse at its fifth character. That goes to the
    // console, not to a dialog, and the earlier "NaN" stays stored.
    type("xmin_value", "Xmin?");
    EXPECT_EQ(
        svc.take_events(),
        (std::vector<service_event>{{kind::console, "Parse error near \"?\" (column 5)", "", {}}}));
    EXPECT_EQ(handles().pll_xmin_noise, "NaN");

    // Each limit field writes its own remembered text, and only for the
    // current kind.
    const std::pair<const char*, const char*> limits[] = {
        {"xmax_value", "pll_xmax_step"},
        {"ymin_value", "pll_ymin_step"},
        {"ymax_value", "pll_ymax_step"},
        {"xmin_value", "pll_xmin_step"},
    };
    click("step_radio");
    svc.take_events();
    // The text is stored with its brackets, as typed, not as the number it stands for.
    for (const auto& [tag, field] : limits) {
        type(tag, "[2e-5]");
        EXPECT_EQ(handles().field(field), field_value(std::string("[2e-5]"))) << tag;
    }
    EXPECT_EQ(handles().pll_xmax_noise, "Xmax?");
    // An emptied field is remembered empty and shows its placeholder again.
    type("ymax_value", "");
    EXPECT_EQ(handles().pll_ymax_step, "");
    // Leaving the step plot and coming back refills the limit fields from the stored texts, which
    // is where the empty one turns into "Ymax?".
    click("transfer_radio");
    click("step_radio");
    svc.take_events();
    EXPECT_EQ(text("ymax_value"), "Ymax?");
    EXPECT_TRUE(svc.take_events().empty());
}

TEST_F(started_program, AnUnknownPlotKindRemembersNoLimit) {
    // No radio selects "bode", so the kind is written straight into the stored state. The typed
    // limit must then leave that state exactly as it was put there.
    pll_handles hs = handles();
    hs.pll_plot_type = "bode";
    rt.store_guidata(fig, hs);
    type("xmin_value", "5");
    EXPECT_EQ(handles(), hs);
}

} // namespace
} // namespace window_test
