// compute_parts end to end: rounding and the loop of the rounded parts
// (checked by nodal analysis), the ladder against the design it replaces,
// sensitivities against closed forms and scaling identities, and refusals.
// Tolerances are relative errors; phase margins in degrees.
#include "engine/parts/parts.h"
#include "engine/parts/tests/design_helpers.h"
#include "engine/parts/tests/parts_inputs_helpers.h"
#include "engine/parts/tests/schematics.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace loop_engine::parts {
namespace {

using loop_engine::testing::row;
using testing::design_of;
using testing::fo;
using testing::ideal_design;
using testing::pump_inputs;

const part_value* find(const parts_result& r, const std::string& name) {
    for (const auto& p : r.parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

part_set rounded_set(const parts_result& r) {
    part_set s;
    for (std::size_t i = 0; i < part_count; ++i)
        if (const auto* p = find(r, std::string(part_name(static_cast<part_id>(i)))))
            s.set(static_cast<part_id>(i), p->rounded);
    return s;
}

TEST(Parts, RoundedPartsAndTheLoopTheyGive) {
    parasitic_lists par;
    par.pole2 = row({8e6});
    const auto d = design_of(2, 2, filter_shape::butter, 0.1, par);
    const auto in = pump_inputs();
    const auto r = compute_parts(d, in);
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r->parts.size(), 3u);
    EXPECT_EQ(r->parts[0].name, "C1");
    EXPECT_NEAR(r->loop_from_parts.K / d.values.K, 1.0, 1e-13);
    EXPECT_NEAR(r->loop_from_parts.fp / d.values.fp, 1.0, 1e-13);
    EXPECT_NEAR(r->loop_from_parts.fz / d.values.fz, 1.0, 1e-13);
    for (const auto& p : r->parts) {
        EXPECT_EQ(p.series, p.capacitor ? e_series::E12 : e_series::E96);
        EXPECT_EQ(round_to_series(p.rounded, p.series), p.rounded) << p.name;
        EXPECT_LT(std::abs(std::log(p.rounded / p.exact)), 0.11) << p.name;
    }
    // The rounded circuit solved node by node is the loop reported for it.
    const auto sch = testing::charge_pump_circuit(rounded_set(*r), false);
    const open_loop table = open_loop_polynomials(r->loop_from_rounded, 2, 2);
    for (double f : {1e4, 3e5, 1e6, 4e6, 1e8}) {
        const std::complex<double> s(0.0, two_pi * f);
        const auto want = polyval(table.open_zeros, s) / polyval(table.open_poles, s);
        EXPECT_NEAR(
            std::abs(testing::circuit_open_loop(sch, 2, {1e-3, 0, 30e6, 98.3}, s) / want - 1.0),
            0.0, 1e-9);
    }
    EXPECT_EQ(*r->fo_shift, *r->f3db_rounded / *r->f3db - 1.0);
    EXPECT_NE(*r->rounded_margins.pm, *r->design_margins.pm);
    EXPECT_LT(std::abs(*r->rounded_margins.pm - *r->design_margins.pm), 3.0);

    // Unrounded, the recomputed loop is the design's.
    auto exact = in;
    exact.r_series = exact.c_series = e_series::none;
    const auto e = compute_parts(d, exact);
    ASSERT_TRUE(e);
    EXPECT_NEAR(*e->rounded_margins.fc / *e->design_margins.fc, 1.0, 1e-12);
    EXPECT_NEAR(*e->rounded_margins.pm, *e->design_margins.pm, 1e-9);
    EXPECT_NEAR(*e->fo_shift, 0.0, 1e-12);
}

TEST(Parts, LadderReplacesParasiticPoleOne) {
    parasitic_lists par;
    par.pole1 = row({5e6});
    par.pole2 = row({12e6});
    par.zero1 = row({40e6});
    const auto d = design_of(2, 2, filter_shape::butter, 0.1, par);
    auto in = pump_inputs();
    in.topo = topology::ladder;
    in.r_series = in.c_series = e_series::none;
    const auto r = compute_parts(d, in);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r->order, 3);
    EXPECT_EQ(r->parts.size(), 5u);
    ASSERT_TRUE(find(*r, "R3") && find(*r, "C3"));
    // The ladder without pole 1 in the parasitics is the design with it.
    ASSERT_EQ(r->rounded_margins.crossings.size(), r->design_margins.crossings.size());
    EXPECT_NEAR(*r->rounded_margins.fc / *r->design_margins.fc, 1.0, 1e-9);
    EXPECT_NEAR(*r->rounded_margins.pm, *r->design_margins.pm, 1e-9);
    EXPECT_NEAR(*r->f3db_rounded / *r->f3db, 1.0, 1e-9);

    in.r_series = e_series::E96;
    in.c_series = e_series::E12;
    const auto rounded = compute_parts(d, in);
    ASSERT_TRUE(rounded);
    EXPECT_LT(std::abs(*rounded->fo_shift), 0.1);
}

// fc of K (1 + s/wz)/(s^2 (1 + s/wp)) from the positive root of
// u^3/wp^2 + u^2 - (K/wz)^2 u - K^2 = 0, and its phase margin in degrees.
std::pair<double, double> order_two_margin(double K, double wp, double wz) {
    const double w0 = two_pi * fo;
    const auto r = roots({w0 * w0 * w0 * w0 * w0 * w0 / (wp * wp), w0 * w0 * w0 * w0,
                          -K * K / (wz * wz) * w0 * w0, -K * K});
    for (const auto& u : r)
        if (std::abs(u.imag()) < 1e-9 && u.real() > 0.0) {
            const double w = w0 * std::sqrt(u.real());
            return {w / two_pi, (std::atan(w / wz) - std::atan(w / wp)) * 180.0 / M_PI};
        }
    return {NAN, NAN};
}

TEST(Parts, SensitivitiesOfAnOrderTwoLoopMatchItsClosedForm) {
    const auto d = design_of(2, 2, filter_shape::butter, 0.1);
    const auto in = pump_inputs();
    const auto r = compute_parts(d, in);
    ASSERT_TRUE(r) << r.error;
    const auto margin_of = [&](double C1, double R2, double C2) {
        const double K = in.icp * in.kv / (in.N * (C1 + C2));
        return order_two_margin(K, (C1 + C2) / (R2 * C1 * C2), 1.0 / (R2 * C2));
    };
    const double h = 1e-4;
    const double dlnx = std::log((1 + h) / (1 - h));
    ASSERT_EQ(r->sensitivities.size(), 3u);
    for (const auto& s : r->sensitivities) {
        double up[3] = {find(*r, "C1")->exact, find(*r, "R2")->exact, find(*r, "C2")->exact};
        double down[3] = {up[0], up[1], up[2]};
        const int i = s.part == "C1" ? 0 : s.part == "R2" ? 1 : 2;
        up[i] *= 1 + h;
        down[i] *= 1 - h;
        const auto a = margin_of(up[0], up[1], up[2]);
        const auto b = margin_of(down[0], down[1], down[2]);
        EXPECT_NEAR(*s.fc, std::log(a.first / b.first) / dlnx, 1e-6) << s.part;
        EXPECT_NEAR(*s.pm, (a.second - b.second) / dlnx, 1e-6) << s.part;
    }
    // Figures published for this design, to their last digit: +1 % on R2
    // moves fc by +0.68 % and PM by -0.228 degrees; C1's fc by -0.19 %.
    EXPECT_NEAR(*r->sensitivities[1].fc, 0.68, 0.005);
    EXPECT_NEAR(*r->sensitivities[1].pm, -22.8, 0.05);
    EXPECT_NEAR(*r->sensitivities[0].fc, -0.19, 0.005);
}

TEST(Parts, SallenKeySensitivitiesCancelUnderImpedanceScaling) {
    // Resistors up and capacitors down by the same factor leave a Sallen-Key
    // section (and a divider in front of it) unchanged: the sensitivities of
    // its resistors minus those of its capacitors sum to zero.
    parts_inputs t1;
    t1.kd = 0.05;
    t1.kv = 30e6;
    t1.N = 98.3;
    const auto d1 = design_of(3, 1, filter_shape::cheby1, 0.0);
    const auto d2 = design_of(3, 2, filter_shape::butter, 0.1);
    struct scaling_case {
        parts_design d;
        parts_inputs in;
        std::vector<std::string> resistors, capacitors;
    };
    const scaling_case cases[] = {
        {d1, t1, {"RS1", "RB", "RS2"}, {"CSF", "CSG"}},
        {d2, pump_inputs(), {"RS1", "RS2"}, {"CSF", "CSG"}},
    };
    for (const auto& c : cases) {
        const auto r = compute_parts(c.d, c.in);
        ASSERT_TRUE(r) << r.error;
        double fc = 0.0;
        double pm = 0.0;
        for (const auto& s : r->sensitivities) {
            const bool res = std::count(c.resistors.begin(), c.resistors.end(), s.part) > 0;
            const bool cap = std::count(c.capacitors.begin(), c.capacitors.end(), s.part) > 0;
            fc += res ? *s.fc : cap ? -*s.fc : 0.0;
            pm += res ? *s.pm : cap ? -*s.pm : 0.0;
        }
        EXPECT_NEAR(fc, 0.0, 1e-6);
        EXPECT_NEAR(pm, 0.0, 1e-5);
    }
}

} // namespace
} // namespace loop_engine::parts
