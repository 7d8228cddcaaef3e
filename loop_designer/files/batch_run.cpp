#include "files/batch_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

#include "files/batch_lock.h"
#include "files/batch_optimum.h"
#include "files/batch_readouts.h"
#include "files/figure_printer.h"
#include "files/file_callbacks.h"
#include "files/netlist_export.h"
#include "files/print.h"
#include "files/safe_write.h"
#include "runtime/headless_services.h"
#include "window/apply_callback.h"

namespace loop_files {

using namespace loop_window;
using loop_runtime::headless_services;
using loop_runtime::service_event;
using kind = service_event::kind;
using loop_engine::open_loop_values;

namespace {

// The command that writes the --print file: Print for EPS, Export Plot for
// the formats Print refuses.
std::optional<std::string> print_command(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    int index = print_format_index(name);
    if (index == 1 || index == 2)
        return "print_Callback";
    std::string suffix = std::filesystem::path(name).extension().string();
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (suffix == ".pdf" || suffix == ".svg" || suffix == ".png")
        return "export_plot_Callback";
    return std::nullopt;
}

// A file for a command's file dialog, as the user would pick it.
file_choice chosen(const std::string& path) {
    std::filesystem::path p(path);
    return {false, p.filename().string(), p.parent_path().string(), 0};
}

class batch_run {
  public:
    batch_run() {
        svc_.set_printer(rendering_printer());
        define_file_callbacks(program_);
        // Apply stays Apply; the run keeps what it came to for the report.
        program_.define("apply_Callback", [this](runtime& rt, handle h, pll_handles handles) {
            outcome_ = run_apply(rt, h, std::move(handles));
        });
    }

    batch_outcome run(const batch_options& o, std::ostream& err, const batch_hooks& hooks) {
        options_ = o;
        fig_ = program_.start();
        if (fig_ == 0)
            return cannot_run(err, "loop_designer batch: the program could not start");
        // Start-up's own messages are no part of the design's report.
        svc_.take_events();

        if (!o.design.empty())
            if (int status = command_reading(o.design, "open_Callback", "open", err))
                return {status, nullptr};
        if (!o.mask.empty())
            if (int status =
                    command_reading(o.mask, "load_mask_data_Callback", "load_mask_data", err))
                return {status, nullptr};
        if (hooks.before_sets)
            hooks.before_sets(rt_, fig_);
        for (const auto& [name, text] : o.sets)
            if (int status = type_into(name, text, err))
                return {status, nullptr};
        if (!o.plot.empty()) {
            handle radio = control(o.plot + "_radio");
            const graphics_object& r = rt_.get(radio);
            rt_.set_value(radio, r.max);
            rt_.dispatch(r.callback, radio);
        } else {
            rt_.dispatch("apply_Callback", control("apply"));
        }
        if (!o.optimise.empty())
            optimise(o.optimise == "fo,fz");
        if (!o.print.empty()) {
            svc_.answer_file(chosen(o.print));
            std::string command = *print_command(o.print);
            rt_.dispatch(command, control("print"));
        }
        if (!o.netlist.empty())
            if (int status = write_built_netlist(o.netlist, err))
                return {status, nullptr};
        batch_outcome out = report(err);
        if (hooks.after_run)
            hooks.after_run(rt_, fig_, outcome_);
        return out;
    }

  private:
    handle control(const std::string& tag) const {
        return rt_.guidata<pll_handles>(fig_).control(tag);
    }

    batch_outcome cannot_run(std::ostream& err, const std::string& message) {
        err << message << "\n";
        for (const service_event& e : svc_.events())
            if (e.what == kind::console || e.what == kind::message_box ||
                e.what == kind::error_dialog)
                err << e.message << "\n";
        return {batch_cannot_run, nullptr};
    }

    // Runs a command that reads a file through its open dialog; a file it
    // cannot read ends the run.
    int command_reading(const std::string& path, const std::string& callback,
                        const std::string& tag, std::ostream& err) {
        std::size_t before = svc_.events_of(kind::console).size();
        svc_.answer_file(chosen(path));
        rt_.dispatch(callback, control(tag));
        auto lines = svc_.events_of(kind::console);
        if (lines.size() == before)
            return 0;
        err << "loop_designer batch: cannot read " << path << "\n";
        for (std::size_t i = before; i < lines.size(); ++i)
            err << lines[i].message << "\n";
        return batch_cannot_run;
    }

    // The entry field a user could type into under this tag; 0 for any other
    // name (result fields, buttons, unknown tags).
    handle entry_field(const std::string& tag) const {
        const auto& tags = pll_handles::tag_names();
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            return 0;
        const handle h = rt_.guidata<pll_handles>(fig_).control(tag);
        const graphics_object& o = rt_.get(h);
        return o.style == control_style::edit && o.enable == "on" && !o.callback.empty() ? h : 0;
    }

    // Types text into an entry field as a user would: the field's own
    // callback checks it, and a text it refuses ends the run.
    int type_into(const std::string& name, const std::string& text, std::ostream& err) {
        handle h = entry_field(name);
        const auto& parts_inputs = parts_setting_names();
        if (h == 0 &&
            std::find(parts_inputs.begin(), parts_inputs.end(), name) != parts_inputs.end())
            return set_parts_input(name, text, err);
        if (h == 0) {
            err << "loop_designer batch: --set " << name
                << ": no entry field or parts input of that name\n";
            return batch_cannot_run;
        }
        std::size_t before = svc_.events().size();
        rt_.set_string(h, text);
        rt_.dispatch(rt_.get(h).callback, h);
        const auto& events = svc_.events();
        bool refused = false;
        for (std::size_t i = before; i < events.size(); ++i)
            if (events[i].what == kind::error_dialog || events[i].what == kind::console) {
                if (!refused)
                    err << "loop_designer batch: --set " << name << "=" << text << ":\n";
                err << events[i].title << (events[i].title.empty() ? "" : ": ") << events[i].message
                    << "\n";
                refused = true;
            }
        return refused ? batch_cannot_run : 0;
    }

    // The search around the design Apply ran, once its checks passed.
    void optimise(bool fz) {
        if (!outcome_.nominal)
            return;
        const pll_handles handles = rt_.guidata<pll_handles>(fig_);
        if (std::optional<apply_inputs> in = read_apply_inputs(rt_, handles))
            optimum_ = run_optimum(*in, handles.parts, fz, optimum_threads());
    }

    // Sets a parts input as its field in the parts window takes it.
    int set_parts_input(const std::string& name, const std::string& text, std::ostream& err) {
        pll_handles hs = rt_.guidata<pll_handles>(fig_);
        if (auto why = set_parts_setting(hs.parts, name, text)) {
            err << "loop_designer batch: --set " << name << "=" << text << ": " << *why << "\n";
            return batch_cannot_run;
        }
        store(rt_, fig_, hs);
        return 0;
    }

    // The built filter as Export Netlist writes it; a run without parts,
    // or a file that cannot be written, cannot give what was asked for.
    int write_built_netlist(const std::string& path, std::ostream& err) {
        const pll_handles handles = rt_.guidata<pll_handles>(fig_);
        const auto& r = outcome_.readouts;
        std::optional<std::string> why;
        if (!r.parts)
            why = "there are no parts: give kv and the detector's gain (icp or kd)";
        else if (!*r.parts)
            why = "the parts were refused: " + r.parts->error;
        else if (auto text = built_filter_netlist(**r.parts, handles.parts, r.budget.plot_f1,
                                                  r.budget.plot_f2))
            why = replace_file_safely(path, *text);
        else
            why = text.error;
        if (!why)
            return 0;
        err << "loop_designer batch: --netlist " << path << ": " << *why << "\n";
        return batch_cannot_run;
    }

    batch_outcome report(std::ostream& err) {
        const pll_handles handles = rt_.guidata<pll_handles>(fig_);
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
        const auto inputs = to_parts_inputs(handles.parts, outcome_.readouts.divider_ratio);
        bool lock_failed = false;
        if (!std::isnan(inputs.lock.step_hz)) {
            lock_failed = !add_lock_sim(j, outcome_.readouts, inputs, inputs.lock,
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
            if (e.what == kind::error_dialog || e.what == kind::message_box ||
                e.what == kind::question)
                j["dialogs"].push_back({{"title", e.title}, {"message", e.message}});
            // A failure inside a command is the runtime's error report; a
            // script sees it as an error too.
            if (e.what == kind::console)
                err << e.message << "\n";
            error_raised = error_raised || e.what == kind::error_dialog || e.what == kind::console;
        }
        return {error_raised || lock_failed ? batch_error_raised : batch_ok, std::move(j)};
    }

    headless_services svc_;
    runtime rt_{svc_};
    pll_gui_program program_{rt_};
    handle fig_ = 0;
    apply_outcome outcome_;
    batch_options options_;
    std::optional<optimum_outcome> optimum_;
};

} // namespace

const std::vector<std::string>& batch_optimise_kinds() {
    static const std::vector<std::string> kinds{"fo", "fo,fz"};
    return kinds;
}

const std::vector<std::string>& batch_plot_kinds() {
    static const std::vector<std::string> kinds{"pole_zero", "transfer", "step", "noise"};
    return kinds;
}

bool batch_can_print(const std::string& path) {
    return print_command(path).has_value();
}

batch_outcome run_design(const batch_options& o, std::ostream& err) {
    return run_design(o, err, batch_hooks{});
}

batch_outcome run_design(const batch_options& o, std::ostream& err, const batch_hooks& hooks) {
    try {
        return batch_run().run(o, err, hooks);
    } catch (const std::exception& e) {
        err << "loop_designer batch: " << e.what() << "\n";
        return {batch_cannot_run, nullptr};
    }
}

} // namespace loop_files
