/*
 * Defines the fixed, ordered list of fields that make up a saved design, and copies them between
 * the window and a design_values list in both directions. Each field has a kind that decides where
 * its value lives: a control's string, its enable state, its value, or the handles themselves.
 * Saving and restoring walk the same list, so position as well as name ties a value to its field.
 * Restoring checks the whole design first and changes the window only if every value fits.
 */
#include "files/varlist.h"

#include <set>

namespace loop_files {

using loop_runtime::field_value;
using loop_runtime::runtime;
using loop_runtime::runtime_error;
using loop_window::pll_handles;

namespace {

// Each stem stands for four fields, made by adding _value, _value_enable, _toggle and _old_value.
const char* const parasitic_stems[] = {"par_pole1", "par_Q",     "par_pole3", "par_pole4",
                                       "par_pole5", "par_zero1", "par_zero2", "par_Q2"};
const char* const alteration_stems[] = {"alter_k", "alter_fp", "alter_fz", "alter_qp"};

// The order is part of the format: check_restorable compares names position by position, so a
// field added, removed or moved here makes designs saved with the old list fail the check. The
// whitening groups in group_ends depend on this order as well.
std::vector<varlist_entry> build_fields() {
    using k = varlist_kind;
    std::vector<varlist_entry> f;
    auto add = [&f](k kind, std::initializer_list<std::string> names) {
        for (const std::string& n : names)
            f.push_back({n, kind});
    };
    // Adds one suffix for all the stems before the next suffix is taken, so fields of one stem are
    // not neighbours: all the parasitic texts come first, then all their on/off fields.
    auto add_stems = [&f](k kind, const auto& stems, const std::string& suffix) {
        for (const char* s : stems)
            f.push_back({std::string(s) + suffix, kind});
    };
    add(k::text, {"fo_value"});
    add(k::value, {"type1_radio", "type2_radio"});
    add(k::text, {"fz_over_fo_value"});
    add(k::on_off, {"fz_over_fo_value_enable"});
    add(k::state, {"pll_fz_over_fo_old"});
    add(k::value, {"order1_radio", "order2_radio", "order3_radio", "butter_radio", "bessel_radio",
                   "cheby1_radio", "cheby2_radio", "elliptical_radio"});
    add(k::state, {"pll_shape", "pll_order", "pll_type", "pll_plot_type", "ripple_cheby1",
                   "ripple_cheby2", "pripple_elliptical", "sripple_elliptical"});
    add(k::text, {"pripple_value"});
    add(k::on_off, {"pripple_value_enable"});
    add(k::text, {"sripple_value"});
    add(k::on_off, {"sripple_value_enable"});
    add(k::text, {"ref_freq_value", "out_freq_value", "ch_pump_value"});
    add(k::on_off, {"ch_pump_value_enable"});
    add(k::value, {"ch_pump_toggle"});
    add(k::text, {"vco_value"});
    add(k::on_off, {"vco_value_enable"});
    add(k::value, {"vco_toggle"});
    add(k::text, {"freq_offset_value"});
    add(k::on_off, {"freq_offset_value_enable"});
    add(k::value, {"sd_order_toggle", "sd_order1_radio", "sd_order2_radio", "sd_order3_radio",
                   "sd_order4_radio", "sd_order5_radio"});
    add(k::text, {"sd_value"});
    add(k::on_off, {"sd_value_enable"});
    add(k::value, {"sd_toggle"});
    add(k::state,
        {"vco_old_value", "freq_old_value", "sd_old_value", "ch_pump_old_value", "sd_old_radio"});
    add_stems(k::text, parasitic_stems, "_value");
    add_stems(k::on_off, parasitic_stems, "_value_enable");
    add_stems(k::value, parasitic_stems, "_toggle");
    add_stems(k::state, parasitic_stems, "_old_value");
    add_stems(k::text, alteration_stems, "_value");
    add_stems(k::on_off, alteration_stems, "_value_enable");
    add_stems(k::value, alteration_stems, "_toggle");
    add(k::value, {"pole_zero_radio", "transfer_radio", "step_radio", "noise_radio"});
    // The old values of the alterations come after the plot radios, unlike those of the
    // parasitics, which directly follow their toggles.
    add_stems(k::state, alteration_stems, "_old_value");
    // Adds sixteen names, four limits for each of four plots, from pll_xmin_pole_zero to
    // pll_ymax_noise.
    for (const char* kind : {"pole_zero", "transfer", "step", "noise"})
        for (const char* limit : {"xmin", "xmax", "ymin", "ymax"})
            f.push_back({std::string("pll_") + limit + "_" + kind, k::state});
    add(k::text, {"xmin_value", "xmax_value", "ymin_value", "ymax_value"});
    return f;
}

// The entry field an on/off field reports on.
std::string enabled_field(const std::string& on_off_name) {
    // Cuts the last seven characters without looking at them, so the name must end in _enable:
    // "vco_value_enable" becomes "vco_value".
    return on_off_name.substr(0, on_off_name.size() - std::string("_enable").size());
}

// The fields an on/off field whitens when it is "on". The VCO's offset field
// goes with the VCO field; its own on/off field whitens nothing.
std::vector<std::string> whitened_by(const std::string& on_off_name) {
    std::string field = enabled_field(on_off_name);
    if (field == "freq_offset_value")
        return {};
    if (field == "vco_value")
        return {"vco_value", "freq_offset_value"};
    return {field};
}

// The fields after which the whitening of a group is done.
const std::set<std::string>& group_ends() {
    // Each name must come after the on/off fields of its group in the list. The VCO group ends at
    // freq_offset_value_enable and not at vco_toggle, so the offset field's own text and enable
    // state are set before it is whitened.
    static const std::set<std::string> ends{"fz_over_fo_value_enable",
                                            "sripple_value_enable",
                                            "ch_pump_toggle",
                                            "freq_offset_value_enable",
                                            "sd_toggle",
                                            "par_Q2_value_enable",
                                            "alter_qp_toggle"};
    return ends;
}

const char* kind_text(const field_value& v) {
    return std::holds_alternative<std::string>(v) ? "a text" : "a number";
}

// The same refusals the runtime would make when the value is set, made
// before anything is set.
void check_restorable(const pll_handles& h, const design_values& values) {
    const auto& fields = varlist_fields();
    if (values.size() != fields.size())
        throw runtime_error("A design holds " + std::to_string(fields.size()) + " fields, not " +
                            std::to_string(values.size()));
    // State fields are tried on a copy of the handles, so set_field can refuse a value while the
    // real handles stay untouched.
    pll_handles trial = h;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const varlist_entry& e = fields[i];
        const field_value& v = values[i].value;
        if (values[i].name != e.name)
            throw runtime_error("The design's field " + std::to_string(i + 1) + " is " +
                                values[i].name + ", not " + e.name);
        // An on/off field is held as text too, the enable word of its control, and not as a
        // number.
        bool wants_text = e.kind == varlist_kind::text || e.kind == varlist_kind::on_off;
        bool wants_number = e.kind == varlist_kind::value;
        if ((wants_text && !std::holds_alternative<std::string>(v)) ||
            (wants_number && !std::holds_alternative<double>(v)))
            throw runtime_error("The design's field " + e.name + " holds " + kind_text(v) +
                                ", which its control cannot take");
        if (e.kind == varlist_kind::state) {
            try {
                trial.set_field(e.name, v);
            } catch (const runtime_error&) {
                // The kind the window keeps is read from the untouched handles, which still hold a
                // value of the right kind.
                throw runtime_error("The design's field " + e.name + " holds " + kind_text(v) +
                                    ", which the window keeps as " + kind_text(h.field(e.name)));
            }
        }
    }
}

} // namespace

// Built once, on the first call; callers share the same list by reference.
const std::vector<varlist_entry>& varlist_fields() {
    static const std::vector<varlist_entry> fields = build_fields();
    return fields;
}

const std::vector<std::string>& varlist_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const varlist_entry& e : varlist_fields())
            n.push_back(e.name);
        return n;
    }();
    return names;
}

design_values gather_varlist(const runtime& rt, const pll_handles& h) {
    design_values out;
    for (const varlist_entry& e : varlist_fields()) {
        switch (e.kind) {
        case varlist_kind::text:
            out.push_back({e.name, rt.get(h.control(e.name)).string});
            break;
        case varlist_kind::on_off:
            // An on/off field has no control of its own name; its value is the enable state of the
            // entry field it reports on.
            out.push_back({e.name, rt.get(h.control(enabled_field(e.name))).enable});
            break;
        case varlist_kind::value:
            out.push_back({e.name, rt.get(h.control(e.name)).value});
            break;
        case varlist_kind::state:
            out.push_back({e.name, h.field(e.name)});
            break;
        }
    }
    return out;
}

// Puts a design back into the controls and into h. The check comes first and throws on a wrong
// count, name or kind, so a refused design leaves everything as it was and the std::get calls
// below cannot meet the wrong type. State fields change only the caller's h; nothing here stores
// it in the runtime.
void restore_varlist(runtime& rt, pll_handles& h, const design_values& values) {
    check_restorable(h, values);
    const auto& fields = varlist_fields();
    std::vector<std::string> to_whiten;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const varlist_entry& e = fields[i];
        const field_value& v = values[i].value;
        switch (e.kind) {
        case varlist_kind::text:
            rt.set_string(h.control(e.name), std::get<std::string>(v));
            break;
        case varlist_kind::on_off:
            rt.set_enable(h.control(enabled_field(e.name)), std::get<std::string>(v));
            // Fields that are "on" are only collected here and get their white background at the
            // end of the group; for any other word no colour is set. With vco_value_enable "on",
            // two fields are collected, the VCO's and its offset's.
            if (std::get<std::string>(v) == "on")
                for (const std::string& f : whitened_by(e.name))
                    to_whiten.push_back(f);
            break;
        case varlist_kind::value:
            rt.set_value(h.control(e.name), std::get<double>(v));
            break;
        case varlist_kind::state:
            h.set_field(e.name, v);
            break;
        }
        if (group_ends().count(e.name)) {
            for (const std::string& f : to_whiten)
                rt.set_background_color(h.control(f), loop_runtime::colours::white);
            // Emptied so that the next group does not whiten these fields a second time.
            to_whiten.clear();
        }
    }
}

} // namespace loop_files
