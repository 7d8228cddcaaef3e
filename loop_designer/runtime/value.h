#pragma once

#include <string>
#include <variant>

namespace loop_runtime {

// A value as properties and design files hold it: a character row or a
// double.
using field_value = std::variant<std::string, double>;

} // namespace loop_runtime
