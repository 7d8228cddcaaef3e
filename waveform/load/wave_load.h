// The waveform load core: the one place that chooses a file's format and
// runs its reader (block format 9601/9602, ngspice raw, HSPICE post format)
// into a wave_file. The Python module and the fuzz target load through here.
#pragma once

#include "byte_source.h"
#include "wave_file.h"

#include <string>

namespace vortan::waveform {

// Opens `path` once, picks the reader by the file's first bytes and reads
// it. Throws load_error.
wave_file load_file(const std::string& path);

// The same from bytes already open (a file, a buffer in memory); `path`
// names them in messages. Throws load_error.
wave_file load_source(byte_source& source, const std::string& path);

} // namespace vortan::waveform
