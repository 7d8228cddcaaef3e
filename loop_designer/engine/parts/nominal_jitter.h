#pragma once

// The jitter of a design's nominal case as a function of its bandwidth fo
// (and fz/fo): what the optimum search minimises. The design is synthesised
// again at every fo with everything else as it stands; with parts inputs the
// parts are computed again too (same gains and series). The band stays the
// one of the typed fo, so every point integrates over the same frequencies.
#include "engine/noise.h"
#include "engine/parts/noise_budget.h"
#include "engine/parts/optimum_search.h"
#include "engine/parts/parts.h"
#include "engine/synthesis.h"

#include <functional>
#include <memory>

namespace loop_engine::parts {

// The design as it stands: everything the synthesis reads.
struct design_setting {
    double fo = 0.0;
    double fz_over_fo = 0.0;
    int n = 2;
    int type = 2;
    filter_shape shape = filter_shape::butter;
    double pripple = 0.0;
    double sripple = 0.0;
    parasitic_lists parasitics;
};

// The nominal case at one point of the search.
struct nominal_case {
    parts_design design;      // the synthesis' values at this fo
    const closed_loop& loop;  // the realised closed loop, parasitics included
    const realisation* built; // the filter built at this fo when parts inputs are given
};

// The RMS jitter (fs) of a nominal case, or why there is none. Called from
// several threads at once.
using jitter_of_case = std::function<checked<double>(const nominal_case&)>;

// The jitter over a fixed band (jitter_band_fs of the read-outs).
jitter_of_case band_jitter_of(std::shared_ptr<const noise_setup> band);

// The noise budget's jitter over a fixed band: every source, the built
// filter's parts among them, so the resistor noise moves with the parts at
// each fo. Needs the case's parts.
jitter_of_case budget_jitter_of(std::shared_ptr<const noise_setup> band, parts_inputs inputs,
                                budget_inputs extra);

// The search's evaluator: synthesis at (fo, fz/fo), a failure of which (a
// dialog, no loop) skips the point with the dialog's message; the filter
// built when parts is given (refused parts skip the point); the phase margin
// of the design's realised loop; then jitter.
point_evaluator nominal_evaluator(const design_setting& design, std::optional<parts_inputs> parts,
                                  jitter_of_case jitter);

// The search plan the inputs ask for around the typed fo and fz/fo.
search_plan search_plan_for(const parts_inputs& inputs, double fo, double fz_over_fo, int type);

// The evaluator for a design as Apply sees it: the band of the parts inputs
// at the typed fo, and the jitter the design's inputs call for: the noise
// budget's with the parts, else the band jitter. Refused when
// the noise step cannot run over that band.
checked<point_evaluator> design_jitter_evaluator(const design_setting& design,
                                                 const noise_inputs& noise,
                                                 const parts_inputs& inputs, bool with_parts);

} // namespace loop_engine::parts
