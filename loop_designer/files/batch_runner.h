#pragma once

// The headless program a batch run drives, kept between runs: start-up and
// the opening of an unchanged design file are done once and their outcome
// put back for every run that starts there, so a run gives the report it
// gives alone, without paying for the program again.
#include <optional>
#include <ostream>
#include <string>

#include "files/batch_run.h"
#include "runtime/headless_services.h"
#include "window/apply_callback.h"
#include "window/optimum_run.h"
#include "window/pll_gui.h"

namespace loop_files {

// The command that writes a --print file: Print for EPS, Export Plot for
// the formats Print refuses; nothing for a name neither writes.
std::optional<std::string> print_command(const std::string& path);

class batch_runner {
  public:
    // A runner for one run keeps nothing for a next: it takes no copies of
    // the program's state to put back.
    enum class runs { many, one };
    explicit batch_runner(runs kept = runs::many);
    batch_runner(const batch_runner&) = delete;
    batch_runner& operator=(const batch_runner&) = delete;

    batch_outcome run(const batch_options& o, std::ostream& err, const batch_hooks& hooks);
    // False until start-up has succeeded once; a runner whose start-up
    // failed is not used again.
    bool started() const { return started_; }

  private:
    // Everything a run changes in the program.
    struct snapshot {
        loop_runtime::runtime::state rt;
        loop_runtime::headless_services svc;
        loop_window::parts_panel parts;
    };
    // Which file a path names and when it last changed, from one stat.
    struct file_stamp {
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified_ns = 0, changed_ns = 0;
        bool operator==(const file_stamp&) const = default;
    };
    // A design file as opened, with the bytes it was opened from. Once its
    // last change is well before those bytes were read, an unchanged stamp
    // vouches for them without reading the file again.
    struct opened_design {
        std::string path, bytes;
        snapshot after;
        std::optional<file_stamp> stamp;
        bool settled = false;
    };
    static std::optional<file_stamp> stamp_of(const std::string& path);

    snapshot take_snapshot();
    void restore(const snapshot& s);
    // The program as start-up leaves it, then the design opened; a status
    // when the program cannot start or the design cannot be read.
    int begin(const std::string& design, std::ostream& err);

    loop_runtime::handle control(const std::string& tag) const;
    int cannot_run(std::ostream& err, const std::string& message);
    int command_reading(const std::string& path, const std::string& callback,
                        const std::string& tag, std::ostream& err);
    loop_runtime::handle entry_field(const std::string& tag) const;
    int type_into(const std::string& name, const std::string& text, std::ostream& err);
    void optimise(bool fz);
    int set_parts_input(const std::string& name, const std::string& text, std::ostream& err);
    int write_built_netlist(const std::string& path, std::ostream& err);
    // The run's JSON report (batch_report.cpp).
    batch_outcome report(std::ostream& err);

    loop_runtime::headless_services svc_;
    loop_runtime::runtime rt_{svc_};
    loop_window::pll_gui_program program_{rt_};
    loop_runtime::handle fig_ = 0;
    loop_window::apply_outcome outcome_;
    batch_options options_;
    std::optional<loop_window::optimum_outcome> optimum_;
    runs kept_;
    bool started_ = false;
    std::optional<snapshot> start_state_; // none in a runner for one run
    std::optional<opened_design> opened_;
};

} // namespace loop_files
