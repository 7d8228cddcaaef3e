// The per-case read-outs and their reduction over a run: each case's
// values as the single-case functions give them, cases without a value
// counted apart.
#include "engine/parts/parts.h"
#include "engine/parts/readouts.h"
#include "engine/parts/tests/design_helpers.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

namespace loop_engine::parts {
namespace {

using loop_engine::testing::recording_sink;
using loop_engine::testing::row;
using testing::fo;
using testing::ideal_design;

TEST(Readouts, RangesOverCasesKeepExtremesAndCountTheMissing) {
    noise_inputs noise;
    noise.ref_freq_val = row({50e6});
    noise.out_freq_val = row({1e9});
    noise.ch_pump_val = row({-110.0});
    noise.fo = fo;
    const auto band = band_noise_setup(noise, 1e4, 1e7);
    ASSERT_TRUE(band);

    // Two stable cases (K nominal and +20 %) and one whose parasitic zeros
    // keep |G| above 1: no crossover, yet a closed loop that settles.
    const auto v = ideal_design(2, 2, filter_shape::butter, 0.1);
    auto v_up = v;
    v_up.K *= 1.2;
    const auto t1 = ideal_design(1, 2, filter_shape::butter, 0.25);
    const polynomial zeros =
        conv(polynomial{1.0 / (two_pi * 2e6), 1.0}, polynomial{1.0 / (two_pi * 3e6), 1.0});
    struct sweep_case_in {
        open_loop_values v;
        int n;
        polynomial pz, pp;
    };
    const sweep_case_in cases[] = {
        {v, 2, {1.0}, {1.0}}, {v_up, 2, {1.0}, {1.0}}, {t1, 1, zeros, {0.0, 0.0, 1.0}}};

    readout_ranges ranges;
    std::vector<double> pms;
    for (const auto& c : cases) {
        const auto r = read_case(c.v, c.n, 2, c.pz, c.pp, fo, 1e-3, &*band);
        recording_sink sink;
        const auto loop = *open_to_closed(c.v, c.n, 2, c.pz, c.pp, sink);
        EXPECT_EQ(*r.jitter_band_fs, band_jitter(*band, loop));
        EXPECT_EQ(*r.lock_time_s, *lock_time(loop, fo, 1e-3));
        const auto m = realised_margins(c.v, c.n, 2, c.pz, c.pp, fo);
        EXPECT_EQ(r.m.pm.has_value(), m.pm.has_value());
        if (m.pm)
            pms.push_back(*m.pm);
        ranges.add(r);
    }
    ASSERT_EQ(pms.size(), 2u);
    EXPECT_EQ(ranges.phase_margin.cases, 3u);
    EXPECT_EQ(ranges.phase_margin.missing, 1u);
    EXPECT_EQ(*ranges.phase_margin.min, std::min(pms[0], pms[1]));
    EXPECT_EQ(*ranges.phase_margin.max, std::max(pms[0], pms[1]));
    EXPECT_EQ(ranges.lock_time_s.missing, 0u);
    EXPECT_LT(*ranges.lock_time_s.min, *ranges.lock_time_s.max);
    EXPECT_EQ(ranges.jitter_band_fs.cases, 3u);
}

} // namespace
} // namespace loop_engine::parts
