// The message of each reader failure in each build. The library texts are
// printf formats with one "%s", the file's path; the extension texts are
// printed as they are.
#pragma once

#include "reader_host.h"

namespace vortan::waveform {

const char* library_text(read_failure what);
const char* extension_text(read_failure what);

// Printed by the extension build when the block words are big-endian.
inline constexpr char old_layout_notice[] =
    "...reading in old version of Vortan simulation file...\n";

} // namespace vortan::waveform
