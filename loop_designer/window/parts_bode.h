#pragma once

// The Parts window's open-loop Bode plot: the magnitude of every sweep
// case's realised open loop, with the nominal crossover marked and its phase
// margin in the title.
#include "runtime/runtime.h"
#include "window/parts_panel.h"

namespace loop_window {

handle build_bode_axes(runtime& rt, handle figure, grid_cell cell);

// Draws the curves of the panel's last Apply anew; greyed curves while a
// refusal stands. Leaves the current figure as it was.
void draw_parts_bode(runtime& rt, handle figure, const parts_panel& panel, bool greyed);

// |G(j 2 pi f)| in dB of one case's open loop at each f.
std::vector<double> open_loop_magnitude_db(const apply_readouts::case_loop& c, int n, int type,
                                           const std::vector<double>& f);

} // namespace loop_window
