#pragma once

#include <functional>

#include "window/pll_gui.h"

namespace loop_files {

// Adds the File, Edit and Templates menus' commands to the program: Open,
// Save, Save As, Print, Export Plot, Close, Copy Parameters, Copy Plot and
// Load Mask Data.
void define_file_callbacks(loop_window::pll_gui_program& program);

// The commands by group; define_file_callbacks registers them all.
void define_design_callbacks(loop_window::pll_gui_program& program);
void define_print_callbacks(loop_window::pll_gui_program& program);
void define_export_callbacks(loop_window::pll_gui_program& program);
void define_edit_callbacks(loop_window::pll_gui_program& program);
void define_mask_callbacks(loop_window::pll_gui_program& program);
// The Parts window's commands that write files: Print and Export Plot of its
// Bode plot, Export Parts.
void define_parts_file_callbacks(loop_window::pll_gui_program& program);
// The lock window's Save Transient.
void define_lock_file_callbacks(loop_window::pll_gui_program& program);

// Export Plot's dialog and file for a figure; figure() gives it once a
// file is chosen (and may refuse by throwing).
void export_figure(loop_runtime::runtime& rt, const std::function<loop_runtime::handle()>& figure);

} // namespace loop_files
