// Lock time against a brute-force scan of 200,000 step samples (k* exact,
// times as relative errors), and the band jitter against the noise run.
#include "engine/numeric/discrete.h"
#include "engine/parts/parts.h"
#include "engine/parts/readouts.h"
#include "engine/parts/tests/design_helpers.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace loop_engine::parts {
namespace {

using loop_engine::testing::recording_sink;
using loop_engine::testing::row;
using testing::fo;
using testing::ideal_design;
using testing::open_to_closed_ideal;

// The definition read literally: the last of 200,000 samples outside the
// band, interpolated to the edge.
struct scanned {
    std::size_t k_star = 0;
    double t = 0.0;
};
// Needs 0 < tol < 1 and a loop that settles within the scan: the backward search then stops at
// g[0] = 0 at the latest, and the sample after the one it finds exists for the interpolation.
scanned brute_force(const closed_loop& loop, double tol) {
    recording_sink sink;
    const auto step =
        step_plot_data(loop, entry_value::undefined(), entry_value::undefined(), fo, sink);
    // The leading 0 is the response at time zero, which puts filter output j at index j + 1 and
    // makes g[k] the value at k/Fsample.
    std::vector<double> g{0.0};
    const auto more = filter(step->b, step->a, std::vector<double>(200000, 1.0));
    g.insert(g.end(), more.begin(), more.end());
    std::size_t k = g.size() - 1;
    while (std::abs(g[k] - 1.0) <= tol)
        --k;
    // The crossing is sought at the edge on the side where the last outside sample lies. For tol =
    // 1e-3, g[k] = 1.002 and g[k + 1] = 1.000 the edge is 1.001, the fraction is 0.001/0.002 =
    // 0.5, and the time is (k + 0.5)/Fsample.
    const double edge = g[k] > 1.0 ? 1.0 + tol : 1.0 - tol;
    return {k, (k + (g[k] - edge) / (g[k] - g[k + 1])) / step->Fsample};
}

struct lock_case {
    const char* what;
    int n, type;
    filter_shape shape;
    double fz_over_fo;
    double tfo_3, tfo_5; // T*fo at 1e-3 and 1e-5 (0: not known beforehand)
    // Absolute tolerance on T*fo, unlike the relative one used against the scan.
    double known_tol;
};

TEST(LockTime, LastSampleOutsideTheBandAsABruteForceScanFindsIt) {
    const lock_case cases[] = {
        {"butter t2 n2 0.1", 2, 2, filter_shape::butter, 0.1, 7.20, 13.50, 0.005},
        {"bessel t2 n3 0.25", 3, 2, filter_shape::bessel, 0.25, 2.29, 3.38, 0.005},
        {"butter t2 n2 0.05", 2, 2, filter_shape::butter, 0.05, 0, 0, 0},
        {"butter t1 n1", 1, 1, filter_shape::butter, 0.0, 0, 0, 0},
        {"cheby1 t1 n3", 3, 1, filter_shape::cheby1, 0.0, 0, 0, 0},
        {"elliptic t2 n3 0.02", 3, 2, filter_shape::elliptical, 0.02, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto loop =
            open_to_closed_ideal(ideal_design(c.n, c.type, c.shape, c.fz_over_fo), c.n, c.type);
        // Each loop is tried with a loose and a tight band; the tight one moves the last outside
        // sample further out, deeper into the decaying tail.
        for (double tol : {1e-3, 1e-5}) {
            SCOPED_TRACE(std::string(c.what) + " tol " + std::to_string(tol));
            const auto want = brute_force(loop, tol);
            recording_sink sink;
            const auto step =
                step_plot_data(loop, entry_value::undefined(), entry_value::undefined(), fo, sink);
            std::size_t k_star = 0;
            const auto t = lock_time(*step, tol, &k_star);
            ASSERT_TRUE(t) << t.error;
            EXPECT_EQ(k_star, want.k_star);
            EXPECT_NEAR(*t / want.t, 1.0, 1e-12);
            // The overload that takes the closed loop must agree to the last bit with the one that
            // takes a prepared step.
            EXPECT_EQ(*lock_time(loop, fo, tol), *t);
            const double known = tol == 1e-3 ? c.tfo_3 : c.tfo_5;
            // Rows holding zeros are still checked against the scan and skip only the comparison
            // with a tabulated time.
            if (known > 0.0) {
                EXPECT_NEAR(*t * fo, known, c.known_tol);
            }
        }
    }
}

TEST(LockTime, ShortPlotWindowGivesTheSameTime) {
    // A step plot of 200 samples (2/fo) ends long before this loop settles.
    const auto loop = open_to_closed_ideal(ideal_design(2, 2, filter_shape::butter, 0.05), 2, 2);
    recording_sink sink;
    const auto step = step_plot_data(loop, row({0.0}), row({2e-6}), fo, sink);
    ASSERT_EQ(step->g.size(), 200u);
    // Exact equality demands that the lock time not depend on where the plotted samples stop.
    EXPECT_EQ(*lock_time(*step, 1e-3), *lock_time(loop, fo, 1e-3));
}

TEST(LockTime, RefusesWhatNeverSettles) {
    // A high-Q type-1 loop whose closed loop has right-half-plane poles.
    const open_loop_values unstable{0.3 * two_pi * 2e6, 2e6, 0.0, 5.0};
    // With this filter the loop is stable only for K below 2 pi fp/Qp, which is 0.2 of 2 pi fp at
    // Qp = 5; K is 0.3 of it here, so the step response grows.
    const auto t = lock_time(open_to_closed_ideal(unstable, 3, 1), fo, 1e-3);
    EXPECT_FALSE(t);
    EXPECT_EQ(t.error, "not settled: the closed loop is unstable");
    const auto loop = open_to_closed_ideal(ideal_design(2, 2, filter_shape::butter, 0.1), 2, 2);
    // A zero band is not entered for good by a decaying response, a band of 1 already contains the
    // starting value 0, and a negative or NaN tolerance describes no band.
    for (double tol : {0.0, 1.0, -1e-3, std::nan("")})
        EXPECT_FALSE(lock_time(loop, fo, tol)) << tol;
}

// Complete, valid noise entries that the band tests start from; they copy them and change single
// fields to set plot limits or provoke a refusal.
noise_inputs noise_with_all_sources() {
    noise_inputs in;
    in.ref_freq_val = row({50e6});
    in.out_freq_val = row({1e9});
    in.ch_pump_val = row({-110.0, 1e4, 10.0});
    in.vco_val = row({-120.0, 1e4, 30.0});
    in.freq_offset_val = row({1e6});
    in.sd_val = row({1.0, -2.0, 1.0});
    in.fo = fo;
    return in;
}

TEST(BandJitter, DefaultBandIsTheNoiseRunsJitterBitForBit) {
    const auto in = noise_with_all_sources();
    recording_sink sink;
    const auto plot = prepare_noise(in, sink);
    // With fo = 1 MHz this band runs from 1e5 to 1e8 Hz. It has to reproduce the grid of a plot
    // without x limits, since a grid differing in any point would change the sum and fail the
    // exact comparison below.
    const auto band = band_noise_setup(in, fo / 10.0, 100.0 * fo);
    ASSERT_TRUE(band) << band.error;
    for (auto shape : {filter_shape::butter, filter_shape::cheby1, filter_shape::bessel}) {
        const auto loop = open_to_closed_ideal(ideal_design(3, 2, shape, 0.1), 3, 2);
        EXPECT_EQ(band_jitter(*band, loop), noise_case(*plot, loop).rms_jitter);
    }
    // The parts inputs' default band is the plot's grid, its x limits when set.
    parts_inputs defaults;
    // A copy, so that the unlimited entries stay available for the comparisons that follow.
    auto limited = in;
    limited.xmin_val = row({2e4});
    limited.xmax_val = row({3e7});
    const auto loop = open_to_closed_ideal(ideal_design(2, 2, filter_shape::butter, 0.1), 2, 2);
    EXPECT_EQ(band_jitter(*band_noise_setup(defaults, in), loop),
              noise_case(*plot, loop).rms_jitter);
    // The limits 2e4 and 3e7 Hz must reach both paths: the band setup takes them from the noise
    // entries because the parts inputs give no band of their own.
    EXPECT_EQ(band_jitter(*band_noise_setup(defaults, limited), loop),
              noise_case(*prepare_noise(limited, sink), loop).rms_jitter);
    // A narrower band integrates less.
    EXPECT_LT(band_jitter(*band_noise_setup(in, 1e5, 1e6), loop),
              band_jitter(*band_noise_setup(in, 1e5, 1e8), loop));
}

// Equal edges are refused like reversed ones, as an empty interval has nothing to integrate.
TEST(BandJitter, RefusesABandItCannotIntegrate) {
    const auto in = noise_with_all_sources();
    EXPECT_EQ(band_noise_setup(in, 0.0, 1e6).error, "Error: jitter band f1 <= 0!");
    EXPECT_EQ(band_noise_setup(in, 1e6, 1e6).error, "Error: jitter band f1 >= f2!");
    EXPECT_EQ(band_noise_setup(in, 2e6, 1e6).error, "Error: jitter band f1 >= f2!");
    auto no_out = in;
    // The band itself is valid here, so the refusal can come only from the noise entries, whose
    // message is passed on in the result's error.
    no_out.out_freq_val = entry_value::undefined();
    EXPECT_EQ(band_noise_setup(no_out, 1e5, 1e6).error, "Error: out freq is undefined!");
}

} // namespace
} // namespace loop_engine::parts
