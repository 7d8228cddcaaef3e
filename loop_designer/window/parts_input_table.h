#pragma once

// The parts inputs, each described once: its name (design files'
// parts_inputs, batch --set), its label and tooltip in the Parts window, its
// default text and the parser that checks a text and gives the engine its
// value. The Parts window, the design file, batch runs and the settings'
// defaults all read this table, so an input is added by adding its row (and
// its field in the engine's parts_inputs).
#include <span>
#include <string_view>

#include "window/input_parsers.h"

namespace loop_window {

// What an input is for, beyond its value.
enum input_use : unsigned {
    any_type = 0,
    type1_only = 1u << 0, // used by type-1 designs only (off in the window for type 2)
    type2_only = 1u << 1, // used by type-2 designs only
    needed = 1u << 2,     // no parts without it (for the types it applies to)
    reapplies = 1u << 3,  // changes every sweep case's read-outs: Apply runs again
};

struct parts_input {
    std::string_view name;
    std::string_view label;
    std::string_view tooltip;
    std::string_view default_text;
    input_parser parse;
    unsigned use = any_type;
};

// The inputs in the order the window lists them and files store them.
std::span<const parts_input> parts_input_table();

// The row of that name; nullptr for an unknown name.
const parts_input* find_parts_input(std::string_view name);

// Whether a design of this type (1 or 2) uses the input.
bool used_by_type(const parts_input& input, int type);

} // namespace loop_window
