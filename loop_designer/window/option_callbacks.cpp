/*
 * Registers the callbacks of the design window's radios and toggles. Each callback gets its own
 * copy of pll_handles, so a change to it lasts only once store has put it back. Radios are made
 * exclusive by hand: the others are lowered and the chosen one is raised. A toggle that switches
 * off moves its field's text into pll_handles, and switching on brings it back. The two
 * sigma-delta toggles also call each other's callback, with the toggle values set beforehand to
 * steer which path it takes.
 */
#include <string>
#include <vector>

#include "window/option_groups.h"
#include "window/pll_gui.h"

namespace loop_window {

// Lowers every handle in the list and raises none, so the caller leaves out the radio that is to
// stay on, or passes the whole group to clear it.
void mutual_exclusive(runtime& rt, const std::vector<handle>& off) {
    rt.set_value_each(off, 0);
}

namespace {

// Enables or disables field to match toggle h and returns the text the caller must keep as the new
// old value. With "2.5" in the field, switching off returns "2.5" and empties the field; switching
// on later with that old value shows "2.5" again.
std::string switch_field(runtime& rt, handle h, handle field, const std::string& old_value,
                         const std::string& placeholder) {
    const graphics_object& toggle = rt.get(h);
    if (toggle.value == toggle.max) {
        rt.set_enable(field, "on");
        rt.set_background_color(field, colours::white);
        // Text already in the field wins over the remembered one. The placeholder appears when
        // both are empty.
        if (rt.get(field).string.empty())
            rt.set_string(field, old_value.empty() ? placeholder : old_value);
        return old_value;
    }
    rt.set_enable(field, "off");
    rt.set_background_color(field, colours::disabled_grey);
    // Copied before the field is cleared, as this copy is what the caller remembers.
    std::string text = rt.get(field).string;
    rt.set_string(field, "");
    return text;
}

// With set_value_to_max, moves a toggle between off and on from code. The sigma-delta callbacks
// use the pair to set the state that another callback will read.
void set_value_to_min(runtime& rt, handle h) {
    rt.set_value(h, rt.get(h).min);
}
void set_value_to_max(runtime& rt, handle h) {
    rt.set_value(h, rt.get(h).max);
}

// All radios of a group but one.
std::vector<handle> others(const std::vector<handle>& group, handle self) {
    // Keeps the group's order. A self that is not in the group leaves the list complete, so all of
    // it would be lowered.
    std::vector<handle> out;
    for (handle g : group)
        if (g != self)
            out.push_back(g);
    return out;
}

void enable_ripple(runtime& rt, handle field, const std::string& text) {
    rt.set_background_color(field, colours::white);
    rt.set_enable(field, "on");
    rt.set_string(field, text);
}

void disable_ripple(runtime& rt, handle field) {
    rt.set_enable(field, "off");
    rt.set_background_color(field, colours::disabled_grey);
    rt.set_string(field, "");
}

void define_plot_kind_radios(pll_gui_program& program) {
    struct kind {
        const char* tag;
        const char* name;
        handle pll_handles::*radio;
    };
    // Static because the callbacks hold a reference to their row and run long after this function
    // has returned.
    static const kind kinds[] = {
        {"pole_zero_radio", "pole_zero", &pll_handles::pole_zero_radio},
        {"transfer_radio", "transfer", &pll_handles::transfer_radio},
        {"step_radio", "step", &pll_handles::step_radio},
        {"noise_radio", "noise", &pll_handles::noise_radio},
    };
    for (const kind& k : kinds) {
        program.define(std::string(k.tag) + "_Callback", [&program, &k](runtime& rt, handle h,
                                                                        pll_handles hs) {
            // The names, the placeholders and the fields further down are matched by index, so all
            // three must keep the order xmin, xmax, ymin, ymax.
            static const char* const limits[] = {"xmin", "xmax", "ymin", "ymax"};
            static const char* const placeholders[] = {"Xmin?", "Xmax?", "Ymin?", "Ymax?"};
            std::string texts[4];
            // Each plot kind has its own four limits, looked up by limit and kind, such as "xmin"
            // with "noise". They are copied here and shown once the radios are set.
            for (int i = 0; i < 4; ++i)
                texts[i] = *hs.axis_limit_text(limits[i], k.name);
            // The noise plot is the one that fills the jitter; every other
            // kind clears it.
            if (std::string(k.name) != "noise")
                rt.set_string(hs.jitter_value, "");
            std::vector<handle> group{hs.pole_zero_radio, hs.transfer_radio, hs.step_radio,
                                      hs.noise_radio};
            mutual_exclusive(rt, others(group, hs.*k.radio));
            // Raised explicitly, so that a click on the radio already chosen does not leave the
            // group with none on.
            rt.set_value(hs.*k.radio, 1);
            hs.pll_plot_type = k.name;
            store(rt, h, hs);
            const handle fields[] = {hs.xmin_value, hs.xmax_value, hs.ymin_value, hs.ymax_value};
            for (int i = 0; i < 4; ++i)
                rt.set_string(fields[i], val2char(texts[i], placeholders[i]));
            // Comes last, when the fields show this kind's limits, and passes on hs with the new
            // plot type in it.
            program.call("apply_Callback", h, hs);
        });
    }
}

void define_order_radios(pll_gui_program& program) {
    // Static, so the callbacks can use it without capturing it. Entry order - 1 belongs to the
    // order, so order 3 uses radios[2].
    static const handle pll_handles::*radios[] = {
        &pll_handles::order1_radio, &pll_handles::order2_radio, &pll_handles::order3_radio};
    for (int order = 1; order <= 3; ++order) {
        program.define("order" + std::to_string(order) + "_radio_Callback",
                       [order](runtime& rt, handle h, pll_handles hs) {
                           std::vector<handle> group;
                           for (auto r : radios)
                               group.push_back(hs.*r);
                           handle self = hs.*radios[order - 1];
                           mutual_exclusive(rt, others(group, self));
                           rt.set_value(self, 1);
                           // The order takes effect as a stored number; unlike the plot kind
                           // radios, this does not run Apply.
                           hs.pll_order = order;
                           store(rt, h, hs);
                       });
    }
}

void define_shape_radios(pll_gui_program& program) {
    struct shape {
        const char* name;
        handle pll_handles::*radio;
        std::string pll_handles::*passband; // nullptr: pripple_value disabled
        std::string pll_handles::*stopband; // nullptr: sripple_value disabled
    };
    // The two ripple columns say which fields a shape uses and where its text is kept. cheby1 and
    // elliptical have separate passband entries, so changing from one to the other shows each
    // one's own value. The table is static because the callbacks refer to its rows.
    static const shape shapes[] = {
        {"butter", &pll_handles::butter_radio, nullptr, nullptr},
        {"bessel", &pll_handles::bessel_radio, nullptr, nullptr},
        {"cheby1", &pll_handles::cheby1_radio, &pll_handles::ripple_cheby1, nullptr},
        {"cheby2", &pll_handles::cheby2_radio, nullptr, &pll_handles::ripple_cheby2},
        {"elliptical", &pll_handles::elliptical_radio, &pll_handles::pripple_elliptical,
         &pll_handles::sripple_elliptical},
    };
    for (const shape& s : shapes) {
        program.define(
            std::string(s.name) + "_radio_Callback", [&s](runtime& rt, handle h, pll_handles hs) {
                // A null member pointer must not be applied to hs, so an unused ripple becomes an
                // empty string, which is not shown because its field is disabled.
                std::string passband = s.passband ? hs.*s.passband : std::string();
                std::string stopband = s.stopband ? hs.*s.stopband : std::string();
                std::vector<handle> group{hs.butter_radio, hs.bessel_radio, hs.cheby1_radio,
                                          hs.cheby2_radio, hs.elliptical_radio};
                mutual_exclusive(rt, others(group, hs.*s.radio));
                rt.set_value(hs.*s.radio, 1);
                hs.pll_shape = s.name;
                store(rt, h, hs);
                auto set_pripple = [&] {
                    if (s.passband)
                        enable_ripple(rt, hs.pripple_value, passband);
                    else
                        disable_ripple(rt, hs.pripple_value);
                };
                auto set_sripple = [&] {
                    if (s.stopband)
                        enable_ripple(rt, hs.sripple_value, stopband);
                    else
                        disable_ripple(rt, hs.sripple_value);
                };
                // The two setters touch different fields, so both orders end in the same state.
                if (std::string(s.name) == "cheby2") {
                    set_sripple();
                    set_pripple();
                } else {
                    set_pripple();
                    set_sripple();
                }
            });
    }
}

void define_type_radios(pll_gui_program& program) {
    program.define("type1_radio_Callback", [](runtime& rt, handle h, pll_handles hs) {
        // Must be read before the field is cleared below. With 0.125 typed, type 1 keeps "0.125"
        // here and type 2 puts it back.
        hs.pll_fz_over_fo_old = rt.get(hs.fz_over_fo_value).string;
        mutual_exclusive(rt, {hs.type2_radio});
        rt.set_value(hs.type1_radio, 1);
        hs.pll_type = 1;
        store(rt, h, hs);
        rt.set_enable(hs.fz_over_fo_value, "off");
        rt.set_background_color(hs.fz_over_fo_value, colours::disabled_grey);
        rt.set_string(hs.fz_over_fo_value, "");
    });
    program.define("type2_radio_Callback", [](runtime& rt, handle h, pll_handles hs) {
        mutual_exclusive(rt, {hs.type1_radio});
        rt.set_value(hs.type2_radio, 1);
        hs.pll_type = 2;
        store(rt, h, hs);
        rt.set_background_color(hs.fz_over_fo_value, colours::white);
        rt.set_enable(hs.fz_over_fo_value, "on");
        // With nothing remembered the field asks for a value with "Value?".
        rt.set_string(hs.fz_over_fo_value, val2char(hs.pll_fz_over_fo_old, "Value?"));
    });
}

void define_plain_toggles(pll_gui_program& program) {
    struct toggle {
        const char* stem;
        handle pll_handles::*field;
        std::string pll_handles::*old;
    };
    // One row per toggle that governs a single field: the stem gives the callback's name, and the
    // members give the field and the place its text is kept while off. A new toggle of this kind
    // needs just a row here.
    static const toggle toggles[] = {
        {"ch_pump", &pll_handles::ch_pump_value, &pll_handles::ch_pump_old_value},
        {"par_pole1", &pll_handles::par_pole1_value, &pll_handles::par_pole1_old_value},
        {"par_Q", &pll_handles::par_Q_value, &pll_handles::par_Q_old_value},
        {"par_pole3", &pll_handles::par_pole3_value, &pll_handles::par_pole3_old_value},
        {"par_pole4", &pll_handles::par_pole4_value, &pll_handles::par_pole4_old_value},
        {"par_pole5", &pll_handles::par_pole5_value, &pll_handles::par_pole5_old_value},
        {"par_zero1", &pll_handles::par_zero1_value, &pll_handles::par_zero1_old_value},
        {"par_zero2", &pll_handles::par_zero2_value, &pll_handles::par_zero2_old_value},
        {"par_Q2", &pll_handles::par_Q2_value, &pll_handles::par_Q2_old_value},
        {"alter_k", &pll_handles::alter_k_value, &pll_handles::alter_k_old_value},
        {"alter_fp", &pll_handles::alter_fp_value, &pll_handles::alter_fp_old_value},
        {"alter_fz", &pll_handles::alter_fz_value, &pll_handles::alter_fz_old_value},
        {"alter_qp", &pll_handles::alter_qp_value, &pll_handles::alter_qp_old_value},
    };
    for (const toggle& t : toggles) {
        program.define(std::string(t.stem) + "_toggle_Callback",
                       [&t](runtime& rt, handle h, pll_handles hs) {
                           // The result replaces the old value in this copy of hs, which would be
                           // lost without the store that follows.
                           hs.*t.old = toggle_routine(rt, h, hs.*t.field, hs.*t.old);
                           store(rt, h, hs);
                       });
    }
    // One toggle governs two fields here, so it has its own callback. Both texts are remembered
    // before the single store.
    program.define("vco_toggle_Callback", [](runtime& rt, handle h, pll_handles hs) {
        hs.vco_old_value = toggle_routine(rt, h, hs.vco_value, hs.vco_old_value);
        hs.freq_old_value = toggle_routine(rt, h, hs.freq_offset_value, hs.freq_old_value);
        store(rt, h, hs);
    });
}

// The order of the list matters: callers take the radio of order n from index n - 1.
std::vector<handle> sd_order_radios(const pll_handles& hs) {
    return {hs.sd_order1_radio, hs.sd_order2_radio, hs.sd_order3_radio, hs.sd_order4_radio,
            hs.sd_order5_radio};
}

void define_sigma_delta(pll_gui_program& program) {
    for (int order = 1; order <= 5; ++order) {
        program.define("sd_order" + std::to_string(order) + "_radio_Callback",
                       [order](runtime& rt, handle, pll_handles hs) {
                           std::vector<handle> radios = sd_order_radios(hs);
                           handle self = radios[order - 1];
                           // While the order toggle is off a click must not select anything, so
                           // the whole group is lowered, the clicked radio included. The choice is
                           // not stored here; sd_order_toggle_Callback reads it when it switches
                           // off.
                           if (toggle_is_on(rt, hs.sd_order_toggle)) {
                               mutual_exclusive(rt, others(radios, self));
                               rt.set_value(self, 1);
                           } else {
                               mutual_exclusive(rt, radios);
                           }
                       });
    }

    // Each of the two sigma-delta toggles switches the other off by running
    // the other's callback with its own toggle lowered for the moment, so
    // that the other callback takes its off path.
    program.define("sd_toggle_Callback", [&program](runtime& rt, handle h, pll_handles hs) {
        // Deals with this toggle's own field first, while h still has the value the click gave it.
        hs.sd_old_value = toggle_routine_sd(rt, h, hs.sd_value, hs.sd_old_value);
        store(rt, h, hs);
        if (toggle_is_on(rt, hs.sd_order_toggle)) {
            // The callback called next judges on or off by h, which is this toggle and not the
            // order toggle. Lowered, it leads to the off path, which remembers the order and
            // clears the radios. h is raised again afterwards.
            set_value_to_min(rt, h);
            set_value_to_min(rt, hs.sd_order_toggle);
            // The called callback stores its own copy of hs with the order remembered in it.
            // Storing this copy afterwards would undo that.
            program.call("sd_order_toggle_Callback", h, hs);
            set_value_to_max(rt, h);
        }
    });

    program.define("sd_order_toggle_Callback", [&program](runtime& rt, handle h, pll_handles hs) {
        std::vector<handle> radios = sd_order_radios(hs);
        handle remembered = 0;
        // sd_old_radio holds a number when an order was remembered and a string when not. In the
        // second case, or for a number outside 1 to 5, remembered stays 0.
        if (const double* order = std::get_if<double>(&hs.sd_old_radio))
            for (int i = 1; i <= 5; ++i)
                if (*order == i)
                    remembered = radios[i - 1];

        const graphics_object& self = rt.get(h);
        if (self.value == self.max) {
            if (remembered == 0) {
                mutual_exclusive(rt, others(radios, hs.sd_order2_radio));
                rt.set_value(hs.sd_order2_radio, 1); // order 2 is the default
            } else {
                // Raises one radio without lowering the rest, relying on them being down already:
                // the off path clears the group, and the order radios stay down while this toggle
                // is off.
                rt.set_value(remembered, 1);
            }
            if (toggle_is_on(rt, hs.sd_toggle)) {
                // Here h is the order toggle. With it lowered, sd_toggle_Callback disables its
                // field, and its own check of the order toggle finds it off, so it does not call
                // back into this one.
                set_value_to_min(rt, h);
                set_value_to_min(rt, hs.sd_toggle);
                hs.sd_old_value = rt.get(hs.sd_value).string;
                store(rt, h, hs);
                program.call("sd_toggle_Callback", h, hs);
                set_value_to_max(rt, h);
            }
        } else if (self.value == self.min) {
            // Must be read before the radios are lowered below. With order 3 on, 3.0 is kept and
            // the next switch-on raises radios[2]; a result outside 1 to 5 is kept as an empty
            // string, which brings back the default of order 2.
            int order = retrieve_sd_order(rt, hs);
            if (order >= 1 && order <= 5)
                hs.sd_old_radio = static_cast<double>(order);
            else
                hs.sd_old_radio = std::string();
            store(rt, h, hs);
            mutual_exclusive(rt, radios);
        }
    });
}

} // namespace

// Differs from toggle_routine_sd just in the placeholder offered when there is no text to bring
// back. The caller has to keep the returned text and store it.
std::string toggle_routine(runtime& rt, handle h, handle handle_object,
                           const std::string& old_value) {
    return switch_field(rt, h, handle_object, old_value, "Value?");
}

std::string toggle_routine_sd(runtime& rt, handle h, handle handle_object,
                              const std::string& old_value) {
    return switch_field(rt, h, handle_object, old_value, "NTF?");
}

// Fills in for missing text: an empty string with "Xmin?" gives "Xmin?", while "1e3" comes back
// unchanged. The text is not checked to be a number.
std::string val2char(const std::string& in, const std::string& nom_text) {
    return in.empty() ? nom_text : in;
}

// Compares with the toggle's own max and not with 1, so it holds for any value range. A value
// between min and max counts as off.
bool toggle_is_on(const runtime& rt, handle toggle) {
    const graphics_object& o = rt.get(toggle);
    return o.value == o.max;
}

// The callbacks reach each other by name when they run, so the order of these calls is free. Some
// keep a reference to program, which must therefore outlive them.
void define_option_callbacks(pll_gui_program& program) {
    define_plot_kind_radios(program);
    define_order_radios(program);
    define_shape_radios(program);
    define_type_radios(program);
    define_plain_toggles(program);
    define_sigma_delta(program);
}

} // namespace loop_window
