// A load's column store as the wave_file's signals: one bulk buffer that
// every signal of the file shares and the last array to go frees.
#pragma once

#include "column_values.h"
#include "wave_file.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vortan::waveform {

struct column_layout {
    std::vector<std::string> names;
    std::vector<bool> complex;      // a complex signal's parts are two columns
    std::vector<signal_kind> kinds; // empty where the file does not say
};

// Hands the store's columns to `out` as signals of `rows` values: real
// doubles as they stand, floats widened and complex parts paired in one
// pass. Throws load_error.
void columns_to_signals(column_values& values, std::size_t rows, const column_layout& layout,
                        wave_file& out);

} // namespace vortan::waveform
