#pragma once

// A read-out in a batch report: its value, or null where there is none (no
// crossover, no lock, a band without jitter).
#include <nlohmann/json.hpp>

#include <optional>

namespace loop_files {

inline nlohmann::ordered_json json_number(const std::optional<double>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

} // namespace loop_files
