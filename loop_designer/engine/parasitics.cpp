/*
 * Turns the selected parasitic pole, Q and zero values into two polynomials in s, highest power
 * first, starting from the constant 1 and multiplying in one factor per slot. Two tables drive the
 * work: the first handles poles that may carry a Q, the second plain real poles and zeros. Both
 * run in order, so the first bad value decides which dialog appears, and the function returns
 * there. Only a run that passes every check reaches the final padding to equal length.
 */
#include "engine/parasitics.h"

#include "engine/loop_model.h"

#include <string>

namespace loop_engine {

namespace {

// s/(2 pi f) + 1, so the factor is 1 at s = 0 and the corner lies at f; f must be nonzero, which
// frequency_ok ensures beforehand.
polynomial real_factor(double f) {
    return {1.0 / (two_pi * f), 1.0};
}

polynomial pair_factor(double f, double q) {
    const double w = two_pi * f;
    return {1.0 / (w * w), 1.0 / (w * q), 1.0};
}

struct slot_titles {
    const char* not_positive;
    const char* below_two_fo;
};

// The two range checks of a pole or zero; false after the dialog.
bool frequency_ok(double f, double fo, const char* kind, const slot_titles& titles,
                  dialog_sink& sink) {
    const std::string what(kind);
    if (f <= 0.0) {
        sink.error_dialog("Error: parasitic " + what + " must be > 0!", titles.not_positive);
        return false;
    }
    // Exactly 2*fo passes: with fo = 1e5, 2e5 is accepted and 1.9e5 refused.
    if (f < 2.0 * fo) {
        sink.error_dialog("Error: parasitic " + what + " must be >= 2*fo!", titles.below_two_fo);
        return false;
    }
    return true;
}

// one_based must be at least 1, since 0 would wrap round to the largest std::size_t.
double pick(const entry_value& list, std::size_t one_based) {
    return list.at(one_based - 1);
}

} // namespace

parasitic_functions form_parasitic_functions(double fo, const parasitic_lists& lists,
                                             const parasitic_indices& indices, dialog_sink& sink) {
    parasitic_functions out;
    auto failed = [&out]() -> parasitic_functions& {
        out.complete = false;
        return out;
    };

    // Poles 1 and 2, each a real pole or, with its Q, a complex pair.
    struct paired_slot {
        // References into the caller's lists, so a slot is only valid during this call.
        const entry_value& pole;
        std::size_t pole_index;
        const entry_value& q;
        std::size_t q_index;
        slot_titles titles;
        const char* q_title;
        const char* undefined_message;
        const char* undefined_title;
    };
    const paired_slot paired[] = {
        {lists.pole1,
         indices[0],
         lists.q1,
         indices[1],
         {"paris. pole1 <= 0.0", "paris. pole1 < 2*fo"},
         "paris. Q <= 0.0",
         "Error: parasitic pole1 is not defined!",
         "paris. pole1 not defined"},
        {lists.pole2,
         indices[2],
         lists.q2,
         indices[3],
         {"paris. pole2 <= 0.0", "paris. pole2 < 2*fo"},
         "paris. Q2 <= 0.0",
         "Error: parasitic pole2 is not defined!",
         "paris. pole2 not defined"},
    };
    for (const auto& slot : paired) {
        double pole = 0.0;
        if (slot.pole.is_defined()) {
            pole = pick(slot.pole, slot.pole_index);
            if (!frequency_ok(pole, fo, "poles", slot.titles, sink))
                return failed();
            // With a Q defined the pole is held back here, because the pair factor below takes it
            // instead; adding both would count the pole twice.
            if (slot.q.is_undefined())
                out.para_poles = conv(out.para_poles, real_factor(pole));
        }
        if (slot.q.is_defined()) {
            const double q = pick(slot.q, slot.q_index);
            if (q <= 0.0) {
                sink.error_dialog("Error: parasitic Q must be > 0!", slot.q_title);
                return failed();
            }
            // Without this check pole would still be 0.0 and pair_factor would divide by zero. A Q
            // that is itself not positive is reported first, even when the pole is missing.
            if (slot.pole.is_undefined()) {
                sink.error_dialog(slot.undefined_message, slot.undefined_title);
                return failed();
            }
            out.para_poles = conv(out.para_poles, pair_factor(pole, q));
        }
    }

    // Poles 3 and 4 and the two zeros: real factors. (The "<= 0" titles of
    // poles 3 and 4 carry the window's entry tags pole4 and pole5.)
    struct real_slot {
        const entry_value& value;
        std::size_t index;
        const char* kind;
        slot_titles titles;
        // Refers to a polynomial of out, so the loop below builds the result in place.
        polynomial& target;
    };
    const real_slot reals[] = {
        {lists.pole3,
         indices[4],
         "poles",
         {"paris. pole4 <= 0.0", "paris. pole3 < 2*fo"},
         out.para_poles},
        {lists.pole4,
         indices[5],
         "poles",
         {"paris. pole5 <= 0.0", "paris. pole4 < 2*fo"},
         out.para_poles},
        {lists.zero1,
         indices[6],
         "zeros",
         {"paris. zero1 <= 0.0", "paris. zero1 < 2*fo"},
         out.para_zeros},
        {lists.zero2,
         indices[7],
         "zeros",
         {"paris. zero2 <= 0.0", "paris. zero2 < 2*fo"},
         out.para_zeros},
    };
    for (const auto& slot : reals) {
        if (slot.value.is_undefined())
            continue;
        const double f = pick(slot.value, slot.index);
        if (!frequency_ok(f, fo, slot.kind, slot.titles, sink))
            return failed();
        slot.target = conv(slot.target, real_factor(f));
    }

    // Zeros in front are coefficients of higher powers, so the values stay the same. Pole 1 with a
    // Q, pole 3 and zero 1 give lengths 4 and 2, and para_zeros gets two leading zeros. Equal
    // lengths take the else branch and insert nothing.
    if (out.para_poles.size() > out.para_zeros.size())
        out.para_zeros.insert(out.para_zeros.begin(), out.para_poles.size() - out.para_zeros.size(),
                              0.0);
    else
        out.para_poles.insert(out.para_poles.begin(), out.para_zeros.size() - out.para_poles.size(),
                              0.0);
    return out;
}

} // namespace loop_engine
