// Which form of the HSPICE reader this build of pullwave carries: the current
// one, or the older one of the Octave build (VORTAN_PULLWAVE_OLDER_READER).
// Each build links exactly one of pullwave_form_*.cpp.
#pragma once

#include "hspice_reader.h"

extern const hs_reader_form pullwave_reader_form;
