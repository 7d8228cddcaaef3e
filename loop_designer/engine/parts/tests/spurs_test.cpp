// The leakage spurs of every charge-pump realisation against the formula
// worked through the test's own nodal analysis of its schematic, and the
// cases where there are none.
#include "engine/parts/eseries.h"
#include "engine/parts/spurs.h"
#include "engine/parts/tests/realisation_cases.h"
#include "engine/parts/tests/schematics.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loop_engine::parts {
namespace {

using cplx = std::complex<double>;
using testing::fo;

// Each type 2 case is realised, and spurs_of_parts is then compared at five harmonics of f_ref
// with an impedance and loop gain solved directly from the circuit, so the two results share the
// parts but not the way they are worked out.
TEST(Spurs, EveryRealisationMatchesTheFormula) {
    const double f_ref = 20 * fo, i_leak = 2e-9;
    // A parasitic pole at 30 fo, as the realised loop has it.
    const polynomial pz{0.0, 1.0}, pp{1.0 / (two_pi * 30 * fo), 1.0};
    int checked_cases = 0;
    for (const auto& c : testing::cases()) {
        if (c.type != 2)
            continue;
        SCOPED_TRACE(c.what);
        const auto exact = realise(c.v, c.n, c.type, c.topo, c.gains, c.free, c.f3);
        ASSERT_TRUE(exact) << exact.error;
        realisation r = *exact;
        // Rounding moves the parts off their exact design values. A spur level taken from the
        // design instead of from the parts in place would then miss the 1e-8 dB tolerance below.
        for (std::size_t i = 0; i < part_count; ++i)
            if (r.parts.present[i])
                r.parts.value[i] = round_to_series(r.parts.value[i], e_series::E12);
        const auto got = spurs_of_parts(r, c.topo, c.gains, pz, pp, i_leak, f_ref);
        ASSERT_TRUE(got) << got.error;
        ASSERT_EQ(got->spurs.size(), 5u);
        const auto sch = testing::charge_pump_circuit(r.parts, c.topo == topology::active);
        for (int k = 1; k <= 5; ++k) {
            const double f = k * f_ref;
            const cplx s(0.0, two_pi * f);
            const cplx z = sch.sign * sch.circuit.solve(s, sch.out);
            const cplx g =
                testing::circuit_open_loop(sch, 2, c.gains, s) * polyval(pz, s) / polyval(pp, s);
            // The loop divides the filter's voltage by 1 + g, so vt is the closed-loop tuning
            // voltage per ampere at this harmonic.
            const double vt = std::abs(z / (1.0 + g));
            // The harmonic's peak voltage is 2 * i_leak * vt. A narrow-band FM sideband is half
            // the modulation index, kv * 2 * i_leak * vt / (2 * f), so the factors of 2 cancel
            // here.
            const double dbc = 20.0 * std::log10(c.gains.kv * i_leak * vt / f);
            const spur& sp = got->spurs[static_cast<std::size_t>(k - 1)];
            EXPECT_DOUBLE_EQ(sp.f, f);
            EXPECT_NEAR(sp.dbc, dbc, 1e-8) << k;
            // ripple_v is the peak voltage of the first harmonic alone; dividing by the expected
            // value makes the tolerance relative.
            if (k == 1) {
                EXPECT_NEAR(got->ripple_v / (2.0 * i_leak * vt), 1.0, 1e-9);
            }
        }
        // Higher harmonics are filtered harder.
        EXPECT_LT(got->spurs.back().dbc, got->spurs.front().dbc);
        ++checked_cases;
    }
    // Keeps the test from passing with nothing compared if the case table loses its type 2 rows.
    EXPECT_GE(checked_cases, 10);
}

TEST(Spurs, LeakageThatGivesNoneOrIsRefused) {
    parts_design d;
    d.values = testing::ideal_design(3, 2, filter_shape::butter, 0.25);
    d.n = 3;
    d.type = 2;
    d.fo = fo;
    parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 98.3;
    const auto r = compute_parts(d, in);
    ASSERT_TRUE(r) << r.error;
    // Undefined and zero leakage both succeed with an empty spur list, while a negative or
    // infinite leakage is refused.
    struct leak_case {
        double i_leak;
        bool refused;
    } cases[] = {{not_given, false}, {0.0, false}, {-1e-9, true}, {INFINITY, true}};
    for (const leak_case& c : cases) {
        SCOPED_TRACE(c.i_leak);
        in.i_leak = c.i_leak;
        const auto s = spurs_from_leakage(d, in, *r, 20 * fo);
        EXPECT_EQ(!s, c.refused);
        // compute_parts must refuse exactly the same leakage values, so that both entry points
        // agree.
        EXPECT_EQ(!compute_parts(d, in), c.refused); // parts_error
        if (s) {
            EXPECT_TRUE(s->spurs.empty());
            EXPECT_EQ(s->ripple_v, 0.0);
        }
    }
    in.i_leak = 1e-9;
    const auto s = spurs_from_leakage(d, in, *r, 20 * fo);
    ASSERT_TRUE(s) << s.error;
    EXPECT_EQ(s->spurs.size(), 5u);
    // Twice the leakage: 6 dB more.
    in.i_leak = 2e-9;
    EXPECT_NEAR(spurs_from_leakage(d, in, *r, 20 * fo)->spurs[0].dbc - s->spurs[0].dbc,
                20 * std::log10(2.0), 1e-9);
    // The spur level divides by multiples of the reference frequency, so zero is refused.
    EXPECT_FALSE(spurs_from_leakage(d, in, *r, 0.0));

    // Type 1 has no pump.
    parts_design t1 = d;
    t1.type = 1;
    EXPECT_FALSE(spurs_from_leakage(t1, in, *r, 20 * fo));
}

} // namespace
} // namespace loop_engine::parts
