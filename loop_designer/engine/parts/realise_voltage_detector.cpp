// Voltage-detector loop filters. The detector gives Kd*theta volts into the
// filter's voltage transfer F(s) and the VCO adds 2 pi Kv/s, so
// G(s) = 2 pi Kd Kv F(s)/(N s): one 2 pi stays, and the filter must supply
// the DC gain A = K N/(2 pi Kd Kv) besides the shape.
#include "engine/parts/realise.h"

namespace loop_engine::parts {

namespace {

// The filter's source resistance and the gain stage's ground resistor when
// the user fixes neither: a level any op-amp drives and any VCO port loads
// lightly.
constexpr double default_resistance = 10e3;

} // namespace

checked<realisation> realise_voltage_detector(const open_loop_values& v, int n,
                                              const loop_gains& gains, const free_choice& free) {
    const double A = v.K * gains.N / (two_pi * gains.kd * gains.kv);
    const double R = free.R.value_or(default_resistance);
    realisation r{1, n, {}};
    part_set& p = r.parts;

    // The gain: a divider RS1/RB whose node is the filter's first node (its
    // Thevenin equivalent is A*v behind RS1 || RB = R), or a non-inverting
    // stage 1 + RF/RG followed by RS1 = R.
    if (A < 1.0) {
        p.set(part_id::RS1, R / A);
        p.set(part_id::RB, R / (1.0 - A));
    } else {
        if (A > 1.0) {
            const double RG = free.RG.value_or(default_resistance);
            p.set(part_id::RG, RG);
            p.set(part_id::RF, (A - 1.0) * RG);
        }
        // Order 1 needs no series resistor behind a unity gain or a stage.
        if (n > 1)
            p.set(part_id::RS1, R);
    }

    const double wp = two_pi * v.fp;
    if (n == 2) {
        p.set(part_id::CSG, 1.0 / (wp * R));
    } else if (n == 3) {
        p.set(part_id::RS2, R);
        p.set(part_id::CSF, 2.0 * v.Qp / (wp * R));
        p.set(part_id::CSG, 1.0 / (2.0 * v.Qp * wp * R));
    }
    return r;
}

checked<realisation> realise(const open_loop_values& v, int n, int type, topology topo,
                             const loop_gains& gains, const free_choice& free, double f3) {
    if (type == 1)
        return realise_voltage_detector(v, n, gains, free);
    return realise_charge_pump(v, n, topo, gains, free, f3);
}

} // namespace loop_engine::parts
