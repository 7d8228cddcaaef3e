// compute_parts end to end: rounding and the loop of the rounded parts
// (checked by nodal analysis), the ladder against the design it replaces,
// sensitivities against closed forms and scaling identities, and refusals.
// Tolerances are relative errors; phase margins in degrees.
#include "engine/parts/parts.h"
#include "engine/parts/tests/design_helpers.h"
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
using testing::fo;
using testing::ideal_design;

std::string text_of(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

parts_design design_of(int n, int type, filter_shape shape, double fz_over_fo,
                       parasitic_lists par = {}) {
    loop_engine::testing::recording_sink sink;
    const auto p = form_parasitic_functions(fo, par, first_parasitic_values, sink);
    const auto v = calc_open_loop_values(fo, fz_over_fo, n, type, shape, p.para_zeros, p.para_poles,
                                         0.5, 40.0, sink);
    EXPECT_TRUE(v && sink.dialogs.empty());
    return {v.value_or(open_loop_values{}), n, type, fo, par};
}

parts_inputs pump_inputs() {
    parts_inputs in;
    in.icp = 1e-3;
    in.kv = 30e6;
    in.N = 98.3;
    return in;
}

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

TEST(Parts, RefusalsSayWhy) {
    const auto b2 = design_of(2, 2, filter_shape::butter, 0.1);
    const auto b3 = design_of(3, 2, filter_shape::butter, 0.1);
    const auto c1 = design_of(3, 1, filter_shape::cheby1, 0.0);
    parts_design low_q{{3e10, 3e6, 1e5, 0.3}, 3, 2, fo, {}};
    parts_design between{{3e10, 3e6, 3e6, 0.3}, 3, 2, fo, {}};
    parts_design above{{3e10, 3e6, 2e7, 0.3}, 3, 2, fo, {}};
    parts_design pole_zero{{3e10, 3e6, 1e5, 0.0}, 2, 2, fo, {}};
    pole_zero.values.fp = 1e5;
    parts_design bad_pole = b2;
    bad_pole.parasitics.pole2 = row({1.5e6});
    parts_design infinite = b2;
    infinite.values.K = INFINITY;
    struct refusal {
        const char* what;
        parts_design d;
        std::function<void(parts_inputs&)> edit;
        std::string message;
    };
    const auto none = [](parts_inputs&) {};
    const auto passive = [](parts_inputs& in) { in.topo = topology::passive; };
    const refusal cases[] = {
        {"no Icp", b2, [](parts_inputs& in) { in.icp = NAN; }, "Icp and Kv must be > 0"},
        {"Kv <= 0", b2, [](parts_inputs& in) { in.kv = -1.0; }, "Icp and Kv must be > 0"},
        {"no Kd", c1, none, "Kd and Kv must be > 0"},
        {"no N", b2, [](parts_inputs& in) { in.N = NAN; },
         "out freq and ref freq are needed for N"},
        {"N < 0", b2, [](parts_inputs& in) { in.N = -2.0; },
         "N = out freq/ref freq must be > 0 (N = -2)"},
        {"K inf", infinite, none, "the design's K = inf cannot be realised"},
        {"passive Qp", b3, passive,
         "passive third order needs Qp < 0.5 (Qp = " + std::string(text_of(b3.values.Qp)) +
             "): use the active filter or order 2 with a parasitic pole"},
        {"fp <= fz", pole_zero, none, "fp must exceed fz"},
        {"fz above poles", above, passive, "passive third order needs fz below the higher pole"},
        {"zero between", between, passive,
         "with fz between the poles C3 has no largest value: give T3, C1 or C3"},
        {"C3 too big", low_q,
         [](parts_inputs& in) {
             in.topo = topology::passive;
             in.free = {{"C3", 1e-8}};
         },
         "C3 must lie below"},
        {"T3 outside", low_q,
         [](parts_inputs& in) {
             in.topo = topology::passive;
             in.free = {{"T3", 1e-6}};
         },
         "T3 = R3*C3 must lie between"},
        {"two choices", low_q,
         [](parts_inputs& in) {
             in.topo = topology::passive;
             in.free = {{"T3", 5e-8}, {"C1", 3e-10}};
         },
         "give at most one of T3, C1 and C3"},
        {"free not here", b3,
         [](parts_inputs& in) {
             in.free = {{"C3", 1e-9}};
         },
         "free choice C3 does not apply to this filter (choose from R)"},
        {"free none", b2,
         [](parts_inputs& in) {
             in.free = {{"R", 1e3}};
         },
         "free choice R does not apply to this filter (it has none)"},
        {"free < 0", b3,
         [](parts_inputs& in) {
             in.free = {{"R", -5.0}};
         },
         "free choice R must be > 0 (-5)"},
        {"ladder w/o pole", b2, [](parts_inputs& in) { in.topo = topology::ladder; },
         "the ladder needs an order-2 design with parasitic pole 1 a real pole"},
        {"parasitic check", bad_pole, none, "Error: parasitic poles must be >= 2*fo!"},
    };
    for (const auto& c : cases) {
        auto in = pump_inputs();
        c.edit(in);
        const auto r = compute_parts(c.d, in);
        EXPECT_FALSE(r) << c.what;
        EXPECT_EQ(r.error.substr(0, c.message.size()), c.message) << c.what;
    }
}

TEST(Parts, AbsurdPartsAreRefusedNotShown) {
    // An elliptic prototype with its passband ripple at its stopband ripple
    // has no filter behind it; whatever the synthesis returns is not built.
    loop_engine::testing::recording_sink sink;
    const auto v =
        ideal_closed_to_ideal_open(fo, 0.1, 3, 2, filter_shape::elliptical, 3.0, 3.0, sink);
    const parts_design d{v.value_or(open_loop_values{}), 3, 2, fo, {}};
    const auto r = compute_parts(d, pump_inputs());
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
    // A part outside any buildable range.
    const parts_design huge_q{{3e10, 3e6, 1e5, 1e23}, 3, 2, fo, {}};
    const auto h = compute_parts(huge_q, pump_inputs());
    EXPECT_FALSE(h);
    EXPECT_NE(h.error.find("CSF = "), std::string::npos) << h.error;
    EXPECT_NE(h.error.find("is out of range"), std::string::npos) << h.error;
}

} // namespace
} // namespace loop_engine::parts
