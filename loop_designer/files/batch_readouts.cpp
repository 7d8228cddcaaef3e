/*
 * Copies the numbers of an Apply run into the batch report: the parts and their margins when asked
 * for, then lock time, phase margin and band jitter with their ranges over the sweep. A value that
 * is not there is written as null, so the keys do not depend on how the run went. Refusals from
 * the parts, the noise band and the budget share the one "parts_error" key, the first of them
 * winning.
 */
#include "files/batch_readouts.h"

#include "engine/synthesis.h"
#include "files/batch_budget.h"
#include "files/json_number.h"

namespace loop_files {

namespace parts = loop_engine::parts;
using json = nlohmann::ordered_json;

namespace {

// K, fp, fz and Qp, null where the order and type have no such parameter
// (as the window leaves its field blank).
json loop_numbers(const loop_engine::open_loop_values& v, int order, int type) {
    // The formatted texts serve only to tell which fields are blank; the report takes the
    // unformatted numbers. A blank fz is null even if v.fz holds 0.
    const loop_engine::result_texts shown = loop_engine::format_result_fields(v, order, type);
    auto value = [](double x, const std::string& text) {
        return text.empty() ? json(nullptr) : json(x);
    };
    return {{"K", value(v.K, shown.k_value)},
            {"fp", value(v.fp, shown.fp_value)},
            {"fz", value(v.fz, shown.fz_value)},
            {"Qp", value(v.Qp, shown.qp_value)}};
}

// Exact and rounded values are keyed by part name, so the two objects can be compared part by
// part.
void add_parts(json& j, const parts::parts_result& r, int type) {
    json exact = json::object(), rounded = json::object();
    for (const parts::part_value& p : r.parts) {
        exact[p.name] = p.exact;
        rounded[p.name] = p.rounded;
    }
    j["parts"] = exact;
    j["parts_rounded"] = rounded;
    j["loop_from_parts"] = loop_numbers(r.loop_from_parts, r.order, type);
    j["fc"] = json_number(r.design_margins.fc);
    j["phase_margin"] = json_number(r.design_margins.pm);
    j["pm_min"] = json_number(r.design_margins.pm_min);
    // One [frequency, phase margin] pair for each crossing; an empty array means there were none,
    // while null means the parts were refused.
    j["crossings"] = json::array();
    for (const parts::crossing& c : r.design_margins.crossings)
        j["crossings"].push_back({c.f, c.pm});
    j["fc_rounded"] = json_number(r.rounded_margins.fc);
    j["phase_margin_rounded"] = json_number(r.rounded_margins.pm);
    j["f3db"] = json_number(r.f3db);
    j["f3db_rounded"] = json_number(r.f3db_rounded);
    j["fo_shift"] = json_number(r.fo_shift);
    j["lock_time_rounded_s"] = json_number(r.lock_time_rounded_s.value);
    j["sensitivities"] = json::object();
    for (const parts::sensitivity& s : r.sensitivities)
        j["sensitivities"][s.part] = {{"fc", json_number(s.fc)}, {"pm", json_number(s.pm)}};
}

// Must list each key add_parts writes, or a refused run's report would lack it.
void add_refused_parts(json& j) {
    for (const char* key : {"parts", "parts_rounded", "loop_from_parts", "fc", "phase_margin",
                            "pm_min", "crossings", "fc_rounded", "phase_margin_rounded", "f3db",
                            "f3db_rounded", "fo_shift", "lock_time_rounded_s", "sensitivities"})
        j[key] = nullptr;
}

} // namespace

void add_readouts(json& j, const loop_window::apply_outcome& o, bool parts_asked) {
    const loop_window::apply_readouts& r = o.readouts;
    std::string parts_error;
    if (parts_asked) {
        // Three cases: parts worked out, parts refused with an error, and no parts result at all.
        // The last two give the same nulls, but only a refusal has a reason to pass on.
        if (r.parts && *r.parts)
            add_parts(j, **r.parts, r.design ? r.design->type : 0);
        else
            add_refused_parts(j);
        if (r.parts && !*r.parts)
            parts_error = r.parts->error;
    }
    // Without a nominal result the single values are null, while the ranges of lock time and phase
    // margin are still taken from r.ranges.
    const bool nominal = r.nominal.has_value();
    j["lock_time_s"] = json_number(nominal ? r.nominal->lock_time_s.value : std::nullopt);
    j["lock_time_min"] = json_number(r.ranges.lock_time_s.min);
    j["lock_time_max"] = json_number(r.ranges.lock_time_s.max);
    j["phase_margin_min"] = json_number(r.ranges.phase_margin.min);
    j["phase_margin_max"] = json_number(r.ranges.phase_margin.max);
    // The band's range is shown only beside a nominal band jitter; without one all three keys are
    // null.
    const bool band = nominal && r.nominal->jitter_band_fs;
    j["jitter_band_fs"] = json_number(band ? r.nominal->jitter_band_fs : std::nullopt);
    j["jitter_band_min"] = json_number(band ? r.ranges.jitter_band_fs.min : std::nullopt);
    j["jitter_band_max"] = json_number(band ? r.ranges.jitter_band_fs.max : std::nullopt);
    // A band the noise run cannot take is a parts input refused too.
    if (parts_error.empty())
        parts_error = r.band_error;
    if (parts_asked)
        add_budget(j, r.budget);
    // Last in line: a budget error shows only if neither the parts nor the band gave a reason. It
    // is looked at even when no parts were asked for.
    if (parts_error.empty())
        parts_error = r.budget.error;
    j["parts_error"] = parts_error.empty() ? json(nullptr) : json(parts_error);
}

} // namespace loop_files
