#pragma once

// The report keys of the optimum search and the leakage spurs:
//   optimum  {"fo": Hz, "fz_fo", "jitter_fs", "typed_jitter_fs",
//             "curve": [[fo Hz, jitter fs, phase margin deg], ...],
//             "skipped": [[fo Hz, reason], ...]} (with fz/fo searched, the
//             skipped points' reasons name their fz/fo)
//   spurs    [[Hz, dBc], ...] at f_ref .. 5 f_ref, when i_leak is set
//   ripple_v the tuning voltage's ripple at f_ref, V peak
#include <nlohmann/json.hpp>

#include "window/apply_readouts.h"
#include "window/optimum_run.h"

namespace loop_files {

void add_optimum(nlohmann::ordered_json& j, const loop_window::optimum_outcome& o);

// Adds spurs and ripple_v when the leakage is set; a refusal of the spurs is
// a parts input refused (parts_error), unless that already holds a reason.
void add_spurs(nlohmann::ordered_json& j, const loop_window::apply_readouts& r, bool leakage_set);

} // namespace loop_files
