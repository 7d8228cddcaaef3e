#pragma once

// The inputs of the parts of a design as the user gives them: texts, kept
// with the window state and saved in design files beside the design. Each
// text is checked when it is set, so a stored setting always converts.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parts/parts.h"

namespace loop_window {

struct parts_settings {
    std::string icp;                 // charge-pump current, A (type 2); empty: not given
    std::string kd;                  // detector gain, V/rad (type 1); empty: not given
    std::string kv;                  // VCO gain, Hz/V; empty: not given
    std::string topology = "active"; // active | passive | ladder
    std::string free;                // NAME=VALUE[, NAME=VALUE]: the free choice
    std::string r_series = "E96";    // E12 | E24 | E96 | none
    std::string c_series = "E12";
    std::string band_f1; // jitter band, Hz; empty: the noise plot's grid
    std::string band_f2;
    std::string lock_tol = "1e-3"; // lock tolerance, relative to the step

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

// True when the parts can be asked for: Kv and the detector's gain (Icp for
// type 2, Kd for type 1) are given.
bool parts_requested(const parts_settings& s, int type);

// The engine's inputs; N is out_freq/ref_freq of the design.
loop_engine::parts::parts_inputs to_parts_inputs(const parts_settings& s, double N);

} // namespace loop_window
