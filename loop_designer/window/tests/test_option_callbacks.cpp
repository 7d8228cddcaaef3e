// The radios and toggles of the design window: which radio stays selected,
// what each writes into the window state, and which fields they switch.
#include "window/option_groups.h"
#include "window_fixture.h"

namespace window_test {
namespace {

class option_groups : public started_program {
  protected:
    void SetUp() override {
        // The base set-up goes first; the recording callback is defined on the program it leaves.
        started_program::SetUp();
        // Apply is the engine's; here it only records how it was called.
        program.define("apply_Callback", [this](runtime&, handle from, pll_handles hs) {
            // The state is kept by value, as it was at the moment of the call, so later clicks
            // can't alter what a test compares.
            apply_calls.push_back({from, hs});
        });
    }
    struct apply_call {
        handle from;
        pll_handles handles;
    };
    std::vector<apply_call> apply_calls;

    // An enabled field is on, white and shows the given text. Checking all three catches a
    // callback that switches the field but forgets its colour or text.
    void expect_enabled(const char* tag, const std::string& s) {
        EXPECT_EQ(ctl(tag).enable, "on") << tag;
        EXPECT_EQ(ctl(tag).background_color, colours::white) << tag;
        EXPECT_EQ(text(tag), s) << tag;
    }
    // A disabled field is also emptied, so its text survives only if the callback has copied it
    // into the window state first.
    void expect_disabled(const char* tag) {
        EXPECT_EQ(ctl(tag).enable, "off") << tag;
        EXPECT_EQ(ctl(tag).background_color, colours::disabled_grey) << tag;
        EXPECT_EQ(text(tag), "") << tag;
    }
};

TEST_F(option_groups, EachRadioGroupKeepsExactlyThePressedRadio) {
    struct radio_case {
        const char* tag;
        std::vector<const char*> group;
        const char* field;
        // The kind of value counts as well as the value: orders and types are stored as numbers,
        // plot kinds and shapes as text.
        field_value written;
    };
    const std::vector<const char*> kinds{"pole_zero_radio", "transfer_radio", "step_radio",
                                         "noise_radio"};
    const std::vector<const char*> orders{"order1_radio", "order2_radio", "order3_radio"};
    const std::vector<const char*> shapes{"butter_radio", "bessel_radio", "cheby1_radio",
                                          "cheby2_radio", "elliptical_radio"};
    const std::vector<const char*> types{"type1_radio", "type2_radio"};
    // The order of the rows matters, since each press starts from the selection the previous one
    // left. A row that repeats the one before presses a radio already selected, which must stay at
    // 1 and not switch off.
    const radio_case cases[] = {
        {"transfer_radio", kinds, "pll_plot_type", std::string("transfer")},
        {"step_radio", kinds, "pll_plot_type", std::string("step")},
        {"noise_radio", kinds, "pll_plot_type", std::string("noise")},
        {"pole_zero_radio", kinds, "pll_plot_type", std::string("pole_zero")},
        {"pole_zero_radio", kinds, "pll_plot_type", std::string("pole_zero")}, // again
        {"order1_radio", orders, "pll_order", 1.0},
        {"order3_radio", orders, "pll_order", 3.0},
        {"order3_radio", orders, "pll_order", 3.0},
        {"order2_radio", orders, "pll_order", 2.0},
        {"bessel_radio", shapes, "pll_shape", std::string("bessel")},
        {"cheby1_radio", shapes, "pll_shape", std::string("cheby1")},
        {"cheby2_radio", shapes, "pll_shape", std::string("cheby2")},
        {"elliptical_radio", shapes, "pll_shape", std::string("elliptical")},
        {"elliptical_radio", shapes, "pll_shape", std::string("elliptical")},
        {"butter_radio", shapes, "pll_shape", std::string("butter")},
        {"type2_radio", types, "pll_type", 2.0},
        {"type2_radio", types, "pll_type", 2.0},
        {"type1_radio", types, "pll_type", 1.0},
    };
    for (const radio_case& c : cases) {
        SCOPED_TRACE(c.tag);
        click(c.tag);
        // For order3_radio the group must read 0, 0, 1: the pressed radio is on and its neighbours
        // are off.
        for (const char* g : c.group)
            EXPECT_EQ(value(g), std::string(g) == c.tag ? 1.0 : 0.0) << g;
        EXPECT_EQ(handles().field(c.field), c.written);
    }
    EXPECT_TRUE(svc.events().empty());
}

TEST_F(option_groups, PlotKindRadiosRefillTheLimitsAndRunApply) {
    click("transfer_radio");
    // Exactly one call: neither starting the program nor changing the selection runs Apply a
    // second time.
    ASSERT_EQ(apply_calls.size(), 1u);
    // Apply is told which control caused it, here the radio. The next check shows that the new
    // kind is in the state before Apply is called.
    EXPECT_EQ(apply_calls[0].from, h("transfer_radio"));
    EXPECT_EQ(apply_calls[0].handles.pll_plot_type, "transfer");
    EXPECT_EQ(apply_calls[0].handles, handles()); // the stored copy

    type("xmin_value", "1e3");
    type("ymax_value", "10");
    click("step_radio");
    EXPECT_EQ(values({"pole_zero_radio", "transfer_radio", "step_radio", "noise_radio"}),
              (std::vector<double>{0, 0, 1, 0}));
    // The step plot has no limits of its own yet, so the fields show placeholders and not the
    // transfer plot's "1e3" and "10".
    EXPECT_EQ(text("xmin_value"), "Xmin?");
    EXPECT_EQ(text("ymax_value"), "Ymax?");
    // Both kinds now hold an xmin, "0" for step and "1e3" for transfer. Switching back and forth
    // must bring up each one's own text.
    type("xmin_value", "0");
    click("transfer_radio");
    EXPECT_EQ(text("xmin_value"), "1e3");
    EXPECT_EQ(text("xmax_value"), "Xmax?");
    EXPECT_EQ(text("ymin_value"), "Ymin?");
    EXPECT_EQ(text("ymax_value"), "10");
    click("step_radio");
    EXPECT_EQ(text("xmin_value"), "0");

    // Pressing the selected radio keeps it and draws again.
    std::size_t before = apply_calls.size();
    click("step_radio");
    EXPECT_EQ(value("step_radio"), 1.0);
    EXPECT_EQ(apply_calls.size(), before + 1);
}

TEST_F(option_groups, OnlyTheNoisePlotKeepsTheJitter) {
    // The text is put straight into the control, because no real Apply runs here to work out a
    // jitter.
    rt.set_string(h("jitter_value"), "1.2 ps");
    click("noise_radio");
    EXPECT_EQ(text("jitter_value"), "1.2 ps");
    for (const char* kind : {"pole_zero_radio", "transfer_radio", "step_radio"}) {
        // Filled again on each pass, since the click before has emptied the field and an empty
        // field would prove nothing.
        rt.set_string(h("jitter_value"), "1.2 ps");
        click(kind);
        EXPECT_EQ(text("jitter_value"), "") << kind;
    }
}

TEST_F(option_groups, ShapesShowTheRippleTextsRememberedForThem) {
    click("cheby1_radio");
    expect_enabled("pripple_value", "Passband?");
    expect_disabled("sripple_value");
    type("pripple_value", "0.5");

    // The elliptical shape has its own pair of texts, so the passband field shows its placeholder
    // although "0.5" was just typed for cheby1.
    click("elliptical_radio");
    expect_enabled("pripple_value", "Passband?");
    expect_enabled("sripple_value", "Stopband?");
    type("pripple_value", "0.1");
    type("sripple_value", "40");

    // Back to the cheby1 text, not the "0.1" typed last into the same field. The stopband field
    // goes off and loses its "40" from view only.
    click("cheby1_radio");
    expect_enabled("pripple_value", "0.5");
    expect_disabled("sripple_value");

    // Cheby2 has a stopband text of its own as well, so the elliptical "40" must not appear here.
    click("cheby2_radio");
    expect_disabled("pripple_value");
    expect_enabled("sripple_value", "Stopband?");

    click("elliptical_radio");
    expect_enabled("pripple_value", "0.1");
    expect_enabled("sripple_value", "40");

    for (const char* shape : {"butter_radio", "bessel_radio"}) {
        click(shape);
        expect_disabled("pripple_value");
        expect_disabled("sripple_value");
    }
    // The state holds four separate texts. The one for cheby2 was never typed and is still the
    // placeholder itself, not an empty string.
    pll_handles hs = handles();
    EXPECT_EQ(hs.ripple_cheby1, "0.5");
    EXPECT_EQ(hs.ripple_cheby2, "Stopband?");
    EXPECT_EQ(hs.pripple_elliptical, "0.1");
    EXPECT_EQ(hs.sripple_elliptical, "40");
}

// Records which ripple field a shape radio sets first.
struct string_order : runtime_observer {
    explicit string_order(runtime& r) : rt(r) {}
    // Other properties change during the same click, such as enable and colour, so only string
    // changes are noted, in the order they arrive.
    void property_changed(handle h, property p) override {
        if (p == property::string)
            seen.push_back(h);
    }
    runtime& rt;
    std::vector<handle> seen;
};

// The end state is the same whichever field is set first, so the order can be seen only by
// watching the changes. Cheby2 goes stopband then passband, elliptical the other way round.
TEST_F(option_groups, Cheby2SetsTheStopbandFieldFirst) {
    string_order order(rt);
    rt.add_observer(&order);
    click("cheby2_radio");
    EXPECT_EQ(order.seen, (std::vector<handle>{h("sripple_value"), h("pripple_value")}));
    // Emptied so that the second comparison holds the elliptical click alone.
    order.seen.clear();
    click("elliptical_radio");
    EXPECT_EQ(order.seen, (std::vector<handle>{h("pripple_value"), h("sripple_value")}));
    // The observer is a local and the runtime outlives the test body, so it must be taken off
    // before it goes out of scope.
    rt.remove_observer(&order);
}

TEST_F(option_groups, TypeRadiosRememberTheFzOverFoText) {
    click("type2_radio");
    expect_enabled("fz_over_fo_value", "Value?");
    type("fz_over_fo_value", "0.2");
    // Type 1 copies the field's text to pll_fz_over_fo_old before emptying the field; in the other
    // order "0.2" would be lost.
    click("type1_radio");
    expect_disabled("fz_over_fo_value");
    EXPECT_EQ(handles().pll_fz_over_fo_old, "0.2");
    click("type2_radio");
    expect_enabled("fz_over_fo_value", "0.2");

    // Type 1 pressed again copies the now empty field, so the text is gone.
    click("type1_radio");
    click("type1_radio");
    // The first press stored "0.2" and emptied the field, and the second stored that empty text
    // over it.
    EXPECT_EQ(handles().pll_fz_over_fo_old, "");
    click("type2_radio");
    // An empty remembered text is shown as the placeholder, so the field never comes on blank.
    EXPECT_EQ(text("fz_over_fo_value"), "Value?");
}

TEST_F(option_groups, TogglesPutBackExactlyTheTextTheFieldHad) {
    struct toggle_case {
        const char* toggle;
        const char* field;
        const char* old_field;
    };
    // Each row names the toggle, the field it switches and the state entry that holds the field's
    // text while the toggle is off.
    const toggle_case cases[] = {
        {"ch_pump_toggle", "ch_pump_value", "ch_pump_old_value"},
        {"par_pole1_toggle", "par_pole1_value", "par_pole1_old_value"},
        {"par_Q_toggle", "par_Q_value", "par_Q_old_value"},
        {"par_pole3_toggle", "par_pole3_value", "par_pole3_old_value"},
        {"par_pole4_toggle", "par_pole4_value", "par_pole4_old_value"},
        {"par_pole5_toggle", "par_pole5_value", "par_pole5_old_value"},
        {"par_zero1_toggle", "par_zero1_value", "par_zero1_old_value"},
        {"par_zero2_toggle", "par_zero2_value", "par_zero2_old_value"},
        {"par_Q2_toggle", "par_Q2_value", "par_Q2_old_value"},
        {"alter_k_toggle", "alter_k_value", "alter_k_old_value"},
        {"alter_fp_toggle", "alter_fp_value", "alter_fp_old_value"},
        {"alter_fz_toggle", "alter_fz_value", "alter_fz_old_value"},
        {"alter_qp_toggle", "alter_qp_value", "alter_qp_old_value"},
        {"sd_toggle", "sd_value", "sd_old_value"},
    };
    // Three clicks per row: on with nothing remembered, off after typing, then on again with the
    // typed text.
    for (const toggle_case& c : cases) {
        SCOPED_TRACE(c.toggle);
        const std::string placeholder = std::string(c.toggle) == "sd_toggle" ? "NTF?" : "Value?";
        click(c.toggle);
        EXPECT_EQ(value(c.toggle), 1.0);
        expect_enabled(c.field, placeholder);
        // The placeholder is only shown. It must not count as remembered text, or it would later
        // come back as if typed.
        EXPECT_EQ(std::get<std::string>(handles().field(c.old_field)), "");
        type(c.field, "[1e6 2e6]");
        // The same text goes into every field, and how a field's own check takes it is not looked
        // at here.
        svc.take_events();
        click(c.toggle);
        EXPECT_EQ(value(c.toggle), 0.0);
        expect_disabled(c.field);
        EXPECT_EQ(std::get<std::string>(handles().field(c.old_field)), "[1e6 2e6]");
        click(c.toggle);
        expect_enabled(c.field, "[1e6 2e6]");
        // Switching on reads the remembered text but does not clear it.
        EXPECT_EQ(std::get<std::string>(handles().field(c.old_field)), "[1e6 2e6]");
    }
}

TEST_F(option_groups, AToggleSwitchedOnKeepsTextTheFieldAlreadyHolds) {
    // As after opening a design: the field holds text while its toggle is off.
    rt.set_string(h("par_pole1_value"), "5e6");
    click("par_pole1_toggle");
    expect_enabled("par_pole1_value", "5e6");
}

TEST_F(option_groups, TheVcoToggleSwitchesBothVcoFields) {
    // One toggle drives two fields, and each keeps its text in its own entry, vco_old_value and
    // freq_old_value, so the two can't be swapped on the way back.
    click("vco_toggle");
    expect_enabled("vco_value", "Value?");
    expect_enabled("freq_offset_value", "Value?");
    type("vco_value", "-100");
    type("freq_offset_value", "1e6");
    click("vco_toggle");
    expect_disabled("vco_value");
    expect_disabled("freq_offset_value");
    EXPECT_EQ(handles().vco_old_value, "-100");
    EXPECT_EQ(handles().freq_old_value, "1e6");
    click("vco_toggle");
    expect_enabled("vco_value", "-100");
    expect_enabled("freq_offset_value", "1e6");
}

TEST_F(option_groups, TheSigmaDeltaOrderIsRememberedWhileItsToggleIsOff) {
    const std::initializer_list<const char*> radios{"sd_order1_radio", "sd_order2_radio",
                                                    "sd_order3_radio", "sd_order4_radio",
                                                    "sd_order5_radio"};
    // The orders count only while sd_order_toggle is on, so a press without it must not leave a
    // radio lit.
    click("sd_order3_radio"); // toggle off: nothing stays selected
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 0, 0, 0}));

    click("sd_order_toggle");
    EXPECT_EQ(values(radios), (std::vector<double>{0, 1, 0, 0, 0})); // order 2 by default
    click("sd_order4_radio");
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 0, 1, 0}));
    click("sd_order4_radio"); // pressed again: stays
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 0, 1, 0}));
    click("sd_order_toggle");
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 0, 0, 0}));
    // The order is stored as a number, taken from the selected radio before the radios are
    // cleared.
    EXPECT_EQ(handles().sd_old_radio, field_value(4.0));
    click("sd_order_toggle");
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 0, 1, 0}));
    // The helper must give the same order as the restored radios, 4.
    EXPECT_EQ(retrieve_sd_order(rt, handles()), 4);
}

TEST_F(option_groups, TheTwoSigmaDeltaTogglesHandOverBothWays) {
    const std::initializer_list<const char*> radios{"sd_order1_radio", "sd_order2_radio",
                                                    "sd_order3_radio", "sd_order4_radio",
                                                    "sd_order5_radio"};
    click("sd_order_toggle");
    click("sd_order3_radio");

    // A single click does the whole hand-over: it enables the function field, switches the other
    // toggle off, clears the radios and stores order 3.
    click("sd_toggle");
    EXPECT_EQ(value("sd_toggle"), 1.0);
    EXPECT_EQ(value("sd_order_toggle"), 0.0);
    expect_enabled("sd_value", "NTF?");
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_EQ(handles().sd_old_radio, field_value(3.0));

    type("sd_value", "[1 -1],[1]");
    // The same the other way: the typed function moves to sd_old_value before its field is
    // emptied, and the radio for order 3 lights again instead of the default 2.
    click("sd_order_toggle");
    EXPECT_EQ(value("sd_order_toggle"), 1.0);
    EXPECT_EQ(value("sd_toggle"), 0.0);
    EXPECT_EQ(values(radios), (std::vector<double>{0, 0, 1, 0, 0}));
    expect_disabled("sd_value");
    EXPECT_EQ(handles().sd_old_value, "[1 -1],[1]");

    // And back: the typed function returns, the order is remembered again.
    click("sd_toggle");
    expect_enabled("sd_value", "[1 -1],[1]");
    EXPECT_EQ(value("sd_order_toggle"), 0.0);
    EXPECT_EQ(handles().sd_old_radio, field_value(3.0));
    // No events were taken out during this test, so this covers every click and also the check of
    // "[1 -1],[1]".
    EXPECT_TRUE(svc.events().empty());
}

// The helpers need no started program, only a bare runtime with a figure and two controls.
TEST(OptionHelpers, Val2charAndMutualExclusive) {
    EXPECT_EQ(val2char("", "Xmin?"), "Xmin?");
    EXPECT_EQ(val2char("1e3", "Xmin?"), "1e3");
    // Declared before the runtime that is built on it, and so destroyed after it.
    headless_services s;
    runtime r{s};
    handle f = r.create(object_type::figure, 0);
    handle a = r.create(object_type::control, f), b = r.create(object_type::control, f);
    r.set_value(a, 1);
    r.set_value(b, 1);
    // Every control in the list is set to 0, with none spared. A caller must therefore list the
    // radios to clear and leave out the one that stays selected.
    mutual_exclusive(r, {a, b});
    EXPECT_EQ(r.get(a).value, 0);
    EXPECT_EQ(r.get(b).value, 0);
}

} // namespace
} // namespace window_test
