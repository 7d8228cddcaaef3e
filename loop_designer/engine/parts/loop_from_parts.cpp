// The loop a set of parts gives, the inverse of the realisations: used for
// rounded parts and for the sensitivities.
#include "engine/parts/realise.h"

#include <cmath>

namespace loop_engine::parts {

namespace {

// A unity-gain Sallen-Key section 1/(1 + s CSG (R1 + R2) + s^2 R1 R2 CSF CSG).
void sallen_key(double R1, double R2, double CSF, double CSG, open_loop_values& out) {
    // Matched against 1 + s/(wp Qp) + (s/wp)^2, product is 1/wp^2. With R1 = R2 = R and CSF = 4
    // CSG its root is 2 R CSG, so Qp = 1.
    const double product = R1 * R2 * CSF * CSG;
    out.fp = 1.0 / (two_pi * std::sqrt(product));
    out.Qp = std::sqrt(product) / (CSG * (R1 + R2));
}

open_loop_values charge_pump(const part_set& p, int order, const loop_gains& g) {
    const double gain = g.icp * g.kv / g.N;
    open_loop_values out;
    out.fz = 1.0 / (two_pi * p[part_id::R2] * p[part_id::C2]);
    if (order == 1) {
        out.K = gain / p[part_id::C2];
    } else if (order == 2) {
        const double C1 = p[part_id::C1];
        const double C2 = p[part_id::C2];
        out.K = gain / (C1 + C2);
        // R2 sees C1 and C2 in series: 1 nF and 9 nF act as 0.9 nF, which puts fp at (C1 + C2)/C1
        // = 10 times fz.
        out.fp = (C1 + C2) / (two_pi * p[part_id::R2] * C1 * C2);
    } else if (p.has(part_id::C3)) {
        // Z = (1 + s T2)/(s (A0 + A1 s + A2 s^2)) of the passive ladder.
        const double C1 = p[part_id::C1];
        const double C2 = p[part_id::C2];
        const double C3 = p[part_id::C3];
        const double R2 = p[part_id::R2];
        const double R3 = p[part_id::R3];
        const double A0 = C1 + C2 + C3;
        const double A1 = C2 * R2 * (C1 + C3) + C3 * R3 * (C1 + C2);
        const double A2 = C1 * C2 * C3 * R2 * R3;
        out.K = gain / A0;
        // Dividing the quadratic by A0 gives 1/wp^2 = A2/A0 and 1/(wp Qp) = A1/A0, hence both
        // formulas.
        out.fp = std::sqrt(A0 / A2) / two_pi;
        out.Qp = std::sqrt(A0 * A2) / A1;
    } else {
        // No C3 means the integrator with a Sallen-Key section; its RS1 and RS2 must be present.
        out.K = gain / p[part_id::C2];
        sallen_key(p[part_id::RS1], p[part_id::RS2], p[part_id::CSF], p[part_id::CSG], out);
    }
    return out;
}

open_loop_values voltage_detector(const part_set& p, int order, const loop_gains& g) {
    double A = 1.0;
    double R_in = p.has(part_id::RS1) ? p[part_id::RS1] : 0.0;
    if (p.has(part_id::RB)) {
        const double RS1 = p[part_id::RS1];
        const double RB = p[part_id::RB];
        // The divider is replaced by its Thevenin equivalent: RS1 = 3k and RB = 1k give A = 0.25
        // and R_in = 750 ohms, the resistance the next stage sees.
        A = RB / (RS1 + RB);
        R_in = RS1 * RB / (RS1 + RB);
    }
    if (p.has(part_id::RF))
        A *= 1.0 + p[part_id::RF] / p[part_id::RG];
    open_loop_values out;
    out.K = two_pi * g.kd * g.kv * A / g.N;
    if (order == 2)
        out.fp = 1.0 / (two_pi * R_in * p[part_id::CSG]);
    else if (order == 3)
        sallen_key(R_in, p[part_id::RS2], p[part_id::CSF], p[part_id::CSG], out);
    return out;
}

} // namespace

// Orders other than 1 and 2 of a charge pump are told apart by whether C3 is present, so no
// topology is needed. Fields an order does not set keep their defaults.
open_loop_values loop_from_parts(const realisation& r, const loop_gains& gains) {
    return r.type == 1 ? voltage_detector(r.parts, r.order, gains)
                       : charge_pump(r.parts, r.order, gains);
}

} // namespace loop_engine::parts
