#pragma once

// Measured free-running VCO noise as a text file: one row a line, the offset
// (Hz) and the level (dBc/Hz), separated by blanks or a comma; '#' starts a
// comment; blank lines are skipped. The offsets must be positive and
// increasing, and there must be at least two rows.
#include <string>
#include <vector>

#include "engine/parts/checked.h"
#include "engine/parts/noise_budget.h"

namespace loop_files {

using vco_table = std::vector<loop_engine::parts::vco_point>;

// The table in text; refused with the line and the reason ("line 4: offset
// 0 Hz is not positive").
loop_engine::parts::checked<vco_table> parse_vco_table(const std::string& text);

// The table in a file; refused as parse_vco_table refuses, or with the
// reason the file cannot be read.
loop_engine::parts::checked<vco_table> read_vco_table(const std::string& path);

} // namespace loop_files
