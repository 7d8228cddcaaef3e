// rawwave_lib's inside: the process-wide store and the load that fills it.
// The exported C functions are thin doors onto these; the fuzz target and the
// tests reach the load through a byte source so that they need no files.
#pragma once

#include "ngspice_raw.hpp"
#include "rawwave_lib.h"

namespace rawwave {

// pullwave with the file's bytes taken from `src` instead of the record's
// path, which still names the file in the store and in messages.
int pull_from_source(sig_file_info* info, char* error, ngspice_raw::byte_source& src);

} // namespace rawwave
