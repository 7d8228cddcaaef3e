// The state-space model derived from each charge-pump realisation's circuit
// against the loop the parts give: C (sI - A)^-1 B + D, times the drive's
// sign, is the transimpedance Z(s) = G(s) N s/(Icp Kv) of the loop model at
// frequencies around the loop's, to a relative error of 1e-9; and the modes
// the simulator splits it into find the integrator with the drive's sign.
#include "engine/circuit/circuit.h"
#include "engine/circuit/state_space.h"
#include "engine/lock/modal_filter.h"
#include "engine/parts/filter_circuit.h"
#include "engine/parts/tests/realisation_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace loop_engine::lock {
namespace {

using cplx = std::complex<double>;
using parts::testing::fo;

cplx transimpedance(const state_space& s, cplx at) {
    const auto n = s.A.rows();
    const Eigen::MatrixXcd M = at * Eigen::MatrixXcd::Identity(n, n) - s.A.cast<cplx>();
    const Eigen::VectorXcd x = M.partialPivLu().solve(s.B.cast<cplx>());
    return (s.C.cast<cplx>() * x)(0) + s.D;
}

TEST(state_space, every_charge_pump_circuit_has_the_loops_transimpedance) {
    int checked_cases = 0;
    for (const auto& c : parts::testing::cases()) {
        if (c.type != 2)
            continue;
        SCOPED_TRACE(c.what);
        const auto r = parts::realise(c.v, c.n, c.type, c.topo, c.gains, c.free, c.f3);
        ASSERT_TRUE(r) << r.error;
        const circuits::circuit circuit = parts::filter_circuit(*r, c.topo);
        std::string why;
        const auto s = state_space_of(circuit, why);
        ASSERT_TRUE(s) << why;
        const open_loop_values v = parts::loop_from_parts(*r, c.gains);
        const open_loop open = open_loop_polynomials(v, r->order, 2);
        double worst = 0.0;
        for (double f = fo / 1000.0; f < fo * 1000.0; f *= 1.7) {
            const cplx at(0.0, two_pi * f);
            const cplx G = polyval(open.open_zeros, at) / polyval(open.open_poles, at);
            const cplx expected = G * c.gains.N * at / (c.gains.icp * c.gains.kv);
            const cplx got = circuit.source.sign * transimpedance(*s, at);
            worst = std::max(worst, std::abs(got - expected) / std::abs(expected));
        }
        EXPECT_LT(worst, 1e-9);
        const auto modes = modal_filter::create(*s, why);
        ASSERT_TRUE(modes) << why;
        EXPECT_EQ(modes->integrator_sign(), circuit.source.sign);
        ++checked_cases;
    }
    EXPECT_GE(checked_cases, 14);
}

TEST(state_space, circuits_without_a_model_are_refused) {
    std::string why;
    circuits::circuit loop_of_caps;
    const int cp = loop_of_caps.node("cp");
    loop_of_caps.source = {circuits::drive_kind::current, cp, 1.0};
    loop_of_caps.capacitor("C1", cp, 0, 1e-9);
    loop_of_caps.capacitor("C2", cp, 0, 2e-9);
    loop_of_caps.output = cp;
    EXPECT_FALSE(state_space_of(loop_of_caps, why));
    EXPECT_EQ(why, "the circuit's capacitors form a loop (or a node floats): it has no "
                   "state-space model with one state per capacitor");

    circuits::circuit resistive;
    const int pd = resistive.node("pd");
    resistive.source = {circuits::drive_kind::current, pd, 1.0};
    resistive.resistor("R1", pd, 0, 1e3);
    resistive.output = pd;
    EXPECT_FALSE(state_space_of(resistive, why));
    EXPECT_EQ(why, "the circuit has no capacitor: no state to model");

    resistive.source.kind = circuits::drive_kind::voltage;
    EXPECT_FALSE(state_space_of(resistive, why));
    EXPECT_EQ(why, "a state-space model needs a current drive (a charge pump)");
}

} // namespace
} // namespace loop_engine::lock
