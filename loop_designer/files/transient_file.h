#pragma once

// The transient of a lock simulation saved as a waveform file of the suite:
// TIME (s, the end of each reference period, or the time of a pump edge when
// edges are traced), FOUT (Hz, the period's average output frequency, or the
// VCO's frequency at the edge), VTUNE (V) and PHERR (rad), one row per
// period and per traced edge, in time order.
#include <optional>
#include <string>

#include "engine/lock/lock_from_parts.h"

namespace loop_files {

// The signal names of the file, the independent variable first.
const std::vector<std::string>& transient_names();

struct transient_run {
    std::optional<loop_engine::lock::lock_summary> summary;
    std::string error; // why there is no summary, or why the file was not written
};

// Simulates the rounded parts' lock and writes every row to the file at
// path, replacing it through a scratch file: a refused, failed or cancelled
// run leaves what was there. forward, when given, sees every row too and
// decides whether to go on.
transient_run simulate_to_transient(const loop_engine::parts::parts_result& parts,
                                    const loop_engine::parts::parts_inputs& inputs, double f_ref,
                                    const loop_engine::lock::lock_request& request,
                                    const std::string& path, bool edges,
                                    loop_engine::lock::lock_observer* forward = nullptr);

} // namespace loop_files
