// Pole/zero values, the transfer curve and the step response.
#include "engine/plot_data.h"
#include "engine/synthesis.h"
#include "engine/tests/entry_rows.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loop_engine {
namespace {

using testing::recording_sink;
constexpr double fo = 1e6;
using testing::row;
// Passed as a plot limit, this selects the default range.
const entry_value undefined = entry_value::undefined();

// Runs the design and closes the loop with both parasitic polynomials set to 1. Both results are
// dereferenced unchecked, so callers must pass a combination that synthesis accepts. Dialogs go to
// a local sink and don't count in the tests' own.
closed_loop loop_of(int n, int type, filter_shape shape) {
    recording_sink sink;
    const auto v = ideal_closed_to_ideal_open(fo, 0.1, n, type, shape, 0.5, 40.0, sink);
    return *open_to_closed(*v, n, type, {1.0}, {1.0}, sink);
}

TEST(PoleZero, FirstOrderLoopHasOnePoleAtMinusKOverTwoPi) {
    const auto pz = closed_loop_pole_zero(loop_of(1, 1, filter_shape::butter));
    ASSERT_EQ(pz.pole_vals.size(), 1u);
    EXPECT_TRUE(pz.zero_vals.empty());
    // The closed-loop pole is at s = -K with K = 2 pi fo; pole_vals are divided by 2 pi, which
    // gives -1e6 Hz.
    EXPECT_NEAR(pz.pole_vals[0].real(), -two_pi * fo / two_pi, 1e-6);
    EXPECT_EQ(pz.pole_vals[0].imag(), 0.0);
}

TEST(Transfer, DefaultGridAndUnityGainAtTheLowEnd) {
    recording_sink sink;
    const auto t =
        transfer_plot_data(loop_of(2, 1, filter_shape::butter), undefined, undefined, fo, sink);
    ASSERT_TRUE(t);
    // The default range is 0.1*fo to 100*fo, three decades. The tolerances grow with the frequency
    // they check.
    EXPECT_NEAR(t->f.front(), 1e5, 1e-6);
    EXPECT_NEAR(t->f.back(), 1e8, 1e-3);
    EXPECT_NEAR(t->magnitude_db.front(), 0.0, 0.01);
    EXPECT_LT(t->magnitude_db.back(), -40.0);
    // Zero is refused as a lower limit here, though the step plot accepts it.
    EXPECT_FALSE(
        transfer_plot_data(loop_of(2, 2, filter_shape::bessel), row({0.0}), row({1e7}), fo, sink));
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].message, "Error: xmin <= 0.0!");
    EXPECT_EQ(sink.dialogs[0].title, "xmin <= 0.0");
}

TEST(Step, FirstOrderLoopMatchesTheContinuousStepResponse) {
    recording_sink sink;
    const auto s =
        step_plot_data(loop_of(1, 1, filter_shape::butter), undefined, undefined, fo, sink);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Fsample, 100.0 * fo);
    // At 100 samples per period of fo, 1000 samples cover ten periods, or 1e-5 s.
    ASSERT_EQ(s->g.size(), 1000u);
    // K = 2 pi fo: y at t = k/Fsample is 1 - e^(-K t) exactly after the DC rescale.
    for (std::size_t k = 0; k < s->g.size(); k += 37)
        EXPECT_NEAR(s->g[k], 1.0 - std::exp(-two_pi * fo * s->t[k]), 1e-12) << k;
    // Time starts one sample in, not at 0, so g[k] belongs to (k + 1)/Fsample.
    EXPECT_DOUBLE_EQ(s->t.front(), 1.0 / s->Fsample);
}

TEST(Step, LengthFromXmaxAndTheLimitChecks) {
    recording_sink sink;
    const auto loop = loop_of(3, 2, filter_shape::elliptical);
    const auto s = step_plot_data(loop, row({0.0}), row({2e-5}), fo, sink);
    ASSERT_TRUE(s);
    // 2e-5 s at 1e8 samples per second.
    EXPECT_EQ(s->g.size(), 2000u);
    EXPECT_NEAR(s->t.back(), 2e-5, 1e-18);
    // A stable loop settles at 1 (unity DC gain).
    EXPECT_NEAR(s->g.back(), 1.0, 1e-3);
    // The coefficient sums are the polynomials at z = 1, so their ratio is the DC gain of the
    // discrete filter.
    double sum_a = 0.0, sum_b = 0.0;
    for (double c : s->a)
        sum_a += c;
    for (double c : s->b)
        sum_b += c;
    EXPECT_NEAR(sum_b / sum_a, 1.0, 1e-12);
    // Halves round away from zero: 12.5 samples -> 13.
    EXPECT_EQ(step_plot_data(loop, row({0.0}), row({0.125e-6}), fo, sink)->g.size(), 13u);
    EXPECT_TRUE(sink.dialogs.empty());
    EXPECT_FALSE(step_plot_data(loop, row({-1e-6}), row({2e-5}), fo, sink));
    ASSERT_EQ(sink.dialogs.size(), 1u);
    EXPECT_EQ(sink.dialogs[0].message, "Error: xmin < 0.0!");
    EXPECT_EQ(sink.dialogs[0].title, "xmin < 0.0");

    // A million samples are drawn; one more, or an xmax in the wrong unit,
    // is refused before any memory is taken.
    EXPECT_EQ(step_plot_data(loop, row({0.0}), row({1e-2}), fo, sink)->g.size(), 1000000u);
    // 1.00001e-2 gives 1000001 samples, one over the limit. 1e300 and infinity fit no integer
    // type, so the limit must be tested on the double before it is converted to a count.
    for (double xmax : {1.00001e-2, 1.0, 1e300, double(INFINITY)}) {
        // Without this, dialogs from earlier passes would add up and break the count of one.
        sink.dialogs.clear();
        EXPECT_FALSE(step_plot_data(loop, row({0.0}), row({xmax}), fo, sink)) << xmax;
        ASSERT_EQ(sink.dialogs.size(), 1u) << xmax;
        EXPECT_EQ(sink.dialogs[0].message, "Error: xmax gives more than 1000000 samples!");
        EXPECT_EQ(sink.dialogs[0].title, "xmax too large");
    }
}

} // namespace
} // namespace loop_engine
