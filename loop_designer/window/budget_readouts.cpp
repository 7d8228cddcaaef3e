/*
 * Gathers the noise budget over the cases of one Apply run. The constructor records the plot's
 * band, start prepares the budget on the plot's grid and, where it differs, on the band's grid,
 * and add_case then evaluates each closed loop against them. The first case becomes the nominal
 * budget, and each case widens the jitter, phase error and share ranges when there is a band. If
 * start leaves no plot setup, add_case does nothing.
 */
#include "window/budget_readouts.h"

#include "engine/parts/filter_circuit.h"
#include "engine/parts/message_sink.h"

namespace loop_window {

budget_collector::budget_collector(budget_readouts& out, const loop_engine::noise_inputs& noise)
    : out_(out) {
    // Both limits must be given; one alone is ignored. With fo = 1e5 the fallback runs from 1e4 to
    // 1e7 Hz.
    const bool limits = noise.xmin_val.is_defined() && noise.xmax_val.is_defined();
    out_.plot_f1 = limits ? noise.xmin_val.first() : noise.fo / 10.0;
    out_.plot_f2 = limits ? noise.xmax_val.first() : 100.0 * noise.fo;
}

void budget_collector::start(const parts::parts_result& built, const parts::parts_inputs& in,
                             const loop_engine::noise_inputs& noise,
                             const loop_engine::noise_setup* band) {
    // Apply shows the noise step's dialogs; a step that fails ends the run
    // before any case, so its messages are not repeated here.
    parts::message_sink sink;
    auto plot = loop_engine::prepare_noise(noise, sink);
    if (!plot)
        return;
    const auto circuit = parts::filter_circuit(built.built, in.topo);
    // Compared here because plot is moved from below, after which its grid can no longer be read.
    const bool same_grid = band && band->f == plot->f;
    std::optional<loop_engine::noise_setup> band_grid;
    // A copy, since the caller's band is const and prepare_budget is handed a setup to move from.
    if (band && !same_grid)
        band_grid = *band;
    auto setup = parts::prepare_budget(std::move(*plot), circuit, in.kv, in.N, in.budget);
    if (!setup) {
        out_.error = setup.error;
        return;
    }
    plot_ = std::move(*setup.value);
    // Set even when the grids agree and band_ stays empty: it tells add_case to integrate, while
    // band_ only says on which grid.
    has_band_ = band != nullptr;
    if (band_grid)
        band_ = std::move(
            *parts::prepare_budget(std::move(*band_grid), circuit, in.kv, in.N, in.budget).value);
}

void budget_collector::add_case(const loop_engine::closed_loop& loop) {
    if (!plot_)
        return;
    const bool first = !out_.nominal;
    if (first)
        out_.nominal = parts::budget_case(*plot_, loop);
    if (!has_band_)
        return;
    // The band's integrals; over the plot's own grid the nominal budget
    // already holds them for the first case.
    std::optional<parts::noise_budget> own;
    const parts::noise_budget* over_band = &*out_.nominal;
    // A fresh budget is needed for a separate band grid or for any case after the first. Otherwise
    // over_band keeps pointing at the nominal budget, which saves evaluating the same case twice.
    if (band_ || !first) {
        own = parts::budget_case(band_ ? *band_ : *plot_, loop);
        over_band = &*own;
    }
    const parts::noise_budget& b = *over_band;
    out_.jitter_fs.add(std::optional(b.jitter_fs));
    out_.phase_error_deg.add(std::optional(b.phase_error_deg));
    // The first case fixes the names and their order; later cases are added by index, so their
    // sources must come in that same order.
    if (out_.shares.empty())
        for (const auto& s : b.sources)
            out_.shares.push_back({s.name, {}});
    for (std::size_t i = 0; i < b.sources.size() && i < out_.shares.size(); ++i)
        out_.shares[i].second.add(std::optional(b.share(b.sources[i])));
}

} // namespace loop_window
