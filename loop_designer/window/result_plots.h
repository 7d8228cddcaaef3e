#pragma once

#include <string>
#include <vector>

#include "engine/loop_model.h"
#include "engine/noise.h"
#include "engine/plot_data.h"
#include "runtime/matrix.h"
#include "runtime/runtime.h"
#include "window/apply_inputs.h"
#include "window/pll_handles.h"
#include "window/runtime_names.h"

namespace loop_window {

// The plot window made ready for one sweep case: re-created when no window
// is left or the user closed it, black with the curve colour order, its axes
// current. handles (with the plot window's handles) is stored with the
// design window that h belongs to.
void prepare_plot_window(runtime& rt, handle h, pll_handles& handles);

// One case of each plot kind, drawn into the current axes.
void draw_pole_zero(runtime& rt, const loop_engine::pole_zero_values& pz);
void draw_transfer(runtime& rt, const loop_engine::transfer_curve& curve);
void draw_step(runtime& rt, const loop_engine::step_curve& curve);
void draw_noise(runtime& rt, const loop_engine::noise_setup& setup,
                const loop_engine::noise_spectra& spectra);

// What follows every case: hold on, and every curve of the axes 1.5 wide.
void after_case(runtime& rt, handle axes1);

// The settings once the sweep is done: the mask over a noise plot (false
// after "Error: mask data must have 2 columns", which ends the run), then
// hold off, zoom, the axes' colours and num_noise_lines, stored with the
// design window.
bool overlay_mask(runtime& rt, const pll_handles& handles);
void finish_axes(runtime& rt, handle h, pll_handles& handles,
                 const loop_engine::noise_sources& present);
// axis() with the typed limits when all four are defined, then the grid and
// the plot window's colour.
void finish_limits(runtime& rt, const pll_handles& handles, const apply_inputs& in);

// The mask table as the text holds it: rows on lines (or split by ";"),
// numbers by blanks, tabs or commas. Empty for a text that is no table.
matrix mask_table(const std::string& template_data);
// The mask as (offset, level) columns: a table of two rows is turned.
// Not two columns when the text holds no usable mask.
matrix mask_columns(const std::string& template_data);

} // namespace loop_window
