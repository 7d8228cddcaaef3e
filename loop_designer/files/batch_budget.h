#pragma once

// The batch report's noise budget: the nominal case's sources, total,
// jitter, phase error and shares, and the budget's jitter over the sweep.
#include <nlohmann/json.hpp>

#include "window/budget_readouts.h"

namespace loop_files {

// Adds noise_budget, budget_jitter_min and budget_jitter_max (null without
// a budget).
void add_budget(nlohmann::ordered_json& j, const loop_window::budget_readouts& b);

} // namespace loop_files
