/*
 * Turns a pump's leakage current into reference spurs. spurs_from_leakage checks the inputs,
 * settles the early outcomes and forms the parasitics; spurs_of_parts then evaluates the filter's
 * nodal solution and the loop's polynomials at each harmonic of the reference and combines them. A
 * refusal at any step replaces the whole result, so a caller gets no partial list.
 */
#include "engine/parts/spurs.h"

#include "engine/circuit/nodal.h"
#include "engine/parts/filter_circuit.h"
#include "engine/parts/format.h"
#include "engine/parts/message_sink.h"

#include <cmath>
#include <complex>

namespace loop_engine::parts {

namespace {

constexpr int harmonics = 5;

// The parasitics the rounded parts' loop runs with: all of the design's,
// except that the ladder's own R3-C3 section is parasitic pole 1.
parasitic_functions loop_parasitics(const parts_design& d, const parts_inputs& in) {
    parasitic_lists lists = d.parasitics;
    if (in.topo == topology::ladder && d.type == 2)
        lists.pole1 = entry_value::undefined();
    // Messages raised while forming the parasitics end in this local sink; the caller learns of a
    // failure through the complete flag.
    message_sink sink;
    return form_parasitic_functions(d.fo, lists, first_parasitic_values, sink);
}

} // namespace

std::optional<std::string> leakage_refusal(double i_leak) {
    if (std::isnan(i_leak) || (std::isfinite(i_leak) && i_leak >= 0.0))
        return std::nullopt;
    return formatted("i_leak must be a finite current >= 0 A (i_leak = %.4g)", i_leak);
}

checked<leakage_spurs> spurs_from_leakage(const parts_design& d, const parts_inputs& in,
                                          const parts_result& r, double ref_freq) {
    using refused = checked<leakage_spurs>;
    if (auto why = leakage_refusal(in.i_leak))
        return refused::refused(*why);
    leakage_spurs out;
    // This return comes before the type check, so a type-1 design without leakage gets an empty
    // result and not a refusal.
    if (std::isnan(in.i_leak) || in.i_leak == 0.0)
        return out;
    if (d.type != 2)
        return refused::refused("i_leak applies to a charge pump (type 2) only");
    // Written as a negated conjunction so that a NaN reference is refused too.
    if (!(std::isfinite(ref_freq) && ref_freq > 0.0))
        return refused::refused("the spurs need ref freq > 0");

    const parasitic_functions para = loop_parasitics(d, in);
    if (!para.complete)
        return refused::refused("the parasitics cannot be formed");
    return spurs_of_parts(r.built, in.topo, {in.icp, in.kd, in.kv, in.N}, para.para_zeros,
                          para.para_poles, in.i_leak, ref_freq);
}

checked<leakage_spurs> spurs_of_parts(const realisation& built, topology topo,
                                      const loop_gains& gains, const polynomial& para_zeros,
                                      const polynomial& para_poles, double i_leak,
                                      double ref_freq) {
    using refused = checked<leakage_spurs>;
    const open_loop g =
        open_loop_polynomials(loop_from_parts(built, gains), built.order, built.type);
    // The parasitics multiply the open loop's transfer function, and multiplying polynomials means
    // convolving their coefficients.
    const polynomial num = conv(g.open_zeros, para_zeros);
    const polynomial den = conv(g.open_poles, para_poles);

    leakage_spurs out;
    circuits::nodal_solver solve(filter_circuit(built, topo));
    circuits::output_transfers t;
    for (int k = 1; k <= harmonics; ++k) {
        const double f = k * ref_freq;
        const std::complex<double> s(0.0, two_pi * f);
        solve.at(f, t);
        const std::complex<double> G = polyval(num, s) / polyval(den, s);
        const double vt = std::abs(t.drive / (1.0 + G)); // V per A of pump current
        if (!std::isfinite(vt))
            return refused::refused(formatted("the filter cannot be solved at %.4g Hz", f));
        if (k == 1)
            out.ripple_v = 2.0 * i_leak * vt;
        // The peak ripple 2 I_leak vt gives an FM index of 2 kv I_leak vt / f, and a sideband is
        // half the index, so the 2 cancels. With kv = 1e7 Hz/V, 1 nA, vt = 1e3 V/A and f = 1 MHz
        // the ratio is 1e-5, or -100 dBc.
        out.spurs.push_back({f, 20.0 * std::log10(gains.kv * i_leak * vt / f)});
    }
    return out;
}

} // namespace loop_engine::parts
