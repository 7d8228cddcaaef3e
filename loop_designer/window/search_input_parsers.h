#pragma once

// The parsers of the inputs of the leakage spurs and the optimum search: a
// current that may be 0, a count of grid points and an on/off switch.
#include "window/input_parsers.h"

namespace loop_window {

// A finite number >= 0 in unit; empty: not given (NaN).
input_parser non_negative_or_empty(double loop_engine::parts::parts_inputs::*field,
                                   std::string unit);

// A whole number from least to most.
input_parser count_between(int loop_engine::parts::parts_inputs::*field, int least, int most);

// "on" or "off" (empty: off).
input_parser on_off(bool loop_engine::parts::parts_inputs::*field);

} // namespace loop_window
