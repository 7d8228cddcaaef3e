#pragma once

// The Parts window's noise budget table: the shares of the sources, the
// jitter and the phase error, min … max over the last Apply's sweep.
#include <string>

#include "window/budget_readouts.h"

namespace loop_window {

inline constexpr const char* parts_budget_text_tag = "parts_budget_text";

// A source's share as a percentage, min … max over the sweep.
std::string share_text(const parts::value_range& share);

// The table: jitter, phase error and each source's share,
// min … max over the sweep; why there is none otherwise.
std::string budget_text(const budget_readouts& b);

} // namespace loop_window
