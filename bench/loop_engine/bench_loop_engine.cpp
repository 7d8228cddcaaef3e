// Loop engine benchmark: (a) the synthesis of an order-3 type-2 elliptic loop
// with four parasitic poles and two zeros, (b) one noise case with all three
// sources on the 1000-point grid against a vectorised Octave baseline run in
// the same process tree (noise_baseline.m), (c) a sweep of 4,096 alteration
// cases, each with its closed loop and jitter. Prints figures and the ratio;
// targets: (b) at least 10x the baseline, (c) under 1 s. All figures are
// processor time.
#include "bench/cpu_timing.h"
#include "engine/noise.h"
#include "engine/parasitics.h"
#include "engine/sweep.h"
#include "engine/synthesis.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace loop_engine;

namespace {

struct quiet_sink : dialog_sink {
    int dialogs = 0;
    void error_dialog(const std::string&, const std::string&) override { ++dialogs; }
    void console_line(const std::string&) override {}
};

std::string joined(const polynomial& p) {
    std::ostringstream out;
    out.precision(17);
    for (std::size_t i = 0; i < p.size(); ++i)
        out << (i ? "," : "") << p[i];
    return out.str();
}

entry_value row(std::vector<double> v) {
    return entry_value::row(std::move(v));
}

} // namespace

int main(int argc, char** argv) {
    const std::string baseline_script = argc > 1 ? argv[1] : LOOP_ENGINE_BASELINE;
    constexpr double fo = 1e6;
    quiet_sink sink;

    // (a) synthesis with parasitics.
    parasitic_lists par;
    par.pole1 = row({8e6});
    par.pole2 = row({12e6});
    par.pole3 = row({20e6});
    par.pole4 = row({40e6});
    par.zero1 = row({30e6});
    par.zero2 = row({50e6});
    const auto para = form_parasitic_functions(fo, par, first_parasitic_values, sink);
    int passes = 0;
    std::optional<open_loop_values> design;
    const double t_a = bench::best_cpu_seconds(21, [&] {
        design = calc_open_loop_values(fo, 0.1, 3, 2, filter_shape::elliptical, para.para_zeros,
                                       para.para_poles, 0.5, 40.0, sink, &passes);
    });
    std::printf("(a) calc_open_loop_values, order 3 type 2 elliptic, 4 poles + 2 zeros: "
                "%.1f us (%d passes, %d dialogs)\n",
                t_a * 1e6, passes, sink.dialogs);

    // (b) one noise case, all three sources.
    noise_inputs in;
    in.ref_freq_val = row({50e6});
    in.out_freq_val = row({2.4e9});
    in.ch_pump_val = row({-110.0, 1e4, 10.0});
    in.vco_val = row({-120.0, 1e4, 30.0});
    in.freq_offset_val = row({1e6});
    in.sd_val = row({1.0, -3.0, 3.0, -1.0});
    in.fo = fo;
    const auto loop = open_to_closed(*design, 3, 2, para.para_zeros, para.para_poles, sink);
    double jitter = 0.0;
    const int repeats_b = 400;
    const double t_b =
        bench::best_cpu_seconds(15,
                                [&] {
                                    for (int i = 0; i < repeats_b; ++i)
                                        jitter =
                                            noise_case(*prepare_noise(in, sink), *loop).rms_jitter;
                                }) /
        repeats_b;
    std::printf("(b) one noise case, 3 sources, 1000 points: %.2f us, jitter %.12g fs\n", t_b * 1e6,
                jitter);

    if (!baseline_script.empty()) {
        const std::string command = "octave-cli --no-gui -q " + baseline_script + " '" +
                                    joined(loop->closed_zeros) + "' '" +
                                    joined(loop->closed_poles) + "' 1e6 50e6 2.4e9 400 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        double octave_us = 0.0;
        double octave_jitter = 0.0;
        char line[512];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
            std::sscanf(line, "octave_us %lf", &octave_us);
            std::sscanf(line, "jitter_fs %lf", &octave_jitter);
        }
        if (pipe != nullptr)
            pclose(pipe);
        if (octave_us > 0.0)
            std::printf("    Octave vectorised baseline: %.2f us, jitter %.12g fs; "
                        "ratio %.1fx (target >= 10x)\n",
                        octave_us, octave_jitter, octave_us / (t_b * 1e6));
        else
            std::printf("    Octave baseline not run (octave-cli missing?)\n");
    }

    // (c) 4,096 cases: 7 alterations of each of K, fp, fz, Qp (8 positions each).
    alteration_lists alt;
    const std::vector<double> steps{-0.15, -0.1, -0.05, 0.02, 0.05, 0.1, 0.15};
    alt.K = row(steps);
    alt.fp = row(steps);
    alt.fz = row(steps);
    alt.Qp = row(steps);
    const sweep_plan plan(*design, alt, par);
    jitter_range range;
    const double t_c = bench::best_cpu_seconds(5, [&] {
        range = jitter_range{};
        const auto setup = prepare_noise(in, sink);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const auto closed = realise_case(plan[i], fo, par, 3, 2, sink);
            range.add(noise_case(*setup, *closed).rms_jitter);
        }
    });
    std::printf("(c) sweep of %zu cases with closed loop and jitter: %.3f s (target < 1 s); "
                "jitter %s\n",
                plan.size(), t_c, jitter_text(range).c_str());
    return 0;
}
