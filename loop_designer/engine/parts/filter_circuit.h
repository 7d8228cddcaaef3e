#pragma once

// The circuit of a realisation: its parts between named nodes, as one
// description from which the loop, the noise, the netlist and the
// time-domain model of the filter are derived.
#include "engine/circuit/circuit.h"
#include "engine/parts/realise.h"

namespace loop_engine::parts {

// The filter the realisation's parts build, for the topology the user chose
// (it matters for orders 1 and 2 of a charge pump, whose parts are the same
// for an active integrator and the passive network). Node names:
//   cp   the charge pump's node (type 2); the drive is its current
//   pd   the voltage detector's node (type 1); the drive is its voltage
//   vt   the VCO input, the output; where the filter's output is the drive's
//        own node (a passive order 1 or 2 filter, a type-1 order 1 filter
//        without a divider or gain stage) that node keeps the drive's name
//   z    between R2 and C2
//   int  the integrator's output before a Sallen-Key section
//   amp  the type-1 gain stage's output, fb its inverting input
//   sk1, sk2  the Sallen-Key section's middle and non-inverting nodes
// Op-amps: U1 the integrator or gain stage, U2 the Sallen-Key buffer. An
// active integrator inverts, so its drive has sign -1: the pump's polarity
// is swapped to keep the loop's feedback negative.
circuits::circuit filter_circuit(const realisation& r, topology topo);

} // namespace loop_engine::parts
