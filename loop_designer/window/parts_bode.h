#pragma once

// The Parts window's open-loop Bode plot: magnitude above, phase below, a
// curve per sweep case of the realised open loop, the design's crossover
// marked on both and its phase margin in the title.
#include "runtime/runtime.h"
#include "window/parts_panel.h"

namespace loop_window {

// The two axes, stacked in one cell of the figure's grid.
void build_bode_axes(runtime& rt, handle figure, grid_cell cell);

// Draws the curves of the panel's last Apply anew; greyed curves while a
// refusal stands. Leaves the current figure as it was.
void draw_parts_bode(runtime& rt, handle figure, const parts_panel& panel, bool greyed);

// The phase in degrees of one case's open loop at each f, unwrapped from
// f -> 0 as the phase margin is measured.
std::vector<double> open_loop_phase_deg(const apply_readouts::case_loop& c, int n, int type,
                                        const std::vector<double>& f);

// |G(j 2 pi f)| in dB of one case's open loop at each f.
std::vector<double> open_loop_magnitude_db(const apply_readouts::case_loop& c, int n, int type,
                                           const std::vector<double>& f);

} // namespace loop_window
