#pragma once

// The batch report's lock simulation: with step_hz given, the rounded parts'
// loop is simulated through the step and the report gains "lock_sim"; with
// --transient the run's rows go to a waveform file as well.
#include <nlohmann/json.hpp>

#include <string>

#include "engine/lock/lock_from_parts.h"
#include "window/apply_readouts.h"

namespace loop_files {

struct lock_file_options {
    std::string transient; // the waveform file; empty: none
    bool trace_edges = false;
};

// Adds "lock_sim": {lock_time_s, cycle_slips, final_freq_hz, vtune_min,
// vtune_max, periods, lock_sim_error} to j: every number null and the reason
// in lock_sim_error when the simulation cannot run (no parts, a refused
// input, a file that cannot be written); a null lock_time_s with the reason
// when the loop did not lock. Returns false when the run could not be made.
bool add_lock_sim(nlohmann::ordered_json& j, const loop_window::apply_readouts& r,
                  const loop_engine::parts::parts_inputs& inputs,
                  const loop_engine::lock::lock_request& request, const lock_file_options& file);

} // namespace loop_files
