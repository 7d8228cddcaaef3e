/*
 * Writes the optimum search and the leakage spurs into the batch report. Missing values become
 * null, so a reader finds the same keys whether or not a best point was found; a search that
 * failed as a whole leaves only its error.
 */
#include "files/batch_optimum.h"

#include <cstdio>

#include "files/json_number.h"

namespace loop_files {

using json = nlohmann::ordered_json;
namespace parts = loop_engine::parts;

namespace {

// The skipped rows carry fo alone, so with fz searched the ratio goes into the text: 0.25 gives
// "fz/fo = 0.25: " before the reason.
std::string skip_reason(const parts::search_point& p, bool fz) {
    if (!fz)
        return p.reason;
    char head[48];
    std::snprintf(head, sizeof head, "fz/fo = %.4g: ", p.fz_fo);
    return head + p.reason;
}

} // namespace

void add_optimum(json& j, const loop_window::optimum_outcome& o) {
    if (!o.error.empty()) {
        j["optimum"] = {{"error", o.error}};
        return;
    }
    const auto& best = o.search.best;
    json out;
    out["fo"] = json_number(best ? std::optional(best->fo) : std::nullopt);
    // A ratio of 0 or less is reported as null.
    out["fz_fo"] = json_number(best && best->fz_fo > 0 ? std::optional(best->fz_fo) : std::nullopt);
    out["jitter_fs"] = json_number(best ? best->jitter_fs : std::nullopt);
    out["typed_jitter_fs"] = json_number(o.typed.jitter_fs);
    out["curve"] = json::array();
    // Every point in the curve must hold a jitter, as it is read without a check.
    for (const parts::search_point& p : o.search.curve)
        out["curve"].push_back({p.fo, *p.jitter_fs, json_number(p.pm)});
    out["skipped"] = json::array();
    for (const parts::search_point& p : o.search.skipped)
        out["skipped"].push_back({p.fo, skip_reason(p, o.fz_searched)});
    j["optimum"] = std::move(out);
}

// Call after add_readouts, which sets parts_error outright and would overwrite a reason put there
// here.
void add_spurs(json& j, const loop_window::apply_readouts& r, bool leakage_set) {
    if (!leakage_set)
        return;
    j["spurs"] = nullptr;
    j["ripple_v"] = nullptr;
    if (!r.spurs)
        return;
    if (!*r.spurs) {
        if (j["parts_error"].is_null())
            j["parts_error"] = r.spurs->error;
        return;
    }
    j["spurs"] = json::array();
    for (const parts::spur& s : (*r.spurs)->spurs)
        j["spurs"].push_back({s.f, s.dbc});
    j["ripple_v"] = (*r.spurs)->ripple_v;
}

} // namespace loop_files
