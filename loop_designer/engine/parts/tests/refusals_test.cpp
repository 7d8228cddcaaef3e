// Every refusal of compute_parts with its text: the reason is shown where
// the parts would have been.
#include "engine/parts/tests/parts_inputs_helpers.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace loop_engine::parts {
namespace {

using loop_engine::testing::row;
using testing::design_of;
using testing::fo;
using testing::pump_inputs;
using testing::text_of;

TEST(Parts, RefusalsSayWhy) {
    const auto b2 = design_of(2, 2, filter_shape::butter, 0.1);
    const auto b3 = design_of(3, 2, filter_shape::butter, 0.1);
    const auto c1 = design_of(3, 1, filter_shape::cheby1, 0.0);
    // The poles lie at fp/(2 Qp) (1 -+ sqrt(1 - 4 Qp^2)): 3 MHz and 0.3 give 5 MHz (1 -+ 0.8), so
    // 1 and 9 MHz. The zeros of low_q, between and above, at 0.1, 3 and 20 MHz, fall below,
    // between and above them.
    parts_design low_q{{3e10, 3e6, 1e5, 0.3}, 3, 2, fo, {}};
    parts_design between{{3e10, 3e6, 3e6, 0.3}, 3, 2, fo, {}};
    parts_design above{{3e10, 3e6, 2e7, 0.3}, 3, 2, fo, {}};
    parts_design pole_zero{{3e10, 3e6, 1e5, 0.0}, 2, 2, fo, {}};
    // Equal to fz, the edge of the rule: equality is refused too.
    pole_zero.values.fp = 1e5;
    parts_design bad_pole = b2;
    // Added after the synthesis, so b2's values stand and the refusal has to come from
    // compute_parts.
    bad_pole.parasitics.pole2 = row({1.5e6});
    parts_design infinite = b2;
    infinite.values.K = INFINITY;
    struct refusal {
        const char* what;
        parts_design d;
        std::function<void(parts_inputs&)> edit;
        std::string message;
    };
    // For designs that are refused as they stand; c1 needs no edit because pump_inputs sets Icp
    // but no Kd, which a type-1 loop needs.
    const auto none = [](parts_inputs&) {};
    const auto passive = [](parts_inputs& in) { in.topo = topology::passive; };
    const refusal cases[] = {
        {"no Icp", b2, [](parts_inputs& in) { in.icp = NAN; }, "Icp and Kv must be > 0"},
        {"Kv <= 0", b2, [](parts_inputs& in) { in.kv = -1.0; }, "Icp and Kv must be > 0"},
        {"no Kd", c1, none, "Kd and Kv must be > 0"},
        {"no N", b2, [](parts_inputs& in) { in.N = NAN; },
         "Give Reference freq. and Output freq. for N"},
        {"N < 0", b2, [](parts_inputs& in) { in.N = -2.0; },
         "N = Output freq./Reference freq. must be > 0 (N = -2)"},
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
             // The total capacitance is Icp Kv/(N K) = 3e4/(98.3 * 3e10), about 10.2 nF; 10 nF in
             // C3 would leave hardly 0.2 nF for C1 and C2.
             in.free = {{"C3", 1e-8}};
         },
         "C3 must lie below"},
        {"T3 outside", low_q,
         [](parts_inputs& in) {
             in.topo = topology::passive;
             // Longer than both pole time constants, 1/(2 pi f) = 1.6e-7 s at 1 MHz and 1.8e-8 s
             // at 9 MHz.
             in.free = {{"T3", 1e-6}};
         },
         "T3 = R3*C3 must lie between"},
        {"two choices", low_q,
         [](parts_inputs& in) {
             in.topo = topology::passive;
             // Each value alone is realised for this same design in realisation_cases.h, so only
             // their combination can be the reason.
             in.free = {{"T3", 5e-8}, {"C1", 3e-10}};
         },
         "give at most one of T3, C1 and C3"},
        {"free not here", b3,
         [](parts_inputs& in) {
             // The topology stays at its default, which gives this order an active filter, so C3
             // is no part of it.
             in.free = {{"C3", 1e-9}};
         },
         "free choice C3 does not apply to this filter (choose from R)"},
        {"free none", b2,
         [](parts_inputs& in) {
             // K, fp and fz already fix the three parts R2, C1 and C2, which leaves nothing to
             // choose.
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
        // A fresh copy for each case, so one edit cannot leak into the next.
        auto in = pump_inputs();
        c.edit(in);
        const auto r = compute_parts(c.d, in);
        EXPECT_FALSE(r) << c.what;
        // Compared as a prefix, so a case can leave out whatever follows, such as a computed
        // limit.
        EXPECT_EQ(r.error.substr(0, c.message.size()), c.message) << c.what;
    }
}

TEST(Parts, AbsurdPartsAreRefusedNotShown) {
    // An elliptic prototype with its passband ripple at its stopband ripple
    // has no filter behind it; whatever the synthesis returns is not built.
    loop_engine::testing::recording_sink sink;
    const auto v =
        ideal_closed_to_ideal_open(fo, 0.1, 3, 2, filter_shape::elliptical, 3.0, 3.0, sink);
    // Either outcome of the synthesis is accepted: without a result the default values go in, and
    // these must be refused as well. Hence no particular text is expected below.
    const parts_design d{v.value_or(open_loop_values{}), 3, 2, fo, {}};
    const auto r = compute_parts(d, pump_inputs());
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
    // A part outside any buildable range.
    const parts_design huge_q{{3e10, 3e6, 1e5, 1e23}, 3, 2, fo, {}};
    // A unity-gain Sallen-Key section needs CSF/CSG of at least 4 Qp^2, here 4e46, so no pair of
    // real capacitors can serve.
    const auto h = compute_parts(huge_q, pump_inputs());
    EXPECT_FALSE(h);
    EXPECT_NE(h.error.find("CSF = "), std::string::npos) << h.error;
    EXPECT_NE(h.error.find("is out of range"), std::string::npos) << h.error;
}

} // namespace
} // namespace loop_engine::parts
