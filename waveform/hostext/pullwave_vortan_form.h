// Which reader this build of pullwave_vortan carries: the current one, or the
// older one of the Octave build for 32-bit Windows
// (VORTAN_PULLWAVE_VORTAN_OLDER_READER), which reads only old-layout files.
// Each build links exactly one of pullwave_vortan_form_*.cpp.
#pragma once

extern const bool pullwave_vortan_older_reader;
