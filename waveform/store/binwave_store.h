// The process-wide store behind binwave_lib's C calls, and the load from an
// already open byte source that tests and the fuzz target use instead of a
// path.
#pragma once

#include "binwave_lib.h"
#include "byte_source.h"

namespace vortan::waveform {

// pullwave reading from `source`; record->filename still names the file
// (it is stored and quoted in messages) but is not opened.
int pullwave_from(sig_file_info* record, byte_source& source, char* error_msg);

} // namespace vortan::waveform
