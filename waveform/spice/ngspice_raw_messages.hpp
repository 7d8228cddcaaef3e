// The words of the raw reader's failures as the library-style front doors
// give them (rawwave_lib's error buffer, the Python module's exception): one
// text per failure, naming the file as the caller gave it.
#pragma once

#include "ngspice_raw.hpp"

namespace ngspice_raw {

// Writes the message of `st` into `error` (at least 936 bytes), cut to fit;
// `num_sigs` is the variable count the sizing pass found.
void write_load_failure(const status& st, const char* path, int num_sigs, char* error);

} // namespace ngspice_raw
