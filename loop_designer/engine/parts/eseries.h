#pragma once

#include "engine/named_values.h"

#include <optional>
#include <span>
#include <string_view>

namespace loop_engine::parts {

// The preferred-number series a part value is rounded to; none keeps the
// exact value.
enum class e_series { none, E12, E24, E96 };

// "E12", "E24", "E96" and "none" (batch options, design files).
std::span<const named_value<e_series>> series_names();
std::optional<e_series> series_from_name(std::string_view name);
std::string_view series_name(e_series s);

// The series' mantissas of one decade in increasing order: two significant
// digits (10 ... 91) for E12 and E24, three (100 ... 976) for E96. Empty for
// none.
std::span<const int> series_mantissas(e_series s);

// The series value nearest v in log (the larger on an exact tie). The result
// is the double nearest the decimal M*10^e the value stands for, so 4.7e-9
// rounds to the double of the text "4.7e-9". v must be positive, finite and
// within 1e-20 .. 1e20; none returns v.
double round_to_series(double v, e_series s);

} // namespace loop_engine::parts
