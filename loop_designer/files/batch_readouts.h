#pragma once

// The batch report's read-outs of an Apply run: lock time, phase margin and
// band jitter over the sweep, and the parts of the design when the
// detector's and the VCO's gains are given.
#include <nlohmann/json.hpp>

#include "window/apply_callback.h"

namespace loop_files {

// Adds the read-out keys to j; the parts keys only when parts_asked (null
// where the parts were refused, with the reason in "parts_error").
void add_readouts(nlohmann::ordered_json& j, const loop_window::apply_outcome& o, bool parts_asked);

} // namespace loop_files
