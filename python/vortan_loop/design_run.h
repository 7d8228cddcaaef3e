#pragma once

// One design run for Python: the batch's own run (so every number is the
// batch report's), with the window's radios and toggles worked first, and
// afterwards what the curves and the tolerance runs need kept in engine form.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop_model.h"
#include "engine/noise.h"
#include "tolerance_core.h"

namespace vortan_loop {

struct design_recipe {
    std::string design; // a design file; empty: the window as it starts
    std::string plot;   // pole_zero | transfer | step | noise; empty: Apply
    // Radios and toggles by tag, in order: true sets the control on, false
    // off (a toggle); each changed control runs its callback.
    std::vector<std::pair<std::string, bool>> clicks;
    std::vector<std::pair<std::string, std::string>> sets; // entry fields and parts inputs
};

struct design_run {
    int status = 0;          // the batch's exit status
    std::string report;      // the batch report, JSON
    std::string said;        // what the batch wrote for the user
    std::string error_title; // the last dialog of a run that raised one
    std::string error_message;

    int order = 0, type = 0;
    double fo = 0.0;
    std::vector<loop_engine::closed_loop> cases; // every drawn case
    std::optional<loop_engine::noise_setup> noise;
    std::string noise_error; // why the design has no noise spectra

    std::optional<tolerance_model> tolerance; // when the parts were computed
    std::string tolerance_error;
};

// True for the tags the recipe may click (radios and toggles of the window).
bool clickable(const std::string& tag);

design_run run_recipe(const design_recipe& recipe);

} // namespace vortan_loop
