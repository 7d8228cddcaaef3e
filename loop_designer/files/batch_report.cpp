#include <cmath>
#include <optional>

#include "files/batch_lock.h"
#include "files/batch_optimum.h"
#include "files/batch_readouts.h"
#include "files/batch_runner.h"

namespace loop_files {

using namespace loop_window;
using loop_runtime::headless_services;
using loop_runtime::service_event;
using kind = service_event::kind;
using loop_engine::open_loop_values;

batch_outcome batch_runner::report(std::ostream& err) {
    // Nothing the report does stores the window's data.
    const pll_handles& handles = rt_.guidata_view<pll_handles>(fig_);
    nlohmann::ordered_json j;
    for (const char* field : {"k_value", "fp_value", "fz_value", "qp_value", "jitter_value"})
        j[field] = rt_.get(handles.control(field)).string;
    auto number = [](std::optional<double> v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    // A number the window leaves blank (fz and Qp of a loop without
    // them) is null, not the engine's 0.
    const auto& nominal = outcome_.nominal;
    auto nominal_number = [&](double open_loop_values::*v, const char* field) {
        bool shown = nominal && !rt_.get(handles.control(field)).string.empty();
        return number(shown ? std::optional((*nominal).*v) : std::nullopt);
    };
    j["K"] = nominal_number(&open_loop_values::K, "k_value");
    j["fp"] = nominal_number(&open_loop_values::fp, "fp_value");
    j["fz"] = nominal_number(&open_loop_values::fz, "fz_value");
    j["Qp"] = nominal_number(&open_loop_values::Qp, "qp_value");
    j["cases"] = outcome_.cases_drawn;
    const auto& jitter = outcome_.jitter;
    j["jitter_min"] = number(jitter ? std::optional(jitter->jitter_min) : std::nullopt);
    j["jitter_max"] = number(jitter ? std::optional(jitter->jitter_max) : std::nullopt);
    const int type = static_cast<int>(handles.pll_type);
    add_readouts(j, outcome_,
                 parts_requested(handles.parts, type) ||
                     other_types_input(handles.parts, type).has_value());
    // A lock simulation that cannot run (or whose file cannot be
    // written) is a command that failed: status 2, the reason on
    // standard error and in lock_sim_error.
    // The parts inputs are read only for a run that has a step to simulate.
    std::optional<loop_engine::parts::parts_inputs> inputs;
    if (!parts_setting(handles.parts, "step_hz")->empty())
        inputs = to_parts_inputs(handles.parts, outcome_.readouts.divider_ratio);
    bool lock_failed = false;
    if (inputs && !std::isnan(inputs->lock.step_hz)) {
        lock_failed = !add_lock_sim(j, outcome_.readouts, *inputs, inputs->lock,
                                    {options_.transient, options_.trace_edges});
        if (lock_failed)
            err << "loop_designer batch: lock simulation: "
                << j["lock_sim"]["lock_sim_error"].get<std::string>() << "\n";
    } else if (!options_.transient.empty()) {
        lock_failed = true;
        err << "loop_designer batch: --transient needs --set step_hz=HZ\n";
    }
    add_spurs(j, outcome_.readouts, !parts_setting(handles.parts, "i_leak")->empty());
    if (optimum_)
        add_optimum(j, *optimum_);
    j["dialogs"] = nlohmann::ordered_json::array();
    bool error_raised = false;
    for (const service_event& e : svc_.events()) {
        if (e.what == kind::error_dialog || e.what == kind::message_box || e.what == kind::question)
            j["dialogs"].push_back({{"title", e.title}, {"message", e.message}});
        // A failure inside a command is the runtime's error report; a
        // script sees it as an error too.
        if (e.what == kind::console)
            err << e.message << "\n";
        error_raised = error_raised || e.what == kind::error_dialog || e.what == kind::console;
    }
    return {error_raised || lock_failed ? batch_error_raised : batch_ok, std::move(j)};
}

} // namespace loop_files
