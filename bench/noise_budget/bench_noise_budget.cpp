// The noise budget of one noise case: an order-3 type-2 Chebyshev loop with
// the active filter (integrator U1, Sallen-Key U2: R2, RS1, RS2 and both
// op-amps noisy), the plot's three sources, the reference, the synthesizer's
// floor and a measured VCO table, on the noise plot's 1000-point grid.
// Target: the budget of a case at most 3x the noise plot's own computation
// of that case (noise_case, the baseline, measured in the same run).
//
// The filter's transfers do not change from case to case (the parts are the
// built ones), so a run solves the circuit once (prepare_budget) and each
// case costs budget_case; both are printed, and the ratio of a run of one
// case (prepare + case) too. Figures are processor time, best of runs.
#include "bench/cpu_timing.h"
#include "bench/quiet_sink.h"
#include "engine/noise.h"
#include "engine/parts/filter_circuit.h"
#include "engine/parts/noise_budget.h"
#include "engine/parts/parts.h"
#include "engine/synthesis.h"

#include <algorithm>
#include <cstdio>

using namespace loop_engine;
using namespace loop_engine::parts;
using bench::per_call;
using bench::quiet_sink;
using bench::sink_value;

namespace {} // namespace

int main() {
    constexpr double fo = 1e6;
    quiet_sink sink;
    parts_design d;
    d.n = 3;
    d.type = 2;
    d.fo = fo;
    d.values =
        *calc_open_loop_values(fo, 0.1, 3, 2, filter_shape::cheby1, {1.0}, {1.0}, 0.5, 40.0, sink);
    parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 98.3;
    const auto built = compute_parts(d, in);
    if (!built) {
        std::printf("refused: %s\n", built.error.c_str());
        return 1;
    }
    const auto loop = *open_to_closed(d.values, 3, 2, {1.0}, {1.0}, sink);
    const auto circuit = filter_circuit(built->built, in.topo);

    noise_inputs n;
    n.ref_freq_val = entry_value::row({10e6});
    n.out_freq_val = entry_value::row({983e6});
    n.ch_pump_val = entry_value::row({-100.0, 1e3});
    n.vco_val = entry_value::row({-120.0});
    n.freq_offset_val = entry_value::row({1e6});
    n.sd_val = entry_value::row({1.0, -2.0, 1.0});
    n.fo = fo;
    const noise_setup plot = *prepare_noise(n, sink);
    budget_inputs extra;
    extra.opamp_en = 5e-9;
    extra.opamp_in = 1e-12;
    extra.ref_noise = entry_value::row({-150.0, 1e3});
    extra.pll_fom = pll_figure_of_merit{-225.0, -120.0};
    extra.vco_table = {{1e3, -60.0}, {1e4, -90.0}, {1e5, -115.0}, {1e6, -135.0}, {1e7, -155.0}};

    const auto setup = *prepare_budget(plot, circuit, in.kv, in.N, extra).value;
    const auto budget = budget_case(setup, loop);

    const double t_plot = per_call(7, 400, [&] { sink_value = noise_case(plot, loop).rms_jitter; });
    const double t_case =
        per_call(7, 400, [&] { sink_value = budget_case(setup, loop).jitter_fs; });
    const double t_prepare = per_call(5, 20, [&] {
        sink_value = prepare_budget(plot, circuit, in.kv, in.N, extra)->sources.size();
    });

    std::printf("active order 3, %zu sources, %zu grid points\n", budget.sources.size(),
                plot.f.size());
    std::printf("noise plot, one case (baseline): %8.1f us\n", t_plot * 1e6);
    std::printf("budget, one case:                %8.1f us  ratio %.2f (target <= 3)\n",
                t_case * 1e6, t_case / t_plot);
    std::printf("budget, the run's circuit solve: %8.1f us  (once per run)\n", t_prepare * 1e6);
    std::printf("budget, a run of one case:       %8.1f us  ratio %.2f\n",
                (t_prepare + t_case) * 1e6, (t_prepare + t_case) / t_plot);
    std::printf("jitter: plot %.1f fs, budget %.1f fs\n", noise_case(plot, loop).rms_jitter,
                budget.jitter_fs);
    return 0;
}
