// The floor of the Monte Carlo benchmark: the same design run the Python
// module makes (a third-order Butterworth loop, type 2, parts from Icp and
// Kv, no noise), then its samples drawn and read out in C++ alone, best of
// three. Prints "floor_samples_per_s N".
//
// Usage: bench_loop_tolerance [samples, default 20000]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/cpu_timing.h"
#include "design_run.h"

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    vortan_loop::design_recipe recipe;
    recipe.plot = "step";
    recipe.clicks = {{"order3_radio", true}, {"butter_radio", true}, {"type2_radio", true}};
    recipe.sets = {{"fo_value", "10000.0"},
                   {"fz_over_fo_value", "0.25"},
                   {"ref_freq_value", "1000000.0"},
                   {"out_freq_value", "100000000.0"},
                   {"icp", "0.001"},
                   {"kv", "10000000.0"}};
    const vortan_loop::design_run run = vortan_loop::run_recipe(recipe);
    if (run.status != 0 || !run.tolerance) {
        std::fprintf(stderr, "bench_loop_tolerance: the design did not run: %s%s\n",
                     run.said.c_str(), run.tolerance_error.c_str());
        return 1;
    }
    const std::size_t width = run.tolerance->part_names().size();
    std::vector<double> parts(n * width), fc(n), pm(n), lock(n);
    const vortan_loop::tolerance_columns cols{parts.data(), fc.data(), pm.data(), lock.data(),
                                              nullptr};
    const vortan_loop::tolerance_draw draw{0.01, 0.05, false, 0};
    const double best = bench::best_wall_seconds(
        3, [&] { vortan_loop::run_samples(*run.tolerance, draw, 0, n, cols); });
    std::printf("floor_samples_per_s %.0f\n", double(n) / best);
    return 0;
}
