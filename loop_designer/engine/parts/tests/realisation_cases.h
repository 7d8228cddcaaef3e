#pragma once

// The realisations the circuit tests run through: every order, type and
// topology, with each kind of free choice.
#include "engine/parts/realise.h"
#include "engine/parts/tests/design_helpers.h"
#include "engine/synthesis.h"
#include "engine/tests/recording_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace loop_engine::parts::testing {

inline const loop_gains pump{1e-3, 0.0, 30e6, 98.3};

// The synthesis' design; without parasitics its ideal values.
inline open_loop_values design(int n, int type, filter_shape shape, double fz_over_fo,
                               const polynomial& pz = {1.0}, const polynomial& pp = {1.0}) {
    loop_engine::testing::recording_sink sink;
    const auto v =
        pp.size() == 1
            ? ideal_closed_to_ideal_open(fo, fz_over_fo, n, type, shape, 0.5, 40.0, sink)
            : calc_open_loop_values(fo, fz_over_fo, n, type, shape, pz, pp, 0.5, 40.0, sink);
    EXPECT_TRUE(v && sink.dialogs.empty());
    return v.value_or(open_loop_values{});
}

struct realisation_case {
    std::string what;
    open_loop_values v;
    int n;
    int type;
    topology topo;
    loop_gains gains;
    free_choice free;
    double f3 = 0.0; // the ladder's third pole, Hz
};

// A free choice with the given members set.
inline free_choice choice(std::optional<double> free_choice::*a, double va,
                          std::optional<double> free_choice::*b = nullptr, double vb = 0.0) {
    free_choice out;
    out.*a = va;
    if (b)
        out.*b = vb;
    return out;
}

inline loop_gains detector(double kd) {
    return {0.0, kd, 30e6, 98.3};
}

inline std::vector<realisation_case> cases() {
    const auto b1 = design(1, 2, filter_shape::butter, 0.1);
    const auto b2 = design(2, 2, filter_shape::butter, 0.1);
    const auto c2 = design(2, 2, filter_shape::cheby1, 0.25);
    const auto b3 = design(3, 2, filter_shape::bessel, 0.25);
    const auto e3 = design(3, 2, filter_shape::cheby1, 0.1);
    // A pole pair with Qp < 1/2 and the zero below both poles (at 1 and
    // 9 MHz), and one with the zero between them.
    const open_loop_values low_q{3e10, 3e6, 1e5, 0.3};
    const open_loop_values zero_between{3e10, 3e6, 3e6, 0.3};
    const double tau_big = 1.0 / (two_pi * 1e6);
    // The ladder: an order-2 design corrected for a real pole at 5 fo.
    const polynomial pole{1.0 / (two_pi * 5 * fo), 1.0};
    const auto l2 = design(2, 2, filter_shape::butter, 0.1, {0.0, 1.0}, pole);
    const auto t1 = design(1, 1, filter_shape::butter, 0.0);
    const auto t2 = design(2, 1, filter_shape::butter, 0.0);
    const auto t3 = design(3, 1, filter_shape::cheby1, 0.0);
    // Kd for a DC gain A of the filter: A = K N/(2 pi Kd Kv).
    const auto kd_for = [](const open_loop_values& v, double A) {
        return v.K * 98.3 / (two_pi * 30e6 * A);
    };
    return {
        {"t2 n1", b1, 1, 2, topology::passive, pump, {}},
        {"t2 n1 active", b1, 1, 2, topology::active, pump, {}},
        {"t2 n2 butter", b2, 2, 2, topology::passive, pump, {}},
        {"t2 n2 cheby1", c2, 2, 2, topology::passive, pump, {}},
        {"t2 n2 active", b2, 2, 2, topology::active, pump, {}},
        {"t2 n3 active bessel", b3, 3, 2, topology::active, pump, {}},
        {"t2 n3 active cheby1 R", e3, 3, 2, topology::active, pump, choice(&free_choice::R, 4.7e3)},
        {"t2 n3 passive largest C3", low_q, 3, 2, topology::passive, pump, {}},
        {"t2 n3 passive T3", low_q, 3, 2, topology::passive, pump, choice(&free_choice::T3, 5e-8)},
        {"t2 n3 passive C1", low_q, 3, 2, topology::passive, pump, choice(&free_choice::C1, 3e-10)},
        {"t2 n3 passive C3", low_q, 3, 2, topology::passive, pump, choice(&free_choice::C3, 1e-10)},
        {"t2 n3 passive zero between", zero_between, 3, 2, topology::passive, pump,
         choice(&free_choice::T3, 2.0 * tau_big)},
        // Half of Ct as C3: of the quadratic's two roots only the one above
        // the larger pole time constant gives positive parts here.
        {"t2 n3 passive zero between C3", zero_between, 3, 2, topology::passive, pump,
         choice(&free_choice::C3, 0.5 * 1e-3 * 30e6 / (98.3 * 3e10))},
        {"t2 ladder", l2, 2, 2, topology::ladder, pump, {}, 5 * fo},
        {"t1 n1 divider", t1, 1, 1, topology::active, detector(kd_for(t1, 0.4)), {}},
        {"t1 n1 unity", {two_pi, 0, 0, 0}, 1, 1, topology::active, {0.0, 1.0, 1.0, 1.0}, {}},
        {"t1 n1 stage", t1, 1, 1, topology::active, detector(kd_for(t1, 3.0)), {}},
        {"t1 n2 divider", t2, 2, 1, topology::active, detector(kd_for(t2, 0.4)), {}},
        {"t1 n2 stage", t2, 2, 1, topology::active, detector(kd_for(t2, 3.0)),
         choice(&free_choice::R, 2.2e3, &free_choice::RG, 1e3)},
        {"t1 n3 divider", t3, 3, 1, topology::active, detector(kd_for(t3, 0.4)), {}},
        {"t1 n3 stage", t3, 3, 1, topology::active, detector(kd_for(t3, 3.0)), {}},
    };
}

} // namespace loop_engine::parts::testing
