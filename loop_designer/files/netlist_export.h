#pragma once

// The built loop filter as an ngspice netlist, for File > Export Netlist of
// the Parts window and batch --netlist.
#include <string>

#include "engine/parts/checked.h"
#include "engine/parts/parts.h"
#include "window/parts_settings.h"

namespace loop_files {

// The netlist of the rounded parts, analysed from f1 to f2 (Hz, the noise
// plot's band, either way round); refused with the reason for a band that
// cannot be swept.
loop_engine::parts::checked<std::string>
built_filter_netlist(const loop_engine::parts::parts_result& built,
                     const loop_window::parts_settings& s, double f1, double f2);

} // namespace loop_files
