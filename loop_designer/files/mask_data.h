#pragma once

// Mask files: text tables of frequency offsets and noise levels that the
// phase-noise plot draws as a limit.
#include <string>

#include "files/mask_table.h"
#include "runtime/matrix.h"
#include "window/pll_gui.h"

namespace loop_files {

// The numeric table of a text file: one row a line, numbers (decimal with
// optional sign, fraction and exponent, or Inf or NaN) separated by blanks,
// tabs or commas, empty lines skipped. A text that is no table (rows of
// different lengths, a word that is no number) gives the empty table. A file
// that cannot be opened is a runtime_error.
loop_runtime::matrix ascii_read(const std::string& filename);

} // namespace loop_files
