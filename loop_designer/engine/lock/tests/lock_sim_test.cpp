// The lock simulation on a filter whose state-space model is written out by
// hand (C1 || (R2 + C2)): detector edges against their closed-form times
// with the loop open, the static phase errors leakage and a reset delay
// leave, slips and rails, cancelling and refusals. Times are compared in
// seconds, phases in radians.
#include "engine/lock/lock_sim.h"
#include "engine/lock/tests/recording_observer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace loop_engine::lock {
namespace {

using testing::recording_observer;
constexpr double pi = 3.141592653589793;

// C1 from the pump node (the VCO's input) to ground, R2 + C2 beside it;
// states: the voltages of C1 and C2.
state_space shunt_zero_filter(double C1, double R2, double C2) {
    state_space s;
    s.A.resize(2, 2);
    s.A << -1.0 / (R2 * C1), 1.0 / (R2 * C1), 1.0 / (R2 * C2), -1.0 / (R2 * C2);
    s.B.resize(2);
    s.B << 1.0 / C1, 0.0;
    s.C.resize(2);
    s.C << 1.0, 0.0;
    return s;
}

// A 2.5 GHz synthesizer from 25 MHz (N = 100), a few-hundred-kHz loop.
lock_inputs synthesizer(double step_hz, std::size_t periods) {
    lock_inputs in;
    in.f_ref = 25e6;
    in.N = 100.0;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.step_hz = step_hz;
    in.periods = periods;
    return in;
}
const state_space filter = shunt_zero_filter(0.4e-9, 1.2e3, 4e-9);

// The detector's state changes of an open loop, worked out from the edges'
// closed-form times: the reference at k T, the divider at n T r.
struct expected_edges {
    std::vector<long double> times;
    std::size_t slips = 0;
};
expected_edges open_loop_edges(long double T, long double r, std::size_t periods) {
    expected_edges out;
    bool up = false, down = false;
    long double k = 1, n = 1;
    const long double end = T * static_cast<long double>(periods);
    for (;;) {
        const long double tr = k * T, td = n * T * r;
        const long double t = std::min(tr, td);
        if (t >= end)
            break;
        bool& flag = tr < td ? up : down;
        (tr < td ? k : n) += 1;
        if (flag) {
            ++out.slips;
            continue;
        }
        flag = true;
        if (up && down)
            up = down = false;
        out.times.push_back(t);
    }
    return out;
}

TEST(lock_simulation, edges_of_an_open_loop_fall_at_their_exact_times_at_any_step) {
    // A pump too weak to move the VCO: its edges keep their closed-form
    // times, whatever the ratio of divider to reference period, from a
    // tiny step to several divider edges in one reference period.
    // No ratio puts two edges at one instant (whose order would be a toss).
    for (double r : {1.0 + 4e-10, 1.4142135, 0.30103, 0.0999, 7.3123457}) {
        SCOPED_TRACE("divider period / reference period = " + std::to_string(r));
        lock_inputs in = synthesizer(0.0, 400);
        in.icp = 1e-24;
        in.step_hz = (r - 1.0) * in.N * in.f_ref;
        recording_observer obs;
        obs.trace = true;
        std::string why;
        const auto s = simulate_lock(filter, in, obs, why);
        ASSERT_TRUE(s) << why;
        const long double T = 1.0L / 25e6L;
        const long double ratio = (100.0L + static_cast<long double>(in.step_hz) / 25e6L) / 100.0L;
        const expected_edges e = open_loop_edges(T, ratio, in.periods);
        EXPECT_EQ(s->cycle_slips, e.slips);
        ASSERT_EQ(obs.edge_rows.size(), e.times.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < e.times.size(); ++i)
            worst = std::max(
                worst, static_cast<double>(std::abs(obs.edge_rows[i].t - e.times[i]) / e.times[i]));
        // A few units in the last place of the time.
        EXPECT_LT(worst, 1e-15);
        // Every period holds the free-running VCO's N cycles.
        for (const period_row& row : obs.rows)
            ASSERT_NEAR(row.f_avg, 2.5e9, 2.5e9 * 1e-14);
        const double end_error = 2.0 * pi * 400.0 * (1.0 - 1.0 / static_cast<double>(ratio));
        EXPECT_NEAR(obs.rows.back().phase_error, end_error, 1e-9 * std::abs(end_error) + 1e-9);
    }
}

TEST(lock_simulation, leakage_and_a_reset_delay_leave_their_static_phase_errors) {
    // In lock the pump's average charge carries the leak, and the reset's
    // overlap of UP and a mismatched DOWN needs UP that much longer: with
    // x = i_leak/Icp + cp_mismatch t_reset f_ref, UP leads by x periods
    // when x > 0; else DOWN, whose current is Icp (1 + cp_mismatch), leads
    // by -x/(1 + cp_mismatch).
    struct case_ {
        double i_leak, mismatch, t_reset;
    };
    for (const case_& c :
         {case_{2e-6, 0.0, 0.0}, case_{0.0, 0.05, 2e-9}, case_{-1e-6, -0.03, 1e-9}}) {
        SCOPED_TRACE(std::to_string(c.i_leak) + " A, " + std::to_string(c.mismatch));
        lock_inputs in = synthesizer(1e5, 20000);
        in.i_leak = c.i_leak;
        in.cp_mismatch = c.mismatch;
        in.t_reset = c.t_reset;
        recording_observer obs;
        std::string why;
        const auto s = simulate_lock(filter, in, obs, why);
        ASSERT_TRUE(s && s->lock_time_s) << why << (s ? s->lock_error : "");
        const double x = c.i_leak / in.icp + c.mismatch * c.t_reset * in.f_ref;
        const double theta = 2.0 * pi * (x > 0.0 ? x : x / (1.0 + c.mismatch));
        EXPECT_NEAR(obs.rows.back().phase_error, theta, 1e-6);
        EXPECT_NEAR(s->final_freq_hz, s->target_hz, 1e-3);
        EXPECT_EQ(s->cycle_slips, 0u);
    }
}

TEST(lock_simulation, a_large_step_slips_cycles_and_locks_later_than_a_small_one) {
    recording_observer small_obs, large_obs;
    std::string why;
    const auto small = simulate_lock(filter, synthesizer(1e4, 20000), small_obs, why);
    const auto large = simulate_lock(filter, synthesizer(2e8, 20000), large_obs, why);
    ASSERT_TRUE(small && large) << why;
    ASSERT_TRUE(small->lock_time_s && large->lock_time_s) << large->lock_error;
    EXPECT_EQ(small->cycle_slips, 0u);
    EXPECT_GT(large->cycle_slips, 10u);
    EXPECT_GT(*large->lock_time_s, 1.5 * *small->lock_time_s);
    EXPECT_NEAR(large->final_freq_hz, 2.7e9, 2e8 * 1e-3);
    // The tuning voltage ends where the VCO gives the new frequency.
    EXPECT_NEAR(large_obs.rows.back().v_end, 1.0 + 2e8 / 30e6, 1e-6);
    EXPECT_GE(large->vtune_max, large_obs.rows.back().v_end);
}

TEST(lock_simulation, a_rail_short_of_the_target_leaves_the_loop_unlocked) {
    lock_inputs in = synthesizer(2e8, 5000); // needs 1 + 6.67 V
    in.v_min = -4.0;
    in.v_max = 1.5;
    recording_observer obs;
    std::string why;
    const auto s = simulate_lock(filter, in, obs, why);
    ASSERT_TRUE(s) << why;
    EXPECT_FALSE(s->lock_time_s);
    EXPECT_EQ(s->lock_error, "not locked within 0.0002 s (5000 reference periods)");
    EXPECT_EQ(s->vtune_max, 1.5);
    EXPECT_EQ(obs.rows.back().v_end, 1.5);
    // The railed VCO runs at f_free + Kv v_max.
    EXPECT_NEAR(s->final_freq_hz, 2.5e9 + 30e6 * 0.5, 1.0);
}

TEST(lock_simulation, an_observer_cancels_a_run) {
    recording_observer obs;
    obs.stop_after = 2;
    std::string why;
    const auto s = simulate_lock(filter, synthesizer(1e5, 100000), obs, why);
    ASSERT_TRUE(s) << why;
    EXPECT_TRUE(s->cancelled);
    EXPECT_FALSE(s->lock_time_s);
    EXPECT_EQ(obs.rows.size(), 2u * 4096u);
}

TEST(lock_simulation, refuses_inputs_that_make_no_loop) {
    state_space no_integrator = filter;
    no_integrator.A(1, 1) -= 1e6; // C2 leaks to ground
    struct case_ {
        const char* what;
        lock_inputs in;
        state_space f;
        std::string message;
    };
    const auto with = [](auto change) {
        lock_inputs in = synthesizer(1e5, 100);
        change(in);
        return in;
    };
    const std::vector<case_> cases = {
        {"no step", with([](lock_inputs& i) { i.step_hz = 0; }), filter,
         "the lock simulation needs a non-zero step_hz"},
        {"no pump", with([](lock_inputs& i) { i.icp = 0; }), filter,
         "the lock simulation needs f_ref, N, Icp and Kv > 0"},
        {"ratio below zero", with([](lock_inputs& i) { i.step_hz = -3e9; }), filter,
         "the step takes the divide ratio to zero or below"},
        {"start off the rails", with([](lock_inputs& i) { i.v_max = 0.5; }), filter,
         "v_start must lie between v_min and v_max, and v_min below v_max"},
        {"long reset", with([](lock_inputs& i) { i.t_reset = 40e-9; }), filter,
         "t_reset must lie in [0, 1/f_ref)"},
        {"too long", with([](lock_inputs& i) { i.periods = max_periods + 1; }), filter,
         "the lock simulation takes 1 to 1e7 reference periods"},
        {"type 1", synthesizer(1e5, 100), no_integrator,
         "the filter does not integrate the pump's current once (it needs exactly one pole at "
         "zero frequency)"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        recording_observer obs;
        std::string why;
        const auto s = simulate_lock(c.f, c.in, obs, why);
        EXPECT_FALSE(s);
        EXPECT_EQ(why, c.message);
    }
}

} // namespace
} // namespace loop_engine::lock
