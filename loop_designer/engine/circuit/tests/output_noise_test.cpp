// The nodal solve's transfers and the noise of parts and op-amps, on small
// circuits whose answers are known in closed form. Tolerance: 1e-12
// relative error.
#include "engine/circuit/output_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace loop_engine::circuits {
namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double T = 290.0;
constexpr double four_kt = 4.0 * boltzmann * T;
constexpr double en = 3e-9;
constexpr double in = 2e-12;

cplx j_omega(double f) {
    return {0.0, two_pi * f};
}

struct noise_case {
    std::string what;
    circuit c;
    std::function<cplx(double)> drive;                       // output per unit drive
    std::map<std::string, std::function<double(double)>> v2; // each source's V^2/Hz
};

// A pump into R + C to ground, output at the pump: no current flows in R
// for its noise, so all of it reaches the output.
noise_case series_rc() {
    const double R = 1e3, C = 1e-9;
    noise_case k{"pump into R + C", {}, {}, {}};
    circuit& c = k.c;
    const int cp = c.node("cp");
    const int z = c.node("z");
    c.source = {drive_kind::current, cp, 1.0};
    c.resistor("R2", cp, z, R);
    c.capacitor("C2", z, 0, C);
    c.output = cp;
    k.drive = [=](double f) { return R + 1.0 / (j_omega(f) * C); };
    k.v2["R2"] = [=](double) { return four_kt * R; };
    return k;
}

// An inverting integrator: the pump drawn out of the virtual ground, R + C
// in the feedback. en appears at the output with gain 1 (nothing else at the
// inverting input), in into it flows through the feedback.
noise_case integrator() {
    const double R = 2.2e3, C = 4.7e-9;
    noise_case k{"integrator", {}, {}, {}};
    circuit& c = k.c;
    const int cp = c.node("cp");
    const int z = c.node("z");
    const int vt = c.node("vt");
    c.source = {drive_kind::current, cp, -1.0};
    c.amplifier("U1", 0, cp, vt);
    c.resistor("R2", cp, z, R);
    c.capacitor("C2", z, vt, C);
    c.output = vt;
    k.drive = [=](double f) { return R + 1.0 / (j_omega(f) * C); };
    k.v2["R2"] = [=](double) { return four_kt * R; };
    k.v2["U1"] = [=](double f) {
        return en * en + in * in * std::norm(R + 1.0 / (j_omega(f) * C));
    };
    return k;
}

// A non-inverting stage 1 + RF/RG driven by a voltage source, then RS into
// C to ground.
noise_case gain_stage() {
    const double RF = 20e3, RG = 10e3, RS = 5e3, C = 1e-8;
    const double A = 1.0 + RF / RG;
    noise_case k{"gain stage and RC", {}, {}, {}};
    circuit& c = k.c;
    const int pd = c.node("pd");
    const int fb = c.node("fb");
    const int amp = c.node("amp");
    const int vt = c.node("vt");
    c.source = {drive_kind::voltage, pd, 1.0};
    c.amplifier("U1", pd, fb, amp);
    c.resistor("RG", fb, 0, RG);
    c.resistor("RF", fb, amp, RF);
    c.resistor("RS1", amp, vt, RS);
    c.capacitor("CSG", vt, 0, C);
    c.output = vt;
    const auto rc = [=](double f) { return 1.0 / (1.0 + j_omega(f) * RS * C); };
    k.drive = [=](double f) { return A * rc(f); };
    k.v2["RG"] = [=](double f) { return four_kt * RG * (RF / RG) * (RF / RG) * std::norm(rc(f)); };
    k.v2["RF"] = [=](double f) { return four_kt * RF * std::norm(rc(f)); };
    k.v2["RS1"] = [=](double f) { return four_kt * RS * std::norm(rc(f)); };
    // The plus input sits on the source (its current goes there); the
    // minus input's current flows through RF.
    k.v2["U1"] = [=](double f) { return (en * en * A * A + in * in * RF * RF) * std::norm(rc(f)); };
    return k;
}

TEST(OutputNoise, TransfersAndDensitiesOfTextbookCircuits) {
    const std::vector<double> f{1.0, 1e3, 3.3e4, 1e6, 7e7};
    for (const auto& k : {series_rc(), integrator(), gain_stage()}) {
        SCOPED_TRACE(k.what);
        const auto r = output_response_over(k.c, f, {T, en, in});
        ASSERT_EQ(r.sources.size(), k.v2.size());
        for (std::size_t i = 0; i < f.size(); ++i) {
            const cplx want = k.drive(f[i]);
            EXPECT_LT(std::abs(r.drive[i] / want - 1.0), 1e-12) << f[i];
            for (const auto& s : r.sources) {
                ASSERT_TRUE(k.v2.count(s.name)) << s.name;
                EXPECT_NEAR(s.density[i] / k.v2.at(s.name)(f[i]), 1.0, 1e-12)
                    << s.name << " at " << f[i];
            }
        }
    }
}

TEST(OutputNoise, NoiselessOpAmpsAreNoSource) {
    const auto k = integrator();
    const auto r = output_response_over(k.c, {1e3}, {T, 0.0, 0.0});
    ASSERT_EQ(r.sources.size(), 1u);
    EXPECT_EQ(r.sources[0].name, "R2");
}

} // namespace
} // namespace loop_engine::circuits
