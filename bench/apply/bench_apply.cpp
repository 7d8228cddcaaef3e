// Apply from the callback to the rendered 1000x750 picture, on the headless
// runtime, against the floor of the same maths done by the engine alone (no
// window model, no plotting, no picture), measured in the same run:
//   (a) one noise case: order 3 elliptic type 2 with two parasitic poles,
//       all three noise sources; target at most 20 ms;
//   (b) 1,000 transfer cases (alteration lists of 10 x 10 x 10); target at
//       most 1 s;
//   (c) the peak memory of (b) in a process of its own; target under 200 MB;
//   (d) the read-outs Apply works out beside the plot (crossover, phase
//       margin, lock time per case) over the cases of (b): their work alone,
//       the same calls on the same cases, against Apply without it (Apply's
//       time less theirs); target: Apply at most 1.5x Apply without them.
// Times are wall-clock, the best of several runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/cpu_timing.h"
#include "bench/quiet_sink.h"
#include "engine/noise.h"
#include "engine/parts/readouts.h"
#include "engine/plot_data.h"
#include "engine/sweep.h"
#include "engine/synthesis.h"
#include "render/plot_renderer.h"
#include "runtime/headless_services.h"
#include "window/apply_callback.h"
#include "window/pll_gui.h"

using namespace loop_window;
using loop_runtime::headless_services;
using loop_runtime::service_event;

namespace {

// A started program with its design window filled in.
struct design_session {
    headless_services svc;
    runtime rt{svc};
    pll_gui_program program{rt};
    handle fig = 0;

    explicit design_session(const std::string& home) {
        rt.set_environment([home](const std::string& n) -> std::optional<std::string> {
            if (n == "VORTANSHAREDHOME")
                return home;
            return std::nullopt;
        });
        fig = program.start();
    }
    void set(const std::vector<std::pair<std::string, std::string>>& texts,
             const std::string& plot_type, double order, double type, const std::string& shape) {
        pll_handles hs = rt.guidata<pll_handles>(fig);
        for (const auto& [tag, text] : texts)
            rt.set_string(hs.control(tag), text);
        hs.pll_plot_type = plot_type;
        hs.pll_order = order;
        hs.pll_type = type;
        hs.pll_shape = shape;
        store(rt, fig, hs);
    }
    apply_outcome apply_only() {
        pll_handles hs = rt.guidata<pll_handles>(fig);
        return run_apply(rt, hs.apply, hs);
    }
    void render_only() {
        pll_handles hs = rt.guidata<pll_handles>(fig);
        loop_render::render_image(rt, hs.fighandle, loop_render::frame{1000, 750});
    }
    apply_outcome apply_and_render() {
        apply_outcome out = apply_only();
        render_only();
        return out;
    }
};

const std::vector<std::pair<std::string, std::string>> noise_texts{
    {"fo_value", "1e6"},          {"fz_over_fo_value", "0.1"},  {"pripple_value", "0.5"},
    {"sripple_value", "40"},      {"par_pole1_value", "8e6"},   {"par_pole3_value", "12e6"},
    {"ref_freq_value", "5e7"},    {"out_freq_value", "1e9"},    {"ch_pump_value", "-100"},
    {"vco_value", "-120 1e4 30"}, {"freq_offset_value", "1e6"}, {"sd_value", "[1 -3 3 -1]"}};

std::vector<std::pair<std::string, std::string>> thousand_case_texts() {
    const std::string ten = "-0.05 -0.04 -0.03 -0.02 -0.01 0.01 0.02 0.03 0.04";
    // Nine listed values each, with the nominal 0 ahead: 10 x 10 x 10.
    return {{"fo_value", "1e6"},
            {"alter_k_value", ten},
            {"alter_fp_value", ten},
            {"alter_qp_value", ten}};
}

// The engine's share of (a): synthesis, the noise setup and one case.
void engine_noise_case() {
    bench::quiet_sink sink;
    loop_engine::parasitic_lists par;
    par.pole1 = loop_engine::entry_value::row({8e6});
    par.pole2 = loop_engine::entry_value::row({12e6});
    const auto para =
        loop_engine::form_parasitic_functions(1e6, par, loop_engine::first_parasitic_values, sink);
    const auto v =
        loop_engine::calc_open_loop_values(1e6, 0.1, 3, 2, loop_engine::filter_shape::elliptical,
                                           para.para_zeros, para.para_poles, 0.5, 40, sink);
    const auto loop = loop_engine::open_to_closed(*v, 3, 2, para.para_zeros, para.para_poles, sink);
    loop_engine::noise_inputs in;
    in.ref_freq_val = loop_engine::entry_value::row({5e7});
    in.out_freq_val = loop_engine::entry_value::row({1e9});
    in.ch_pump_val = loop_engine::entry_value::row({-100});
    in.vco_val = loop_engine::entry_value::row({-120, 1e4, 30});
    in.freq_offset_val = loop_engine::entry_value::row({1e6});
    in.sd_val = loop_engine::entry_value::row({1, -3, 3, -1});
    in.fo = 1e6;
    const auto setup = loop_engine::prepare_noise(in, sink);
    loop_engine::noise_case(*setup, *loop);
}

// The cases of (b) as the engine has them: the design of thousand_case_texts
// (order 3 Butterworth, type 1, fo = 1 MHz) with K, fp and Qp altered.
loop_engine::sweep_plan thousand_transfer_cases() {
    bench::quiet_sink sink;
    const auto v = loop_engine::calc_open_loop_values(
        1e6, 0, 3, 1, loop_engine::filter_shape::butter, {1.0}, {1.0}, 0, 0, sink);
    std::vector<double> ten{-0.05, -0.04, -0.03, -0.02, -0.01, 0.01, 0.02, 0.03, 0.04};
    loop_engine::alteration_lists alter;
    alter.K = alter.fp = alter.Qp = loop_engine::entry_value::row(ten);
    return loop_engine::sweep_plan(*v, alter, loop_engine::parasitic_lists{});
}

// The engine's share of (b): every case's closed loop and its response.
std::size_t engine_transfer_cases() {
    bench::quiet_sink sink;
    const loop_engine::parasitic_lists none;
    const loop_engine::sweep_plan plan = thousand_transfer_cases();
    const auto undefined = loop_engine::entry_value::undefined();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        auto loop = loop_engine::realise_case(plan[i], 1e6, none, 3, 1, sink);
        loop_engine::transfer_plot_data(*loop, undefined, undefined, 1e6, sink);
    }
    return plan.size();
}

// The read-outs' share of (b): what Apply calls per case for them, on the
// same cases with their closed loops formed beforehand.
double readouts_of_transfer_cases(int repeats) {
    bench::quiet_sink sink;
    const loop_engine::parasitic_lists none;
    const loop_engine::sweep_plan plan = thousand_transfer_cases();
    std::vector<loop_engine::realised_case> cases;
    for (std::size_t i = 0; i < plan.size(); ++i)
        cases.push_back(*loop_engine::realise_case_with_parasitics(plan[i], 1e6, none, 3, 1, sink));
    return bench::best_wall_seconds(repeats, [&] {
        loop_engine::parts::readout_ranges ranges;
        for (std::size_t i = 0; i < plan.size(); ++i)
            ranges.add(loop_engine::parts::read_case(plan[i].values, 3, 1, cases[i].para.para_zeros,
                                                     cases[i].para.para_poles, cases[i].loop, 1e6,
                                                     1e-3, nullptr));
    });
}

long peak_rss_kib_of_thousand_cases(const std::string& home) {
    pid_t pid = fork();
    if (pid == 0) {
        design_session s(home);
        s.set(thousand_case_texts(), "transfer", 3, 1, "butter");
        s.apply_and_render();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        // The exit status carries the peak in MiB (capped), the only channel
        // back that needs nothing set up.
        _exit(static_cast<int>(std::min<long>(ru.ru_maxrss / 1024, 255)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? long(WEXITSTATUS(status)) * 1024 : -1;
}

} // namespace

int main() {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("bench_apply_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "MatlabGui");

    design_session noise(home.string());
    noise.set(noise_texts, "noise", 3, 2, "elliptical");
    apply_outcome one;
    const double t_noise = bench::best_wall_seconds(15, [&] { one = noise.apply_and_render(); });
    const double t_noise_floor = bench::best_wall_seconds(15, engine_noise_case);
    const double t_noise_apply = bench::best_wall_seconds(15, [&] { noise.apply_only(); });
    const double t_noise_render = bench::best_wall_seconds(15, [&] { noise.render_only(); });
    std::printf("    of which Apply %.2f ms, rendering %.2f ms\n", 1e3 * t_noise_apply,
                1e3 * t_noise_render);
    std::printf("(a) one noise case, Apply to picture: %8.2f ms   engine alone: %6.2f ms"
                "   ratio %5.1fx   (target <= 20 ms; %zu case, %zu dialogs)\n",
                1e3 * t_noise, 1e3 * t_noise_floor, t_noise / t_noise_floor, one.cases_drawn,
                noise.svc.events_of(service_event::kind::error_dialog).size());

    design_session sweep(home.string());
    sweep.set(thousand_case_texts(), "transfer", 3, 1, "butter");
    apply_outcome many;
    const double t_sweep = bench::best_wall_seconds(3, [&] { many = sweep.apply_and_render(); });
    const double t_sweep_apply = bench::best_wall_seconds(3, [&] { sweep.apply_only(); });
    const double t_sweep_render = bench::best_wall_seconds(3, [&] { sweep.render_only(); });
    std::printf("    of which Apply %.1f ms, rendering %.1f ms\n", 1e3 * t_sweep_apply,
                1e3 * t_sweep_render);
    std::size_t floor_cases = 0;
    const double t_sweep_floor =
        bench::best_wall_seconds(3, [&] { floor_cases = engine_transfer_cases(); });
    std::printf("(b) %zu transfer cases, Apply to picture: %8.1f ms   engine alone (%zu cases): "
                "%6.1f ms   ratio %5.1fx   (target <= 1000 ms)\n",
                many.cases_drawn, 1e3 * t_sweep, floor_cases, 1e3 * t_sweep_floor,
                t_sweep / t_sweep_floor);

    const long peak = peak_rss_kib_of_thousand_cases(home.string());
    std::printf("(c) peak memory of the 1,000-case run: %ld MiB   (target < 200 MB)\n",
                peak / 1024);
    const double t_readouts = readouts_of_transfer_cases(3);
    const double t_without = t_sweep_apply - t_readouts;
    std::printf("(d) read-outs of the %zu cases: %6.1f ms   Apply %6.1f ms, without them %6.1f ms"
                "   ratio %4.2fx   (target <= 1.5x)\n",
                many.cases_drawn, 1e3 * t_readouts, 1e3 * t_sweep_apply, 1e3 * t_without,
                t_sweep_apply / t_without);
    std::filesystem::remove_all(home);
    return 0;
}
