// Every realisation's circuit solved by nodal analysis at many frequencies
// against the loop model's open loop, and the parts read back into the loop.
// Tolerances are relative errors.
#include "engine/parts/realise.h"
#include "engine/parts/tests/realisation_cases.h"
#include "engine/parts/tests/schematics.h"
#include "engine/synthesis.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace loop_engine::parts {
namespace {

using cplx = std::complex<double>;
using testing::cases;
using testing::charge_pump_circuit;
using testing::fo;
using testing::schematic;
using testing::voltage_detector_circuit;

// Each case is realised into part values, rebuilt as a schematic and solved node by node, and the
// result is held against the ratio of the loop's open-loop polynomials at the same s.
TEST(Realisations, CircuitEqualsTheOpenLoopAtEveryFrequency) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        const auto r = realise(c.v, c.n, c.type, c.topo, c.gains, c.free, c.f3);
        // A failed realisation ends the whole test here, since r is dereferenced below.
        ASSERT_TRUE(r) << r.error;
        for (std::size_t i = 0; i < part_count; ++i) {
            if (r->parts.present[i]) {
                EXPECT_GT(r->parts.value[i], 0.0) << part_name(static_cast<part_id>(i));
            }
        }
        const bool active = c.type == 2 && c.topo == topology::active;
        const schematic sch = c.type == 2 ? charge_pump_circuit(r->parts, active)
                                          : voltage_detector_circuit(r->parts, c.n);
        const open_loop table = open_loop_polynomials(c.v, c.n, c.type);
        // 61 points, ten per decade, from fo/1000 to 1000 fo; k = 30 lands on fo itself.
        for (int k = 0; k <= 60; ++k) {
            const double f = fo * std::pow(10.0, -3.0 + 6.0 * k / 60.0);
            const cplx s(0.0, two_pi * f);
            const cplx circuit_g = testing::circuit_open_loop(sch, c.type, c.gains, s);
            cplx g = polyval(table.open_zeros, s) / polyval(table.open_poles, s);
            // The polynomials come from c.v alone, so the ladder's extra real pole at f3 is
            // applied here. At f = f3 it divides g by 1 + j: 3 dB down and 45 degrees of lag.
            if (c.topo == topology::ladder)
                g /= 1.0 + s / (two_pi * c.f3);
            // The ratio is complex, so the bound covers magnitude and phase together.
            EXPECT_LT(std::abs(circuit_g / g - 1.0), 1e-9) << "f = " << f;
        }
    }
}

TEST(Realisations, PartsReadBackAsTheirLoop) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        const auto r = realise(c.v, c.n, c.type, c.topo, c.gains, c.free, c.f3);
        ASSERT_TRUE(r) << r.error;
        const auto back = loop_from_parts(*r, c.gains);
        open_loop_values want = c.v;
        if (c.topo == topology::ladder) {
            // (1 + s/wp)(1 + s/w3) as one pair: sqrt(fp f3), Q sqrt(fp f3)/(fp + f3).
            want.fp = std::sqrt(c.v.fp * c.f3);
            // want.fp already holds the geometric mean here, while the sum needs the untouched
            // c.v.fp. With fp = 1 MHz and f3 = 4 MHz, the pair is at 2 MHz with Q = 2/5 = 0.4.
            want.Qp = want.fp / (c.v.fp + c.f3);
        }
        EXPECT_NEAR(back.K / want.K, 1.0, 1e-13);
        // An expected zero allows no relative error, so it must come back exactly.
        const auto same = [](double got, double expected) {
            if (expected == 0.0) {
                EXPECT_EQ(got, 0.0);
            } else {
                EXPECT_NEAR(got / expected, 1.0, 1e-12);
            }
        };
        if (r->order > 1)
            same(back.fp, want.fp);
        if (c.type == 2)
            same(back.fz, want.fz);
        if (r->order == 3)
            same(back.Qp, want.Qp);
    }
}

} // namespace
} // namespace loop_engine::parts
