#pragma once

#include "window/pll_gui.h"
#include "window/pll_handles.h"
#include "window/runtime.h"

namespace loop_files {

// Adds the File, Edit and Templates menus' commands to the program: Open,
// Save, Save As, Print, Export Plot, Close, Copy Parameters, Copy Plot and
// Load Mask Data.
void define_file_callbacks(loop_window::pll_gui_program& program);

// The commands of design files, one group each; define_file_callbacks
// registers them all.
void define_design_callbacks(loop_window::pll_gui_program& program);

} // namespace loop_files
