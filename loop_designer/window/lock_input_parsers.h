#pragma once

// The texts of the lock simulation's inputs: numbers of either sign, with
// the bounds each input needs; empty: not given (NaN), where the input has
// a meaning for that.
#include <string>

#include "window/input_parsers.h"

namespace loop_window {

enum class lock_bound {
    any,             // any finite number
    non_zero,        // a step
    non_negative,    // a delay
    above_minus_one, // a relative mismatch
    positive,        // a time span
};

input_parser lock_number(double loop_engine::parts::lock_request::*field, std::string unit,
                         lock_bound bound, bool may_be_empty);

} // namespace loop_window
