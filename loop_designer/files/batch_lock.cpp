/*
 * Puts the lock simulation's result into the batch report under "lock_sim". add_lock_sim first
 * refuses runs without usable parts or with a loop of the wrong type, then simulates, either
 * writing rows to a waveform file or discarding them. Both routes end in a summary or a reason,
 * and the same seven keys are written either way. Its false return makes the batch report's status
 * batch_error_raised.
 */
#include "files/batch_lock.h"

#include "files/transient_file.h"

namespace loop_files {

namespace lock = loop_engine::lock;
using json = nlohmann::ordered_json;

namespace {

json summary_json(const lock::lock_summary& s) {
    json j;
    j["lock_time_s"] = s.lock_time_s ? json(*s.lock_time_s) : json(nullptr);
    j["cycle_slips"] = s.cycle_slips;
    j["final_freq_hz"] = s.final_freq_hz;
    j["vtune_min"] = s.vtune_min;
    j["vtune_max"] = s.vtune_max;
    j["periods"] = s.periods;
    // A loop that did not lock is still a run that was made: the lock time is null, this holds the
    // reason and the other numbers stand.
    j["lock_sim_error"] = s.lock_time_s ? json(nullptr) : json(s.lock_error);
    return j;
}

// The keys match summary_json's, in the same order; a key added there belongs here too.
json refused(const std::string& why) {
    json j;
    for (const char* key :
         {"lock_time_s", "cycle_slips", "final_freq_hz", "vtune_min", "vtune_max", "periods"})
        j[key] = nullptr;
    j["lock_sim_error"] = why;
    return j;
}

// Counts nothing: the batch run keeps no rows it does not write.
struct no_rows : lock::lock_observer {};

} // namespace

bool add_lock_sim(json& j, const loop_window::apply_readouts& r,
                  const loop_engine::parts::parts_inputs& inputs, const lock::lock_request& request,
                  const lock_file_options& file) {
    // An empty r.parts means no parts were worked out; one that holds no value was refused and
    // carries its error.
    if (!r.parts || !*r.parts) {
        j["lock_sim"] =
            refused(r.parts ? "no parts: " + r.parts->error : "no parts: give icp and kv");
        return false;
    }
    if (r.design && r.design->type != 2) {
        j["lock_sim"] = refused("the lock simulation takes a charge-pump (type 2) loop");
        return false;
    }
    std::optional<lock::lock_summary> summary;
    std::string why;
    if (!file.transient.empty()) {
        transient_run run = simulate_to_transient(**r.parts, inputs, r.ref_freq, request,
                                                  file.transient, file.trace_edges);
        summary = run.summary;
        why = run.error;
        if (summary && !why.empty()) {
            // Simulated, but the file could not be written.
            j["lock_sim"] = refused(why);
            return false;
        }
    } else {
        no_rows quiet;
        summary = lock::simulate_parts_lock(**r.parts, inputs, r.ref_freq, request, quiet, why);
    }
    // Reached by both routes, with why set by whichever simulation ran.
    if (!summary) {
        j["lock_sim"] = refused(why);
        return false;
    }
    j["lock_sim"] = summary_json(*summary);
    return true;
}

} // namespace loop_files
