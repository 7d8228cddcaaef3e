#pragma once

// One design run without a display: the design opened as Open opens it, the
// mask loaded, entry fields typed into, the plot kind picked (or Apply
// pressed) and the plot printed, on a headless program of its own. The
// report is one JSON object.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "window/apply_callback.h"

namespace loop_files {

// Exit statuses of a batch run.
inline constexpr int batch_ok = 0;           // no error was raised
inline constexpr int batch_cannot_run = 1;   // a file or an option could not be used
inline constexpr int batch_error_raised = 2; // the design raised an error dialog

struct batch_options {
    std::string design, plot, mask, print;
    std::string netlist; // where to write the built filter's ngspice netlist
    // NAME=TEXT settings in the order given: entry fields by tag.
    std::vector<std::pair<std::string, std::string>> sets;
    // The lock simulation's waveform file (--transient), and whether it
    // holds a row per pump edge too (--trace edges).
    std::string transient;
    bool trace_edges = false;
    // "fo" or "fo,fz": search the bandwidth (and fz/fo) of least jitter.
    std::string optimise;
};

struct batch_outcome {
    int status = batch_ok;
    nlohmann::ordered_json report; // null when the run could not be made
};

// What --optimise takes.
const std::vector<std::string>& batch_optimise_kinds();

// The plot kinds --plot takes.
const std::vector<std::string>& batch_plot_kinds();

// True when --print can write this name (Print's EPS names or Export Plot's
// PDF, SVG and PNG).
bool batch_can_print(const std::string& path);

// Runs one design. Messages for the user (why the run could not be made, a
// failure inside a command) go to err.
batch_outcome run_design(const batch_options& o, std::ostream& err);

// For a caller in the same process (the Python module): before_sets works
// the window's radios and toggles before the entry fields are typed into;
// after_run sees the window and what Apply came to once the report is made.
struct batch_hooks {
    std::function<void(loop_runtime::runtime&, loop_runtime::handle)> before_sets;
    std::function<void(loop_runtime::runtime&, loop_runtime::handle,
                       const loop_window::apply_outcome&)>
        after_run;
};

// The same with hooks; an empty design is the window as it starts.
batch_outcome run_design(const batch_options& o, std::ostream& err, const batch_hooks& hooks);

class batch_runner;

// Runs designs one after another on one headless program, started once:
// each run begins from the program as start-up left it (or as opening the
// same, unchanged design file left it), so its report is byte for byte the
// one it gives alone, whatever ran before it.
class batch_session {
  public:
    batch_session();
    ~batch_session();
    batch_session(const batch_session&) = delete;
    batch_session& operator=(const batch_session&) = delete;

    batch_outcome run(const batch_options& o, std::ostream& err, const batch_hooks& hooks = {});

  private:
    std::unique_ptr<batch_runner> runner_;
};

} // namespace loop_files
