#pragma once

// Part tolerances by Monte Carlo: every part of the rounded set drawn
// independently, the loop recomputed from the drawn parts and read out as
// the batch reads a case. Sample i's draw depends only on (seed, i), so any
// split of the samples over threads or processes gives the same table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/noise.h"
#include "engine/parts/realise.h"
#include "engine/parts/sensitivities.h"

namespace vortan_loop {

struct tolerance_model {
    loop_engine::parts::realisation rounded; // the rounded parts
    loop_engine::parts::parts_context context;
    double lock_tol = 1e-3;
    std::optional<loop_engine::noise_setup> band; // noise designs: the jitter band

    std::vector<std::string> part_names() const;
    std::vector<double> part_values() const;
    std::vector<bool> part_is_capacitor() const;
};

struct tolerance_draw {
    double r_tol = 0.01;
    double c_tol = 0.05;
    bool normal = false; // tol = 3 sigma; else uniform on +-tol
    std::uint64_t seed = 0;
};

// The counter-based generator: 64 random bits for (seed, sample, stream).
std::uint64_t draw_bits(std::uint64_t seed, std::uint64_t sample, std::uint64_t stream);
// The relative deviation u (uniform on [-1, 1]) or z (standard normal) of
// one part of one sample.
double part_deviation(const tolerance_draw& d, std::uint64_t sample, std::size_t part);

// Samples first .. first+count-1 into the columns (each of count values;
// parts row-major, count x part count). A read-out a sample lacks (no
// crossover, not settled) is NaN; jitter stays untouched without a band.
struct tolerance_columns {
    double* parts = nullptr;
    double* fc = nullptr;
    double* phase_margin = nullptr;
    double* lock_time_s = nullptr;
    double* jitter_band_fs = nullptr;
};
void run_samples(const tolerance_model& m, const tolerance_draw& d, std::uint64_t first,
                 std::size_t count, const tolerance_columns& out);

} // namespace vortan_loop
