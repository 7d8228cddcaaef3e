#pragma once

// The reference spurs a charge pump's leakage makes. Between its pulses the
// pump leaks I_leak out of the filter; each reference period it delivers a
// short pulse that puts the leaked charge back. That current is a train of
// narrow pulses whose harmonics at k f_ref all have the amplitude 2 I_leak.
// Through the filter's transimpedance Z and the closed loop's correction
// 1/(1 + G) they ripple the tuning voltage, and the VCO turns the ripple into
// FM sidebands of Kv I_leak |Z/(1 + G)| / (k f_ref) each (narrow-band FM: the
// index over 2).
#include "engine/parts/checked.h"
#include "engine/parts/parts.h"

#include <vector>

namespace loop_engine::parts {

struct spur {
    double f = 0.0;   // Hz, k f_ref
    double dbc = 0.0; // sideband level relative to the carrier
};

struct leakage_spurs {
    std::vector<spur> spurs; // k = 1 .. 5; empty for no leakage
    double ripple_v = 0.0;   // V peak at f_ref, the loop closed
};

// The spurs at f_ref .. 5 f_ref of the rounded parts of r (their circuit
// solved nodally for Z, their open loop with the parasitics the realised loop
// has for G). Leakage not given or 0: no spurs and no ripple. Refused for a
// type-1 design (no pump) and for a negative or non-finite leakage or a
// reference frequency that is not positive.
checked<leakage_spurs> spurs_from_leakage(const parts_design& design, const parts_inputs& inputs,
                                          const parts_result& r, double ref_freq);

// The same for a built realisation of a charge pump, its gains and the
// parasitics its loop runs with (without the ladder's own pole); i_leak > 0.
checked<leakage_spurs> spurs_of_parts(const realisation& built, topology topo,
                                      const loop_gains& gains, const polynomial& para_zeros,
                                      const polynomial& para_poles, double i_leak, double ref_freq);

// Why a leakage cannot be used; nullopt for NaN (not given), 0 or a positive
// finite current.
std::optional<std::string> leakage_refusal(double i_leak);

} // namespace loop_engine::parts
