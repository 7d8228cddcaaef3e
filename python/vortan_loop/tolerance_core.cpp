/*
 * Draws part values around a rounded set and reads out the loop each draw gives. run_samples
 * scales every present part by a deviation hashed from seed, sample number and part id, rebuilds
 * the open loop and fills one entry per column. No generator state passes from one sample to the
 * next. The part lists and the table rows both walk the ids upwards and skip absent parts, so they
 * line up column by column.
 */
#include "tolerance_core.h"

#include <cmath>
#include <limits>

#include "engine/parts/readouts.h"

namespace vortan_loop {

namespace parts = loop_engine::parts;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// SplitMix64's finaliser: a bijection of 64-bit words that scatters every
// input bit over the output.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// On the open interval (0, 1): 53 bits and half a step, so log never sees 0.
double open_unit(std::uint64_t bits) {
    return (static_cast<double>(bits >> 11) + 0.5) * 0x1.0p-53;
}

double value_or_nan(const std::optional<double>& v) {
    return v ? *v : nan;
}

} // namespace

std::uint64_t draw_bits(std::uint64_t seed, std::uint64_t sample, std::uint64_t stream) {
    // Each input goes through its own round of mixing, so swapping sample and stream does not give
    // the same word by symmetry. For a fixed seed and sample, different streams always give
    // different words.
    return mix(mix(mix(seed) ^ sample) ^ stream);
}

double part_deviation(const tolerance_draw& d, std::uint64_t sample, std::size_t part) {
    // Each part owns two streams, so part 3 uses 6 and 7; the uniform draw needs only the even
    // one.
    const double u1 = open_unit(draw_bits(d.seed, sample, 2 * part));
    if (!d.normal)
        return 2.0 * u1 - 1.0;
    const double u2 = open_unit(draw_bits(d.seed, sample, 2 * part + 1));
    // The Box-Muller transform, keeping the cosine half. The smallest u1 is 2^-54, which limits
    // the result to about 8.65 either way.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

std::vector<std::string> tolerance_model::part_names() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < parts::part_count; ++i)
        if (rounded.parts.present[i])
            out.emplace_back(parts::part_name(static_cast<parts::part_id>(i)));
    return out;
}

std::vector<double> tolerance_model::part_values() const {
    std::vector<double> out;
    for (std::size_t i = 0; i < parts::part_count; ++i)
        if (rounded.parts.present[i])
            out.push_back(rounded.parts.value[i]);
    return out;
}

std::vector<bool> tolerance_model::part_is_capacitor() const {
    std::vector<bool> out;
    for (std::size_t i = 0; i < parts::part_count; ++i)
        if (rounded.parts.present[i])
            out.push_back(parts::is_capacitor(static_cast<parts::part_id>(i)));
    return out;
}

void run_samples(const tolerance_model& m, const tolerance_draw& d, std::uint64_t first,
                 std::size_t count, const tolerance_columns& out) {
    const parts::parts_context& ctx = m.context;
    const loop_engine::noise_setup* band = m.band ? &*m.band : nullptr;
    std::size_t width = 0;
    for (bool present : m.rounded.parts.present)
        width += present ? 1 : 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t sample = first + k;
        // Every sample starts from a new copy of the rounded set, so deviations do not build up
        // from sample to sample.
        parts::realisation drawn = m.rounded;
        // Rows count from this call's first sample, while the draw uses the absolute number: with
        // first = 100, sample 102 lands in row 2.
        double* row = out.parts + k * width;
        for (std::size_t i = 0; i < parts::part_count; ++i) {
            if (!drawn.parts.present[i])
                continue;
            const bool cap = parts::is_capacitor(static_cast<parts::part_id>(i));
            // For a normal draw the tolerance is three sigma: c_tol = 0.05 gives 0.0167, and a
            // deviation of 1.5 scales a capacitor by 1.025.
            const double tol = (cap ? d.c_tol : d.r_tol) / (d.normal ? 3.0 : 1.0);
            // The part's fixed id is its stream, so a part's draw does not
            // depend on which other parts the circuit has.
            drawn.parts.value[i] *= 1.0 + tol * part_deviation(d, sample, i);
            *row++ = drawn.parts.value[i];
        }
        const loop_engine::open_loop_values v = parts::loop_from_parts(drawn, ctx.gains);
        const parts::case_readouts r = parts::read_case(v, drawn.order, drawn.type, ctx.para_zeros,
                                                        ctx.para_poles, ctx.fo, m.lock_tol, band);
        out.fc[k] = value_or_nan(r.m.fc);
        out.phase_margin[k] = value_or_nan(r.m.pm);
        out.lock_time_s[k] = value_or_nan(r.lock_time_s.value);
        if (band && out.jitter_band_fs)
            out.jitter_band_fs[k] = value_or_nan(r.jitter_band_fs);
    }
}

} // namespace vortan_loop
