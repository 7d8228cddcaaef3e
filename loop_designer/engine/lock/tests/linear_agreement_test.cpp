// A step small enough to keep the loop linear locks, in the simulation of
// the rounded parts' circuit, when the linear loop's step response says it
// does: within two reference periods plus 1 % of the linear lock time, for
// every realisation of a charge-pump loop, with exact and with rounded
// parts. The reference is 1000 times the loop's bandwidth: at 200 times
// the detector's sampling already moves an order-1 loop (whose pump
// current jumps the tuning voltage through R2) by 1.3 %.
#include "engine/lock/lock_from_parts.h"
#include "engine/lock/tests/recording_observer.h"
#include "engine/parts/lock_time.h"
#include "engine/parts/parts.h"
#include "engine/parts/tests/parts_inputs_helpers.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace loop_engine::lock {
namespace {

using namespace parts;
using parts::testing::design_of;
using parts::testing::fo;

constexpr double f_ref = 1000.0 * fo;

// The design's own closed loop, parasitics and all.
closed_loop open_to_closed_of(const parts_design& d) {
    loop_engine::testing::recording_sink sink;
    const auto p = form_parasitic_functions(d.fo, d.parasitics, first_parasitic_values, sink);
    return *open_to_closed(d.values, d.n, d.type, p.para_zeros, p.para_poles, sink);
}

struct agreement_case {
    std::string what;
    parts_design design;
    topology topo;
};

std::vector<agreement_case> cases() {
    std::vector<agreement_case> out;
    for (topology t : {topology::active, topology::passive}) {
        const std::string name(topology_name(t));
        out.push_back({"order 1 " + name, design_of(1, 2, filter_shape::butter, 0.1), t});
        out.push_back({"order 2 " + name, design_of(2, 2, filter_shape::butter, 0.1), t});
    }
    out.push_back(
        {"order 2 cheby1", design_of(2, 2, filter_shape::cheby1, 0.25), topology::passive});
    out.push_back(
        {"order 3 butter active", design_of(3, 2, filter_shape::butter, 0.1), topology::active});
    out.push_back(
        {"order 3 cheby1 active", design_of(3, 2, filter_shape::cheby1, 0.1), topology::active});
    // The passive ladder needs Qp < 1/2: the order-2 design's gain and zero
    // with a pole pair four times the bandwidth up.
    parts_design low_q = design_of(2, 2, filter_shape::butter, 0.1);
    low_q.n = 3;
    low_q.values.fp = 4.0 * fo;
    low_q.values.Qp = 0.3;
    out.push_back({"order 3 passive", low_q, topology::passive});
    parasitic_lists pole;
    pole.pole1 = loop_engine::testing::row({5.0 * fo});
    out.push_back({"ladder", design_of(2, 2, filter_shape::butter, 0.1, pole), topology::ladder});
    return out;
}

TEST(lock_simulation, a_small_step_locks_as_the_linear_loop_says_for_every_realisation) {
    for (const agreement_case& c : cases()) {
        for (e_series series : {e_series::none, e_series::E96}) {
            for (double step : {2e3, -2e3}) {
                SCOPED_TRACE(c.what + (series == e_series::none ? ", exact" : ", rounded") +
                             ", step " + std::to_string(step));
                parts_inputs in = parts::testing::pump_inputs();
                in.topo = c.topo;
                in.r_series = in.c_series = series;
                const auto r = compute_parts(c.design, in);
                ASSERT_TRUE(r) << r.error;
                ASSERT_TRUE(r->lock_time_rounded_s) << r->lock_time_rounded_s.error;
                const double linear = *r->lock_time_rounded_s;
                if (series == e_series::none) {
                    const auto design_loop = open_to_closed_of(c.design);
                    const auto design = lock_time(design_loop, fo, in.lock_tol);
                    ASSERT_TRUE(design);
                    EXPECT_NEAR(linear, *design, 1e-6 * *design);
                }
                lock_request request;
                request.step_hz = step;
                request.sim_time = 5.0 * linear; // lock and a long stretch to stay
                testing::recording_observer obs;
                std::string why;
                const auto s = simulate_parts_lock(*r, in, f_ref, request, obs, why);
                ASSERT_TRUE(s) << why;
                ASSERT_TRUE(s->lock_time_s) << s->lock_error;
                EXPECT_EQ(s->cycle_slips, 0u);
                EXPECT_NEAR(*s->lock_time_s, linear, 2.0 / f_ref + 0.01 * linear);
            }
        }
    }
}

} // namespace
} // namespace loop_engine::lock
