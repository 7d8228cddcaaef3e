/*
 * Builds the parsers for the lock simulation's number fields. The text is evaluated as an
 * expression, checked against its bound by within, and a refusal is worded by what. Those two
 * switch over the same bounds, so a new bound needs a case in both.
 */
#include "window/lock_input_parsers.h"

#include <cmath>

#include "runtime/expression.h"

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

bool within(double v, lock_bound bound) {
    switch (bound) {
    case lock_bound::any:
        return true;
    case lock_bound::non_zero:
        return v != 0.0;
    case lock_bound::non_negative:
        return v >= 0.0;
    case lock_bound::above_minus_one:
        return v > -1.0;
    case lock_bound::positive:
        return v > 0.0;
    }
    return false;
}

std::string what(lock_bound bound, const std::string& unit) {
    const std::string of = unit.empty() ? "" : " of " + unit;
    switch (bound) {
    case lock_bound::any:
        return "a number" + of;
    case lock_bound::non_zero:
        return "a non-zero number" + of;
    case lock_bound::non_negative:
        return "a number" + of + " >= 0";
    case lock_bound::above_minus_one:
        return "a number above -1";
    case lock_bound::positive:
        return "a positive number" + of;
    }
    return "";
}

} // namespace

input_parser lock_number(double parts::lock_request::*field, std::string unit, lock_bound bound,
                         bool may_be_empty) {
    // Captures by copy, because the parser is used after this call has returned.
    return [=](const std::string& text, parts::parts_inputs* into) -> std::optional<std::string> {
        double v = parts::lock_request::none;
        if (!text.empty() || !may_be_empty) {
            const loop_runtime::eval_result r = loop_runtime::evaluate_expression(text);
            // The size is tested before the first element is read. A list such as [1 2] evaluates
            // but has two elements, so it is refused, as are infinities and NaN.
            const bool number = r.ok && r.value.data.size() == 1 && std::isfinite(r.value.data[0]);
            if (!number || !within(r.value.data[0], bound))
                return "is not " + what(bound, unit);
            v = r.value.data[0];
        }
        if (into)
            into->lock.*field = v;
        return std::nullopt;
    };
}

} // namespace loop_window
