// The search for the bandwidth of least jitter against the honest way of
// doing it by hand: a third-order type-2 noise design with its parts, its
// 41-point fo search (fo/10 .. 10 fo, refined to 1e-4; every point
// synthesised, its filter built, the noise budget's jitter integrated over
// the band of the typed fo) against 41 separate Applies at the same fo values
// in the same process (headless, no picture rendered; each computes the
// parts and the same noise budget over its own grid, which at every fo has as
// many points as the search's band). Target: the search at most 1.2x the
// Applies. On one thread both are processor time, the best of 5; on two
// threads the search is wall-clock time against the Applies' wall-clock time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/cpu_timing.h"
#include "runtime/headless_services.h"
#include "window/apply_callback.h"
#include "window/optimum_run.h"
#include "window/pll_gui.h"

using namespace loop_window;
using loop_runtime::headless_services;

namespace {

const std::vector<std::pair<std::string, std::string>> design_texts{
    {"fo_value", "1e5"},          {"fz_over_fo_value", "0.25"}, {"ref_freq_value", "1e7"},
    {"out_freq_value", "1e9"},    {"ch_pump_value", "-105"},    {"vco_value", "-120"},
    {"freq_offset_value", "1e6"}, {"par_pole1_value", "5e6"}};

struct session {
    headless_services svc;
    runtime rt{svc};
    pll_gui_program program{rt};
    handle fig = program.start();

    session() {
        pll_handles hs = rt.guidata<pll_handles>(fig);
        for (const auto& [tag, text] : design_texts)
            rt.set_string(hs.control(tag), text);
        hs.pll_plot_type = "noise";
        hs.pll_order = 3;
        hs.pll_type = 2;
        hs.pll_shape = "butter";
        set_parts_setting(hs.parts, "icp", "1e-3");
        set_parts_setting(hs.parts, "kv", "20e6");
        store(rt, fig, hs);
    }
    void set_fo(double fo) {
        pll_handles hs = rt.guidata<pll_handles>(fig);
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", fo);
        rt.set_string(hs.control("fo_value"), text);
    }
    apply_outcome apply() {
        pll_handles hs = rt.guidata<pll_handles>(fig);
        return run_apply(rt, hs.apply, hs);
    }
};

} // namespace

int main() {
    if (!std::getenv("VORTANSHAREDHOME"))
        ::setenv("VORTANSHAREDHOME", SHARED_HOME, 1);
    session s;
    const pll_handles hs = s.rt.guidata<pll_handles>(s.fig);
    const auto in = read_apply_inputs(s.rt, hs);
    if (!in) {
        std::puts("the design does not pass its checks");
        return 1;
    }
    std::vector<double> grid;
    for (int i = 0; i <= 40; ++i)
        grid.push_back(1e4 * std::pow(100.0, i / 40.0));

    std::size_t applied_parts = 0;
    auto apply_all = [&] {
        applied_parts = 0;
        for (double fo : grid) {
            s.set_fo(fo);
            const apply_outcome o = s.apply();
            applied_parts += o.readouts.parts && *o.readouts.parts;
        }
    };
    const double applies = bench::best_cpu_seconds(5, apply_all);
    const double applies_wall = bench::best_wall_seconds(5, apply_all);
    s.set_fo(1e5);

    optimum_outcome one, two;
    const double search1 =
        bench::best_cpu_seconds(5, [&] { one = run_optimum(*in, hs.parts, false, 1); });
    const double search2 =
        bench::best_wall_seconds(5, [&] { two = run_optimum(*in, hs.parts, false, 2); });
    if (!one.error.empty() || !one.search.best) {
        std::printf("no optimum: %s\n", one.error.c_str());
        return 1;
    }
    const auto& b = *one.search.best;
    std::printf("design: order 3 type 2 butter, fo 100 kHz typed, parts (Icp 1 mA, Kv 20 MHz/V)\n");
    std::printf("41 Applies (%zu with parts):       %8.1f ms cpu %8.1f ms wall\n", applied_parts,
                1e3 * applies, 1e3 * applies_wall);
    std::printf("search, 1 thread (%zu points):     %8.1f ms cpu   ratio %.2f (target <= 1.2)\n",
                one.search.evaluations + 1, 1e3 * search1, search1 / applies);
    std::printf("search, 2 threads:                %8.1f ms wall  ratio %.2f\n", 1e3 * search2,
                search2 / applies_wall);
    std::printf("optimum fo %.4g Hz: %.4g fs (typed fo: %.4g fs), phase margin %.1f deg\n", b.fo,
                *b.jitter_fs, one.typed.jitter_fs.value_or(NAN), b.pm.value_or(NAN));
    // The worked design's reference spur at the typed fo and at the optimum,
    // with 1 nA of leakage.
    for (double fo : {1e5, b.fo}) {
        pll_handles with_leak = s.rt.guidata<pll_handles>(s.fig);
        set_parts_setting(with_leak.parts, "i_leak", "1e-9");
        store(s.rt, s.fig, with_leak);
        s.set_fo(fo);
        const apply_outcome o = s.apply();
        if (o.readouts.spurs && *o.readouts.spurs && !(*o.readouts.spurs)->spurs.empty())
            std::printf("fo %.4g Hz, i_leak 1 nA: spur at f_ref %.1f dBc, ripple %.3g V\n", fo,
                        (*o.readouts.spurs)->spurs[0].dbc, (*o.readouts.spurs)->ripple_v);
    }
    std::printf("two threads found the same: %s\n",
                two.search.best && two.search.best->fo == b.fo ? "yes" : "no");
    return 0;
}
