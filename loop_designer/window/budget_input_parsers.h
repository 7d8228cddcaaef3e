#pragma once

// How the texts of the noise budget's inputs become the engine's values:
// the temperature, the op-amps' noise, the reference's level, the
// synthesizer's figure of merit and the measured VCO's table file.
#include <functional>
#include <string>
#include <vector>

#include "engine/parts/checked.h"
#include "engine/parts/noise_budget.h"
#include "window/input_parsers.h"

namespace loop_window {

using budget_fields = loop_engine::parts::budget_inputs;

// A positive number in unit (the temperature).
input_parser budget_positive(double budget_fields::*field, std::string unit);

// A number >= 0 in unit; empty: 0.
input_parser budget_non_negative(double budget_fields::*field, std::string unit);

// "level [corner [slope]]" (dBc/Hz, Hz, dB/decade), blanks or commas
// between; empty: no such source.
input_parser budget_level(loop_engine::entry_value budget_fields::*field);

// "FOM [flicker]" (dBc/Hz); empty: no such source.
input_parser budget_figure_of_merit(
    std::optional<loop_engine::parts::pll_figure_of_merit> budget_fields::*field);

// The path of a table file, read by the reader the program's file layer
// sets; empty: no table.
input_parser budget_table_file(std::vector<loop_engine::parts::vco_point> budget_fields::*field);

using table_file_reader =
    std::function<loop_engine::parts::checked<std::vector<loop_engine::parts::vco_point>>(
        const std::string& path)>;
void set_table_file_reader(table_file_reader reader);

} // namespace loop_window
