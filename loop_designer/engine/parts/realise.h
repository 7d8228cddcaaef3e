#pragma once

#include "engine/loop_model.h"
#include "engine/parts/checked.h"
#include "engine/parts/part_set.h"

#include <optional>
#include <string>

namespace loop_engine::parts {

// How an order-3 charge-pump loop is built: an integrator with a Sallen-Key
// section (any Qp), the passive C1 || (R2 + C2), R3, C3 ladder (Qp < 1/2
// only), or the passive ladder of an order-2 design whose third pole is the
// design's parasitic pole 1.
enum class topology { active, passive, ladder };

// The gains around the loop: charge-pump current Icp (A, type 2) or detector
// gain Kd (V/rad, type 1), VCO gain Kv (Hz/V) and the divide ratio N.
struct loop_gains {
    double icp = 0.0;
    double kd = 0.0;
    double kv = 0.0;
    double N = 0.0;
};

// The one free quantity of a realisation, when the user fixes it. The passive
// ladder takes at most one of T3 (= R3*C3, s), C1 or C3 (F); the Sallen-Key
// sections take R (Ohm, both series resistors); the type-1 gain stage RG.
struct free_choice {
    std::optional<double> T3;
    std::optional<double> C1;
    std::optional<double> C3;
    std::optional<double> R;
    std::optional<double> RG;
};

// A circuit and the loop order it realises (3 for the ladder of an order-2
// design: its R3-C3 pole is the design's parasitic pole 1).
struct realisation {
    int type = 2;
    int order = 2;
    part_set parts;
};

// Parts that realise the open loop v of this order and type exactly. f3 is
// the frequency of the third pole for the ladder (Hz). The gains and v must
// be positive and finite where used.
checked<realisation> realise(const open_loop_values& v, int n, int type, topology topo,
                             const loop_gains& gains, const free_choice& free, double f3);

// The charge-pump realisations, order 1 to 3, and the passive ladder alone
// (Ct the total capacitance, T2 = R2*C2, and the pole pair 1 + b1 s + b2 s^2).
checked<realisation> realise_charge_pump(const open_loop_values& v, int n, topology topo,
                                         const loop_gains& gains, const free_choice& free,
                                         double f3);
checked<part_set> passive_ladder(double Ct, double T2, double b1, double b2,
                                 const free_choice& free);

// The voltage-detector realisations: a divider or gain stage for the DC gain,
// then nothing, an RC or a unity-gain Sallen-Key section.
checked<realisation> realise_voltage_detector(const open_loop_values& v, int n,
                                              const loop_gains& gains, const free_choice& free);

// The open loop these parts give: the circuit's K, fp, fz, Qp (those the
// order and type do not use are 0).
open_loop_values loop_from_parts(const realisation& r, const loop_gains& gains);

} // namespace loop_engine::parts
