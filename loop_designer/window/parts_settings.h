#pragma once

// The inputs of the parts of a design as the user gives them: texts, kept
// with the window state and saved in design files beside the design. Each
// text is checked when it is set, so a stored setting always converts. The
// inputs themselves are described in parts_input_table.h.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parts/parts.h"

namespace loop_window {

struct parts_settings {
    parts_settings(); // every input at its default text
    // One text per input, in the table's order.
    std::vector<std::string> texts;

    bool operator==(const parts_settings&) const = default;
};

// The names of the settings in a fixed order (batch --set, design files).
const std::vector<std::string>& parts_setting_names();

// The text of a setting by name; nullptr for an unknown name.
const std::string* parts_setting(const parts_settings& s, std::string_view name);

// Sets a setting by name when the text suits it; otherwise leaves s as it
// was and gives the reason ("icp: ..."). Surrounding blanks are dropped.
std::optional<std::string> set_parts_setting(parts_settings& s, std::string_view name,
                                             std::string text);

// True when the parts can be asked for: every input needed by a design of
// this type (Kv and the detector's gain: Icp for type 2, Kd for type 1) is
// given.
bool parts_requested(const parts_settings& s, int type);

// The engine's inputs; N is out_freq/ref_freq of the design.
loop_engine::parts::parts_inputs to_parts_inputs(const parts_settings& s, double N);

} // namespace loop_window
