#pragma once

// The parts inputs of a design in its design file: one text field per input,
// in a structure of their own beside varlist.
#include <string>
#include <vector>

#include "files/design_file.h"
#include "window/parts_settings.h"

namespace loop_files {

// Every parts input as a text field, in a fixed order.
design_values gather_parts_inputs(const loop_window::parts_settings& s);

// The parts inputs a file holds, over the defaults: a field of another name,
// of a number or of a text the input refuses keeps the default and gives a
// line saying so, as do the reader's own problems.
loop_window::parts_settings restore_parts_inputs(const design_contents& file,
                                                 std::vector<std::string>& problems);

} // namespace loop_files
