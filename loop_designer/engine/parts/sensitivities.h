#pragma once

#include "engine/parts/parts.h"

namespace loop_engine::parts {

// Where a set of parts is evaluated: the gains and the parasitics the
// circuit does not itself provide (the ladder's R3-C3 pole replaces
// parasitic pole 1).
struct parts_context {
    loop_gains gains;
    polynomial para_zeros{1.0};
    polynomial para_poles{1.0};
    double fo = 0.0;
};

// Where the parts of this design are evaluated (the ladder's section takes
// the place of parasitic pole 1). The parasitics must form: compute_parts
// refuses a design whose parasitics do not, before it asks.
parts_context evaluation_context(const parts_design& d, topology topo, const loop_gains& gains);

// The realised open loop's margins for these parts.
margins margins_of_parts(const realisation& r, const parts_context& ctx);

// d ln fc/d ln x and d PM/d ln x for every part x, by central differences
// with a relative step of 1e-4 through the loop the parts give.
std::vector<sensitivity> part_sensitivities(const realisation& r, const parts_context& ctx);

} // namespace loop_engine::parts
