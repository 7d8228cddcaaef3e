#pragma once

// The optimum search of the design in the window as it stands: the same
// inputs Apply reads, the parts settings, and the jitter the parts inputs
// call for. Batch runs and the Parts window's Optimise both run it.
#include <optional>
#include <string>

#include "engine/parts/nominal_jitter.h"
#include "window/apply_inputs.h"
#include "window/parts_settings.h"

namespace loop_window {

struct optimum_outcome {
    loop_engine::parts::search_result search;
    loop_engine::parts::search_point typed; // the design at the typed fo and fz/fo
    bool fz_searched = false;               // fz/fo was the second variable
    std::string error;                      // why no search could run; empty otherwise
};

// search_fz: fz/fo searched too (type 2 only), whatever the opt_fz setting.
// threads: grid points evaluated at once. progress may stop the search.
optimum_outcome run_optimum(const apply_inputs& in, const parts_settings& settings,
                            std::optional<bool> search_fz, int threads,
                            const loop_engine::parts::search_progress& progress = {});

// The threads worth using here: the cores, at most 2.
int optimum_threads();

} // namespace loop_window
