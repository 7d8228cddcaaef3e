// Parts of one design: an order-2 type-2 Butterworth loop with two parasitic
// poles and a zero (and the same at order 3, active, six parts), realised and rounded (E96/E12),
// the loop recomputed, crossover, phase margin and -3 dB frequency before and after rounding,
// sensitivities of fc and PM to every part, and the lock time to 1e-3.
// Target: at most 1 ms for all of it.
//
// Floor, measured in the same run: the work no grid search can skip, the
// open loop's |G|^2 against 1 on the 200-points-per-decade grid (built once)
// for every margin and -3 dB search the result holds, and the step filter
// run to the lock time's horizon. The ratio says how much the root refinement, the phase
// and everything else add on top. Figures are processor time, best of runs.
#include "bench/cpu_timing.h"
#include "bench/quiet_sink.h"
#include "engine/numeric/discrete.h"
#include "engine/numeric/response.h"
#include "engine/parts/parts.h"
#include "engine/parts/readouts.h"
#include "engine/synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace loop_engine;
using namespace loop_engine::parts;
using bench::per_call;
using bench::quiet_sink;
using bench::sink_value;

namespace {} // namespace

int run(int n, const char* name) {
    constexpr double fo = 1e6;
    quiet_sink sink;
    parts_design d;
    d.n = n;
    d.type = 2;
    d.fo = fo;
    d.parasitics.pole2 = entry_value::row({8e6});
    d.parasitics.pole3 = entry_value::row({15e6});
    d.parasitics.zero1 = entry_value::row({40e6});
    const auto para = form_parasitic_functions(fo, d.parasitics, first_parasitic_values, sink);
    d.values = *calc_open_loop_values(fo, 0.1, n, 2, filter_shape::butter, para.para_zeros,
                                      para.para_poles, 0.5, 40.0, sink);
    parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 98.3;

    const auto result = compute_parts(d, in);
    if (!result) {
        std::printf("refused: %s\n", result.error.c_str());
        return 1;
    }
    const auto loop = *open_to_closed(d.values, n, 2, para.para_zeros, para.para_poles, sink);
    const auto step =
        *step_plot_data(loop, entry_value::undefined(), entry_value::undefined(), fo, sink);
    std::size_t k_star = 0;
    const auto lock = lock_time(step, in.lock_tol, &k_star);

    const double t_parts = per_call(15, 200, [&] { sink_value = *compute_parts(d, in)->fo_shift; });
    const double t_margin = per_call(15, 400, [&] {
        sink_value = *realised_margins(d.values, n, 2, para.para_zeros, para.para_poles, fo).pm;
    });
    const double t_lock = per_call(15, 400, [&] { sink_value = *lock_time(step, in.lock_tol); });
    const double t_total = t_parts + t_lock;

    // The floor: |G| over the grid for each search, the filter to the horizon.
    const std::size_t searches = 2 + 2 + 2 * result->sensitivities.size();
    const open_loop open = open_loop_polynomials(d.values, n, 2);
    const auto num = conv(open.open_zeros, para.para_zeros);
    const auto den = conv(open.open_poles, para.para_poles);
    std::vector<double> w(801);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = two_pi * fo * std::pow(10.0, -2.0 + 4.0 * static_cast<double>(i) / 800.0);
    const std::vector<double> ones(k_star + 2, 1.0);
    const double t_floor = per_call(15, 200, [&] {
        double acc = 0.0;
        for (std::size_t s = 0; s < searches; ++s)
            for (const auto& g : freqs(num, den, w))
                acc += std::norm(g) > 1.0;
        acc += filter(step.b, step.a, ones).back();
        sink_value = acc;
    });

    std::printf("design: %s type 2 Butterworth, fz/fo 0.1, 2 parasitic poles + 1 zero; "
                "%zu parts, fc %.6g Hz, PM %.4f deg -> %.4f deg rounded, fo shift %.4f, "
                "lock time %.6g s (k* %zu)\n",
                name, result->parts.size(), *result->design_margins.fc, *result->design_margins.pm,
                *result->rounded_margins.pm, *result->fo_shift, lock.value.value_or(-1.0), k_star);
    std::printf("compute_parts (parts, rounding, loops, margins x2, f3dB x2, sensitivities): "
                "%.1f us\n",
                t_parts * 1e6);
    std::printf("  one margin search: %.1f us\n", t_margin * 1e6);
    std::printf("lock time to 1e-3: %.1f us\n", t_lock * 1e6);
    std::printf("total: %.1f us (target <= 1000 us)\n", t_total * 1e6);
    std::printf("floor (|G| on the grid x %zu searches + filter to the horizon): %.1f us; "
                "ratio %.2fx\n",
                searches, t_floor * 1e6, t_total / t_floor);
    return 0;
}

int main() {
    return run(2, "order 2") | run(3, "order 3 (active)");
}
