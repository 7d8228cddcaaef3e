#pragma once

#include <cstddef>
#include <optional>

#include "engine/loop_model.h"
#include "engine/noise.h"
#include "window/apply_readouts.h"
#include "window/pll_gui.h"

namespace loop_window {

// What one Apply run came to, for callers that report on it (batch runs,
// benchmarks). The window shows the same through its fields and the plot.
struct apply_outcome {
    bool checks_passed = false;                           // every input check passed
    bool completed = false;                               // the sweep and the finish ran to the end
    bool cancelled = false;                               // the user stopped the sweep
    std::optional<loop_engine::open_loop_values> nominal; // the synthesised design
    std::size_t cases_total = 0;
    std::size_t cases_drawn = 0;
    std::optional<loop_engine::jitter_range> jitter; // noise runs that drew a case
    apply_readouts readouts;                         // margins, lock time, band jitter, parts
};

// Apply: reads and checks the design, synthesises it, sweeps every case into
// the plot window and finishes the plot. h is the control that fired; the
// state stored with its window is handles.
apply_outcome run_apply(runtime& rt, handle h, pll_handles handles);

// Registers apply_Callback with the program.
void define_apply_callback(pll_gui_program& program);

} // namespace loop_window
