// The load core's readers, one a format, each reading an open source from its
// first byte into a wave_file. Only wave_load.cpp, which chooses among them,
// calls them.
#pragma once

#include "byte_source.h"
#include "wave_file.h"

#include <string>

namespace vortan::waveform {

wave_file load_block(byte_source& source, const std::string& path);
wave_file load_ngspice(byte_source& source, const std::string& path);
wave_file load_hspice(byte_source& source, const std::string& path);

// The message of a file that cannot be opened, in the libraries' words.
std::string cannot_open(const std::string& path);

[[noreturn]] void fail_with(const char* text);

} // namespace vortan::waveform
