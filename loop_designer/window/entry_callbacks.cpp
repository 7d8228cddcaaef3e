/*
 * Registers the callbacks that run when the user edits an entry field. Plain entries are only
 * checked, ripple entries are also remembered per filter shape, and axis limits per plot kind.
 * Callbacks receive the handles structure by value, so one that remembers something must end with
 * store for the change to last. The names must equal the field's tag followed by "_Callback".
 */
#include <string>

#include "runtime/expression.h"
#include "window/entry_parser.h"
#include "window/pll_gui.h"

namespace loop_window {

namespace {

void define_plain_entries(pll_gui_program& program) {
    struct entry {
        const char* tag;
        const char* name;
        handle pll_handles::*field;
    };
    // Static because each callback keeps a reference to its row and runs long after this function
    // has returned; a local array would leave those references dangling.
    static const entry entries[] = {
        {"fo_value", "fo", &pll_handles::fo_value},
        {"fz_over_fo_value", "fz/fo", &pll_handles::fz_over_fo_value},
        {"ref_freq_value", "ref. freq.", &pll_handles::ref_freq_value},
        {"out_freq_value", "out freq.", &pll_handles::out_freq_value},
        {"ch_pump_value", "Detector", &pll_handles::ch_pump_value},
        {"vco_value", "VCO", &pll_handles::vco_value},
        {"freq_offset_value", "vco freq. offset", &pll_handles::freq_offset_value},
        {"sd_value", "SD", &pll_handles::sd_value},
        {"par_pole1_value", "paris. pole1", &pll_handles::par_pole1_value},
        {"par_Q_value", "paris. Q", &pll_handles::par_Q_value},
        {"par_pole3_value", "paris. pole2", &pll_handles::par_pole3_value},
        {"par_pole4_value", "paris. pole3", &pll_handles::par_pole4_value},
        {"par_pole5_value", "paris. pole4", &pll_handles::par_pole5_value},
        {"par_zero1_value", "paris. zero1", &pll_handles::par_zero1_value},
        {"par_zero2_value", "paris. zero2", &pll_handles::par_zero2_value},
        {"par_Q2_value", "paris. Q2", &pll_handles::par_Q2_value},
        {"alter_k_value", "alter K", &pll_handles::alter_k_value},
        {"alter_fp_value", "alter fp", &pll_handles::alter_fp_value},
        {"alter_fz_value", "alter fz", &pll_handles::alter_fz_value},
        {"alter_qp_value", "alter Qp", &pll_handles::alter_qp_value},
    };
    // Typing only checks the text; Apply reads it again.
    for (const entry& e : entries)
        program.define(std::string(e.tag) + "_Callback", [&e](runtime& rt, handle, pll_handles hs) {
            // The parsed value and the error flag are dropped: the call is made for the dialog it
            // shows on a bad text. The 0 starts it with no earlier error.
            string2array(rt, hs.*e.field, e.name, 0);
        });
}

// One visible field serves several shapes, so its text is copied to the slot of the shape in use.
// With "cheby1" selected, a passband text goes to ripple_cheby1 and the elliptical one stays as it
// was.
void define_ripple_entries(pll_gui_program& program) {
    program.define("pripple_value_Callback", [](runtime& rt, handle h, pll_handles hs) {
        string2array(rt, hs.pripple_value, "ripple", 0);
        const std::string& text = rt.get(hs.pripple_value).string;
        // Other shapes have no passband ripple to remember, and their edit changes nothing in hs.
        if (hs.pll_shape == "cheby1")
            hs.ripple_cheby1 = text;
        else if (hs.pll_shape == "elliptical")
            hs.pripple_elliptical = text;
        // hs is this callback's own copy; without the store the remembered text would be lost on
        // return.
        store(rt, h, hs);
    });
    // The stopband counterpart, where "cheby2" takes the place of "cheby1"; the elliptical shape
    // keeps both ripples in separate slots.
    program.define("sripple_value_Callback", [](runtime& rt, handle h, pll_handles hs) {
        string2array(rt, hs.sripple_value, "ripple", 0);
        const std::string& text = rt.get(hs.sripple_value).string;
        if (hs.pll_shape == "cheby2")
            hs.ripple_cheby2 = text;
        else if (hs.pll_shape == "elliptical")
            hs.sripple_elliptical = text;
        store(rt, h, hs);
    });
}

void define_axis_limits(pll_gui_program& program) {
    struct limit {
        const char* name;
        handle pll_handles::*field;
    };
    // Static for the same reason as the plain entries: the callbacks below capture rows by
    // reference.
    static const limit limits[] = {
        {"xmin", &pll_handles::xmin_value},
        {"xmax", &pll_handles::xmax_value},
        {"ymin", &pll_handles::ymin_value},
        {"ymax", &pll_handles::ymax_value},
    };
    for (const limit& l : limits) {
        program.define(
            std::string(l.name) + "_value_Callback", [&l](runtime& rt, handle h, pll_handles hs) {
                // Copied, not referenced, as the text is still needed after the dialog call for
                // remembering.
                const std::string text = rt.get(hs.*l.field).string;
                // No fallback here: a text that does not evaluate (a placeholder
                // among them) ends the callback with the runtime's report. An
                // emptied field is remembered as empty, which brings back the
                // placeholder for its plot kind.
                eval_result r = evaluate_expression(text);
                // The throw leaves before anything is remembered, so the previous limit text
                // survives a text that does not evaluate.
                if (!r.ok)
                    throw runtime_error(r.message);
                // An empty value has no NaN flags, so contains_nan is false and clearing the field
                // raises no dialog.
                if (contains_nan(r.value))
                    rt.errordlg("You must enter a numeric value",
                                std::string("Error: ") + l.name + " = " + text);
                // The slot depends on both the limit's name and the current plot kind, so each
                // kind can keep its own limits. A null pointer means there is none for this pair,
                // and nothing is remembered.
                if (std::string* remembered = hs.axis_limit_text(l.name, hs.pll_plot_type))
                    *remembered = text;
                store(rt, h, hs);
            });
    }
}

} // namespace

void define_entry_callbacks(pll_gui_program& program) {
    define_plain_entries(program);
    define_ripple_entries(program);
    define_axis_limits(program);
    // Only Apply writes the result fields.
    for (const char* tag : {"k_value", "fp_value", "fz_value", "qp_value", "jitter_value"})
        program.define(std::string(tag) + "_Callback", [](runtime&, handle, pll_handles) {});
}

} // namespace loop_window
