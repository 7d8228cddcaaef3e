// Charge-pump loop filters. The pump delivers Icp*theta/(2 pi) into the
// filter's transimpedance Z(s) and the VCO adds 2 pi Kv/s, so the 2 pi
// factors cancel: G(s) = Icp*Kv*Z(s)/(N*s). The low-frequency capacitance the
// pump sees is therefore Ct = Icp*Kv/(N*K).
#include "engine/parts/format.h"
#include "engine/parts/realise.h"

#include <cmath>

namespace loop_engine::parts {

namespace {

bool admissible(double T3, double lo, double hi) {
    return T3 > lo && T3 < hi;
}

} // namespace

// C1 || (R2 + C2), then R3 in series and C3 to ground. With ci = Ci/Ct and
// x = T3 = R3*C3 the transimpedance is (1 + s T2)/(s Ct (1 + b1 s + b2 s^2))
// with b2 = c1*T2*x and b1 = T2*(1 - c2) + x*(1 - c3); solving for the ci
// with the pole time constants ta >= tb (roots of t^2 - b1 t + b2) gives the
// closed forms below. Every part is positive exactly when T3 lies between
// the poles' time constants (zero below both poles) or above the larger
// one (zero between them).
checked<part_set> passive_ladder(double Ct, double T2, double b1, double b2,
                                 const free_choice& free) {
    const double Qp = std::sqrt(b2) / b1;
    if (!(Qp < 0.5))
        return checked<part_set>::refused(formatted(
            "passive third order needs Qp < 0.5 (Qp = %.4g): use the active filter or order "
            "2 with a parasitic pole",
            Qp));
    const double root = std::sqrt(b1 * b1 - 4.0 * b2);
    const double ta = (b1 + root) / 2.0;
    const double tb = b2 / ta; // the smaller root without cancellation
    if (!(T2 > tb))
        return checked<part_set>::refused(formatted(
            "passive third order needs fz below the higher pole (%.4g Hz)", 1.0 / (two_pi * tb)));
    if (T2 == ta)
        return checked<part_set>::refused("passive third order cannot put the zero on a pole");

    const double P = (T2 - ta) * (T2 - tb);
    const bool zero_below_poles = T2 > ta;
    const double lo = zero_below_poles ? tb : ta;
    const double hi = zero_below_poles ? ta : INFINITY;

    int choices = 0;
    for (const auto* c : {&free.T3, &free.C1, &free.C3})
        choices += c->has_value();
    if (choices > 1)
        return checked<part_set>::refused("give at most one of T3, C1 and C3");

    double T3 = 0.0;
    if (free.T3) {
        T3 = *free.T3;
    } else if (free.C1) {
        T3 = Ct * b2 / (T2 * *free.C1);
    } else if (free.C3) {
        // c3(T3) = c3 is (1 - c3) x^2 + (c3 T2 - b1) x + b2 = 0; the smaller
        // root gives the smaller R3 and so the less resistor noise.
        const double c3 = *free.C3 / Ct;
        const double c3max =
            zero_below_poles ? 1.0 - std::pow(std::sqrt(b2) + std::sqrt(P), 2) / (T2 * T2) : 1.0;
        if (!(c3 > 0.0 && c3 < c3max))
            return checked<part_set>::refused(formatted("C3 must lie below %.4g F", c3max * Ct));
        const double a = 1.0 - c3;
        const double bq = c3 * T2 - b1;
        const double disc = std::sqrt(bq * bq - 4.0 * a * b2);
        const double far = (-bq + disc) / (2.0 * a); // the larger root, computed stably
        const double near = b2 / (a * far);
        // With the zero between the poles only the root above ta is admissible.
        T3 = admissible(near, lo, hi) ? near : far;
    } else {
        // The largest C3: c3(T3) peaks at T2*sqrt(b2)/(sqrt(b2) + sqrt(P)),
        // where dC3/dT3 = 0 (the value least sensitive to T3) and C3 best
        // swamps the VCO's tuning-port capacitance in parallel with it. With
        // the zero between the poles c3 grows towards Ct without a peak.
        if (!zero_below_poles)
            return checked<part_set>::refused(
                "with fz between the poles C3 has no largest value: give T3, C1 or C3");
        T3 = T2 * std::sqrt(b2) / (std::sqrt(b2) + std::sqrt(P));
    }
    if (!admissible(T3, lo, hi))
        return checked<part_set>::refused(
            formatted("T3 = R3*C3 must lie between %.4g s and %.4g s (T3 = %.4g s)", lo, hi, T3));

    part_set p;
    p.set(part_id::C1, Ct * b2 / (T2 * T3));
    p.set(part_id::C2, Ct * P / (T2 * (T2 - T3)));
    p.set(part_id::C3, Ct * (ta - T3) * (T3 - tb) / (T3 * (T2 - T3)));
    p.set(part_id::R2, T2 / p[part_id::C2]);
    p.set(part_id::R3, T3 / p[part_id::C3]);
    return p;
}

checked<realisation> realise_charge_pump(const open_loop_values& v, int n, topology topo,
                                         const loop_gains& gains, const free_choice& free,
                                         double f3) {
    const double Ct = gains.icp * gains.kv / (gains.N * v.K);
    const double wz = two_pi * v.fz;
    const double T2 = 1.0 / wz;
    realisation r{2, n, {}};
    part_set& p = r.parts;

    if (topo == topology::ladder) {
        // The design's pole and the wanted R3-C3 pole form the pair
        // (1 + s/wp)(1 + s/w3) = 1 + s/(wp' Qp') + s^2/wp'^2.
        if (n != 2)
            return checked<realisation>::refused(
                "the ladder realises an order-2 design with parasitic pole 1 as its third pole");
        const double wp = two_pi * v.fp;
        const double w3 = two_pi * f3;
        auto ladder = passive_ladder(Ct, T2, 1.0 / wp + 1.0 / w3, 1.0 / (wp * w3), free);
        if (!ladder)
            return checked<realisation>::refused(ladder.error);
        r.order = 3;
        r.parts = *ladder;
        return r;
    }

    switch (n) {
    case 1:
        // Z = R2 + 1/(s C2).
        p.set(part_id::C2, Ct);
        p.set(part_id::R2, T2 / Ct);
        return r;
    case 2: {
        // Z of C1 || (R2 + C2) has wp/wz = Ct/C1.
        if (!(v.fp > v.fz))
            return checked<realisation>::refused("fp must exceed fz");
        const double C1 = Ct * v.fz / v.fp;
        p.set(part_id::C1, C1);
        p.set(part_id::C2, Ct - C1);
        p.set(part_id::R2, T2 / p[part_id::C2]);
        return r;
    }
    default:
        break;
    }

    const double wp = two_pi * v.fp;
    if (topo == topology::passive) {
        auto ladder = passive_ladder(Ct, T2, 1.0 / (wp * v.Qp), 1.0 / (wp * wp), free);
        if (!ladder)
            return checked<realisation>::refused(ladder.error);
        r.parts = *ladder;
        return r;
    }

    // Integrator R2 + C2 around an op-amp (the pump's polarity inverted),
    // then a unity-gain Sallen-Key section with equal resistors R:
    // 1/(1 + s*2 R CSG + s^2 R^2 CSF CSG). R defaults to R2, which keeps the
    // section's resistor noise of the order of the integrator's.
    p.set(part_id::C2, Ct);
    p.set(part_id::R2, T2 / Ct);
    const double R = free.R.value_or(p[part_id::R2]);
    p.set(part_id::RS1, R);
    p.set(part_id::RS2, R);
    p.set(part_id::CSF, 2.0 * v.Qp / (wp * R));
    p.set(part_id::CSG, 1.0 / (2.0 * v.Qp * wp * R));
    return r;
}

} // namespace loop_engine::parts
