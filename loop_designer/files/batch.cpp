#include "files/batch.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "files/figure_printer.h"
#include "files/file_callbacks.h"
#include "files/print.h"
#include "window/apply_callback.h"
#include "window/headless_services.h"

namespace loop_files {

using namespace loop_window;
using kind = service_event::kind;
using loop_engine::open_loop_values;

namespace {

struct batch_options {
    std::string design, plot, mask, print;
};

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

    int run(const batch_options& o, std::ostream& out, std::ostream& err) {
        fig_ = program_.start();
        if (fig_ == 0)
            return cannot_run(err, "loop_designer batch: the program could not start");
        // Start-up's own messages are no part of the design's report.
        svc_.take_events();

        if (int status = command_reading(o.design, "open_Callback", "open", err))
            return status;
        if (!o.mask.empty())
            if (int status =
                    command_reading(o.mask, "load_mask_data_Callback", "load_mask_data", err))
                return status;
        if (!o.plot.empty()) {
            handle radio = control(o.plot + "_radio");
            const graphics_object& r = rt_.get(radio);
            rt_.set_value(radio, r.max);
            rt_.dispatch(r.callback, radio);
        } else {
            rt_.dispatch("apply_Callback", control("apply"));
        }
        if (!o.print.empty()) {
            svc_.answer_file(chosen(o.print));
            std::string command = *print_command(o.print);
            rt_.dispatch(command, control("print"));
        }
        return report(out, err);
    }

  private:
    handle control(const std::string& tag) const {
        return rt_.guidata<pll_handles>(fig_).control(tag);
    }

    int cannot_run(std::ostream& err, const std::string& message) {
        err << message << "\n";
        for (const service_event& e : svc_.events())
            if (e.what == kind::console || e.what == kind::message_box ||
                e.what == kind::error_dialog)
                err << e.message << "\n";
        return batch_cannot_run;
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

    int report(std::ostream& out, std::ostream& err) {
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
        out << j.dump() << "\n";
        return error_raised ? batch_error_raised : batch_ok;
    }

    headless_services svc_;
    runtime rt_{svc_};
    pll_gui_program program_{rt_};
    handle fig_ = 0;
    apply_outcome outcome_;
};

} // namespace

int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"Runs a design without a display and writes its results as JSON",
                 "loop_designer batch"};
    batch_options o;
    app.add_option("design", o.design, "The design file (.mat)")->required();
    app.add_option("--plot", o.plot, "The plot kind to draw")
        ->check(CLI::IsMember({"pole_zero", "transfer", "step", "noise"}));
    app.add_option("--mask", o.mask, "A mask file for the phase-noise plot");
    app.add_option("--print", o.print, "Where to print the plot (.eps, .epsc, .pdf, .svg, .png)");
    try {
        // CLI11 takes the words last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return batch_ok;
    } catch (const CLI::ParseError& e) {
        err << "loop_designer batch: " << e.what() << "\n" << app.help();
        return batch_cannot_run;
    } catch (const std::exception& e) {
        // Whatever else the words make the parser throw is an option that
        // cannot be used, not a crash.
        err << "loop_designer batch: " << e.what() << "\n";
        return batch_cannot_run;
    }
    if (!o.print.empty() && !print_command(o.print)) {
        err << "loop_designer batch: --print " << o.print
            << ": the name must end in .eps, .epsc, .pdf, .svg or .png\n";
        return batch_cannot_run;
    }
    try {
        return batch_run().run(o, out, err);
    } catch (const std::exception& e) {
        err << "loop_designer batch: " << e.what() << "\n";
        return batch_cannot_run;
    }
}

} // namespace loop_files
