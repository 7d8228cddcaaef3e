#pragma once

// Mask tables as text: the rows of a mask file joined by ";", and the text
// form the window keeps of a table. No window, no files: plain parsing.
#include <string>

#include "runtime/matrix.h"

namespace loop_files {

// Rows separated by ";" or line ends (empty rows skipped), numbers (decimal with optional
// sign, fraction and exponent, or Inf or NaN) by blanks, tabs or commas. A
// text that is no table (rows of different lengths, a word that is no
// number) gives the empty table.
loop_runtime::matrix read_mask_table(const std::string& text);

// The table as the window keeps it in template_data: one line a row, each
// number in its shortest form that reads back exactly; the empty text for an
// empty table.
std::string table_text(const loop_runtime::matrix& table);

} // namespace loop_files
