// The circuit description of every realisation, solved by the engine's own
// nodal analysis, against the loop its parts give: exact parts, and the same
// parts rounded to E12 (so the Sallen-Key and ladder sections are no longer
// in their designed ratios). Tolerances are relative errors.
#include "engine/circuit/nodal.h"
#include "engine/parts/eseries.h"
#include "engine/parts/filter_circuit.h"
#include "engine/parts/tests/realisation_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace loop_engine::parts {
namespace {

using cplx = std::complex<double>;
using testing::fo;

realisation rounded(realisation r) {
    for (std::size_t i = 0; i < part_count; ++i)
        if (r.parts.present[i])
            r.parts.value[i] = round_to_series(r.parts.value[i], e_series::E12);
    return r;
}

// G(s) from the circuit's output per unit of drive: Icp Kv Z/(N s) for a
// pump, 2 pi Kd Kv F/(N s) for a voltage detector.
cplx circuit_loop(const circuits::circuit& c, int type, const loop_gains& g, double f) {
    circuits::nodal_solver solver(c);
    const cplx z = solver.at(f).drive;
    const cplx s(0.0, two_pi * f);
    return type == 2 ? g.icp * g.kv * z / (g.N * s) : two_pi * g.kd * g.kv * z / (g.N * s);
}

TEST(FilterCircuit, TransimpedanceIsTheLoopOfItsParts) {
    for (const auto& c : testing::cases()) {
        SCOPED_TRACE(c.what);
        const auto exact = realise(c.v, c.n, c.type, c.topo, c.gains, c.free, c.f3);
        ASSERT_TRUE(exact) << exact.error;
        for (const realisation& r : {*exact, rounded(*exact)}) {
            const circuits::circuit circ = filter_circuit(r, c.topo);
            // Every part of the realisation is in the circuit, once.
            std::set<std::string> names;
            for (const auto& e : circ.elements)
                EXPECT_TRUE(names.insert(e.name).second) << e.name;
            for (std::size_t i = 0; i < part_count; ++i)
                EXPECT_EQ(names.count(std::string(part_name(static_cast<part_id>(i)))),
                          r.parts.present[i] ? 1u : 0u);

            const open_loop table =
                open_loop_polynomials(loop_from_parts(r, c.gains), r.order, r.type);
            double worst = 0.0;
            for (int k = 0; k <= 60; ++k) {
                const double f = fo * std::pow(10.0, -3.0 + 6.0 * k / 60.0);
                const cplx s(0.0, two_pi * f);
                const cplx g = polyval(table.open_zeros, s) / polyval(table.open_poles, s);
                worst = std::max(worst, std::abs(circuit_loop(circ, c.type, c.gains, f) / g - 1.0));
            }
            EXPECT_LT(worst, 1e-9);
        }
    }
}

TEST(FilterCircuit, NodesAndOpAmpsOfEachTopology) {
    struct expected {
        std::string what;
        std::string output;
        std::string drive;
        double sign;
        std::size_t opamps;
    };
    const expected table[] = {
        {"t2 n1", "cp", "cp", 1.0, 0},
        {"t2 n1 active", "vt", "cp", -1.0, 1},
        {"t2 n2 active", "vt", "cp", -1.0, 1},
        {"t2 n3 active bessel", "vt", "cp", -1.0, 2},
        {"t2 n3 passive T3", "vt", "cp", 1.0, 0},
        {"t2 ladder", "vt", "cp", 1.0, 0},
        {"t1 n1 unity", "pd", "pd", 1.0, 0},
        {"t1 n1 stage", "vt", "pd", 1.0, 1},
        {"t1 n2 divider", "vt", "pd", 1.0, 0},
        {"t1 n3 stage", "vt", "pd", 1.0, 2},
    };
    const auto all = testing::cases();
    for (const auto& want : table) {
        SCOPED_TRACE(want.what);
        const auto c = std::find_if(all.begin(), all.end(),
                                    [&](const auto& x) { return x.what == want.what; });
        ASSERT_NE(c, all.end());
        const auto r = realise(c->v, c->n, c->type, c->topo, c->gains, c->free, c->f3);
        ASSERT_TRUE(r) << r.error;
        const auto circ = filter_circuit(*r, c->topo);
        EXPECT_EQ(circ.nodes[static_cast<std::size_t>(circ.output)], want.output);
        EXPECT_EQ(circ.nodes[static_cast<std::size_t>(circ.source.node)], want.drive);
        EXPECT_EQ(circ.source.sign, want.sign);
        EXPECT_EQ(circ.opamps.size(), want.opamps);
    }
}

} // namespace
} // namespace loop_engine::parts
