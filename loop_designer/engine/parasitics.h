#pragma once

#include "engine/dialog_sink.h"
#include "engine/entry_value.h"
#include "engine/numeric/polynomial.h"

#include <array>
#include <cstddef>

namespace loop_engine {

// The eight parasitic lists in the order the polynomials are formed: pole 1,
// Q 1, pole 2, Q 2, pole 3, pole 4, zero 1, zero 2 (the window's
// par_pole1, par_Q, par_pole3, par_Q2, par_pole4, par_pole5, par_zero1,
// par_zero2 entries).
struct parasitic_lists {
    entry_value pole1 = entry_value::undefined();
    entry_value q1 = entry_value::undefined();
    entry_value pole2 = entry_value::undefined();
    entry_value q2 = entry_value::undefined();
    entry_value pole3 = entry_value::undefined();
    entry_value pole4 = entry_value::undefined();
    entry_value zero1 = entry_value::undefined();
    entry_value zero2 = entry_value::undefined();

    std::array<const entry_value*, 8> in_order() const {
        return {&pole1, &q1, &pole2, &q2, &pole3, &pole4, &zero1, &zero2};
    }
};

// 1-based positions into the eight lists, same order.
using parasitic_indices = std::array<std::size_t, 8>;
inline constexpr parasitic_indices first_parasitic_values{1, 1, 1, 1, 1, 1, 1, 1};

struct parasitic_functions {
    polynomial para_poles{1.0};
    polynomial para_zeros{1.0};
    // False when a check failed: the polynomials then hold the factors of the
    // slots before the failing one and are not padded to equal length.
    bool complete = true;

    bool equal_length() const { return para_poles.size() == para_zeros.size(); }
};

// Unity-DC-gain factors in s (rad/s) of the selected values, checked slot by
// slot; the first failing check shows its dialog and returns what was built.
// On success the shorter polynomial is padded with leading zeros.
parasitic_functions form_parasitic_functions(double fo, const parasitic_lists& lists,
                                             const parasitic_indices& indices, dialog_sink& sink);

} // namespace loop_engine
