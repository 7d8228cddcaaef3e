#pragma once

#include "engine/entry_value.h"

#include <utility>
#include <vector>

namespace loop_engine::testing {

// An entry field's parsed value as one row, the way most tests state inputs.
inline entry_value row(std::vector<double> v) {
    return entry_value::row(std::move(v));
}

} // namespace loop_engine::testing
