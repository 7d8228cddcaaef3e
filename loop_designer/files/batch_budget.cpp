/*
 * Writes the noise budget into the batch report: spectra in decibels under each source's name, the
 * nominal jitter, phase error and shares, and the jitter range over the sweep.
 */
#include "files/batch_budget.h"

#include <cmath>

#include "files/json_number.h"

namespace loop_files {

using json = nlohmann::ordered_json;

namespace {

// A density of 1e-12 becomes -120. Zero becomes minus infinity, which the JSON library writes as
// null.
json in_db(const std::vector<double>& density) {
    json out = json::array();
    for (double v : density)
        out.push_back(10.0 * std::log10(v));
    return out;
}

} // namespace

void add_budget(json& j, const loop_window::budget_readouts& b) {
    if (!b.nominal) {
        // The key is kept with a null, so readers find it in each report.
        j["noise_budget"] = nullptr;
    } else {
        const auto& n = *b.nominal;
        json sources = json::object(), shares = json::object();
        for (const auto& s : n.sources) {
            sources[s.name] = in_db(s.density);
            shares[s.name] = n.share(s);
        }
        j["noise_budget"] = {{"f", n.f},
                             {"sources", std::move(sources)},
                             {"total", in_db(n.total)},
                             {"jitter_fs", n.jitter_fs},
                             {"phase_error_deg", n.phase_error_deg},
                             {"shares", std::move(shares)}};
    }
    // Outside the branch above, so both limits are written without a nominal budget too.
    j["budget_jitter_min"] = json_number(b.jitter_fs.min);
    j["budget_jitter_max"] = json_number(b.jitter_fs.max);
}

} // namespace loop_files
