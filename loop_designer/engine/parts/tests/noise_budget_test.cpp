// The noise budget of a built filter: the plot's own sources unchanged, the
// parts' noise through the loop, the new sources against their formulas
// where the loop's shaping is known (g -> 1 far inside the band, g -> 0 far
// outside), the VCO table's interpolation and refusals, and the classic
// failure it exists to catch. Tolerances are relative errors unless in dB.
#include "engine/parts/filter_circuit.h"
#include "engine/parts/noise_budget.h"
#include "engine/parts/parts.h"
#include "engine/parts/tests/parts_inputs_helpers.h"
#include "engine/tests/entry_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace loop_engine::parts {
namespace {

using loop_engine::testing::row;
using testing::design_of;
using testing::fo;
using testing::pump_inputs;

double db(double x) {
    return 10.0 * std::log10(x);
}

noise_inputs plot_inputs(double xmin, double xmax) {
    noise_inputs in;
    in.ref_freq_val = row({10e6});
    in.out_freq_val = row({983e6}); // N = 98.3, as pump_inputs
    in.ch_pump_val = row({-100.0, 1e3});
    in.vco_val = row({-120.0});
    in.freq_offset_val = row({1e6});
    in.sd_val = row({1.0, -2.0, 1.0});
    in.xmin_val = row({xmin});
    in.xmax_val = row({xmax});
    in.fo = fo;
    return in;
}

struct built_loop {
    parts_result parts;
    circuits::circuit circuit;
    closed_loop loop;
};

built_loop build(const parts_design& d, const parts_inputs& in) {
    const auto r = compute_parts(d, in);
    EXPECT_TRUE(r) << r.error;
    loop_engine::testing::recording_sink sink;
    const auto para = form_parasitic_functions(d.fo, d.parasitics, first_parasitic_values, sink);
    return {*r, filter_circuit(r->built, in.topo),
            *open_to_closed(d.values, d.n, d.type, para.para_zeros, para.para_poles, sink)};
}

noise_setup setup_over(double xmin, double xmax) {
    loop_engine::testing::recording_sink sink;
    return *prepare_noise(plot_inputs(xmin, xmax), sink);
}

const budget_source& source(const noise_budget& b, const std::string& name) {
    const auto it = std::find_if(b.sources.begin(), b.sources.end(),
                                 [&](const auto& s) { return s.name == name; });
    EXPECT_NE(it, b.sources.end()) << name;
    return *it;
}

TEST(NoiseBudget, KeepsThePlotsSourcesAndAddsUpEveryOther) {
    const auto d = design_of(3, 2, filter_shape::cheby1, 0.1);
    const auto in = pump_inputs();
    const auto b = build(d, in);
    budget_inputs extra;
    extra.temp_k = 300.0;
    extra.opamp_en = 10e-9;
    extra.opamp_in = 1e-12;
    extra.ref_noise = row({-150.0, 1e4});
    extra.pll_fom = pll_figure_of_merit{-225.0, -120.0};
    extra.vco_table = {{1e4, -80.0}, {1e6, -130.0}};
    const auto plot = setup_over(1e3, 1e8);
    const auto setup = prepare_budget(plot, b.circuit, in.kv, in.N, extra);
    ASSERT_TRUE(setup) << setup.error;
    const noise_budget budget = budget_case(*setup, b.loop);
    const noise_spectra spectra = noise_case(plot, b.loop);

    std::vector<std::string> names;
    for (const auto& s : budget.sources)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sd", "detector", "vco", "R2", "RS1", "RS2", "U1",
                                               "U2", "reference", "pll_fom", "vco_table"}));
    EXPECT_EQ(source(budget, "sd").density, spectra.S_sd);
    EXPECT_EQ(source(budget, "detector").density, spectra.S_pfd);
    EXPECT_EQ(source(budget, "vco").density, spectra.S_vco);

    double shares = 0.0;
    for (const auto& s : budget.sources)
        shares += budget.share(s);
    EXPECT_NEAR(shares, 1.0, 1e-12);
    for (std::size_t i = 0; i < budget.f.size(); i += 97) {
        double sum = 0.0;
        for (const auto& s : budget.sources)
            sum += s.density[i];
        EXPECT_NEAR(budget.total[i] / sum, 1.0, 1e-12);
    }
    EXPECT_GT(budget.jitter_fs, spectra.rms_jitter);
    // Jitter and phase error are the same integral in two units.
    const double phase_rad = budget.phase_error_deg * M_PI / 180.0;
    EXPECT_NEAR(budget.jitter_fs / (phase_rad / (two_pi * 983e6) * 1e15), 1.0, 1e-12);
}

TEST(NoiseBudget, NewSourcesFollowTheirFormulasInAndOutOfTheBand) {
    const auto d = design_of(2, 2, filter_shape::butter, 0.1);
    const auto in = pump_inputs();
    const auto b = build(d, in);
    budget_inputs extra;
    extra.ref_noise = row({-150.0, 1e2, 20.0});
    extra.pll_fom = pll_figure_of_merit{-225.0, -120.0};
    extra.vco_table = {{1e4, -80.0}, {1e6, -130.0}};
    // Far below fo the loop follows (g = 1 within 1e-6 dB); far above it
    // lets the VCO through (1 - g = 1).
    const auto low =
        budget_case(*prepare_budget(setup_over(1.0, 2.0), b.circuit, in.kv, in.N, extra), b.loop);
    const auto high =
        budget_case(*prepare_budget(setup_over(1e10, 2e10), b.circuit, in.kv, in.N, extra), b.loop);
    const double N = in.N;
    const double f = low.f.front();
    // Reference: (-150 dBc/Hz)(1 + (100/f)^2) N^2.
    EXPECT_NEAR(db(source(low, "reference").density.front()),
                -150.0 + db(1.0 + std::pow(100.0 / f, 2.0)) + 20 * std::log10(N), 1e-4);
    // The floor: FOM + 10 log fref + 20 log N, and the flicker figure
    // scaled to the carrier and the offset.
    const double flat = -225.0 + db(10e6) + 20 * std::log10(N);
    const double flicker = -120.0 + 20 * std::log10(983e6 / 1e9) - 10 * std::log10(f / 1e4);
    EXPECT_NEAR(db(source(low, "pll_fom").density.front()),
                db(std::pow(10.0, flat / 10) + std::pow(10.0, flicker / 10)), 1e-4);
    // The table extended along its last segment: -25 dB/decade.
    const double fh = high.f.front();
    EXPECT_NEAR(db(source(high, "vco_table").density.front()), -130.0 - 25.0 * std::log10(fh / 1e6),
                1e-4);
    // Far above fp, R2's noise reaches the output of the order-2 integrator
    // through C1 alone: v falls as 1/f, so L = v^2 (Kv/f)^2/2 as 1/f^4.
    const auto& r2 = source(high, "R2").density;
    EXPECT_NEAR(db(r2.front()) - db(r2.back()), 40.0 * std::log10(high.f.back() / fh), 1e-3);
}

TEST(NoiseBudget, VcoTableInterpolatesInDbOverLogFrequency) {
    const std::vector<vco_point> t{{1e3, -60.0}, {1e4, -90.0}, {1e6, -130.0}};
    const struct {
        double f, want_db;
    } cases[] = {{1e3, -60.0},  {1e4, -90.0}, {1e6, -130.0}, {std::sqrt(1e3 * 1e4), -75.0},
                 {1e5, -110.0}, {1e2, -30.0}, {1e8, -170.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(db(vco_table_level(t, c.f)), c.want_db, 1e-9) << c.f;
}

TEST(NoiseBudget, UnusableVcoTablesAreRefusedWithRowAndReason) {
    const struct {
        std::vector<vco_point> table;
        const char* why;
    } cases[] = {
        {{{1e3, -60.0}}, "the VCO table needs at least 2 rows (it has 1)"},
        {{{1e3, -60.0}, {1e3, -70.0}}, "VCO table row 2: offset 1000 Hz does not increase"},
        {{{0.0, -60.0}, {1e3, -70.0}}, "VCO table row 1: offset 0 Hz is not positive"},
        {{{1e3, -60.0}, {1e4, NAN}}, "VCO table row 2: not a number"},
    };
    const auto b = build(design_of(2, 2, filter_shape::butter, 0.1), pump_inputs());
    for (const auto& c : cases) {
        EXPECT_EQ(vco_table_error(c.table).value_or(""), c.why);
        budget_inputs extra;
        extra.vco_table = c.table;
        const auto refused = prepare_budget(setup_over(1e3, 1e8), b.circuit, 30e6, 98.3, extra);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error, c.why);
    }
}

// The failure a three-source plot hides: a passive third-order filter
// whose R3 is large (35.7 kOhm behind a 0.47 pF C3) puts its
// thermal noise across the band. The budget shows R3 as the largest source
// and a jitter visibly above the plot's.
TEST(NoiseBudget, LargeR3DominatesTheBand) {
    parts_design d = design_of(3, 2, filter_shape::butter, 0.1);
    d.values = {3e10, 3e6, 1e5, 0.3}; // Qp < 1/2: the passive ladder applies
    parts_inputs in = pump_inputs();
    in.topo = topology::passive;
    in.free["C3"] = 0.5e-12;
    const auto b = build(d, in);
    noise_inputs plot = plot_inputs(1e3, 1e8);
    plot.ch_pump_val = row({-110.0});
    plot.vco_val = row({-140.0});
    plot.sd_val = entry_value::undefined();
    loop_engine::testing::recording_sink sink;
    const auto setup =
        prepare_budget(*prepare_noise(plot, sink), b.circuit, in.kv, in.N, budget_inputs{});
    const auto budget = budget_case(*setup, b.loop);
    const auto largest =
        std::max_element(budget.sources.begin(), budget.sources.end(),
                         [](const auto& a, const auto& c) { return a.integrated < c.integrated; });
    EXPECT_EQ(largest->name, "R3");
    EXPECT_GT(budget.share(*largest), 0.5);
    const double plot_jitter = noise_case(setup->plot, b.loop).rms_jitter;
    EXPECT_GT(budget.jitter_fs, 2.0 * plot_jitter);
}

} // namespace
} // namespace loop_engine::parts
