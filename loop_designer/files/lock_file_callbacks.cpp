// Save Transient of the lock window: the run it shows written as a waveform
// file of the suite. The rows are not kept in memory (a run may have ten
// million periods); the shown job is simulated again, as exactly as the
// first time, straight into the file, off the window's thread. A refused,
// failed or cancelled save leaves the file that was there.
#include <memory>

#include "files/file_callbacks.h"
#include "files/paths.h"
#include "files/transient_file.h"
#include "window/lock_plot.h"

namespace loop_files {

namespace {

using loop_runtime::file_choice;
using loop_runtime::runtime;
namespace lock = loop_engine::lock;

const std::string dialog_title = "Save Transient";

// Hands the simulator's progress questions to the window's report.
class progress_forward : public lock::lock_observer {
  public:
    explicit progress_forward(const loop_window::lock_progress& progress) : progress_(progress) {}
    bool keep_going(double fraction) override { return progress_(fraction); }

  private:
    const loop_window::lock_progress& progress_;
};

void save_transient(runtime& rt) {
    loop_window::lock_window_state state = loop_window::lock_state(rt);
    if (!state.shown) {
        rt.services().error_dialog("There is no transient to save: simulate the lock first.",
                                   dialog_title);
        return;
    }
    if (state.busy) {
        rt.services().error_dialog(
            "The lock is being simulated or saved: wait for it or cancel it.", dialog_title);
        return;
    }
    const file_choice c = rt.services().save_file_dialog({{"*.tr0", "Waveform files (*.tr0)"}},
                                                         dialog_title, "lock_transient.tr0");
    if (c.cancelled)
        return;
    const std::string path = fullfile(c.folder, c.file);
    state.busy = true;
    loop_window::set_lock_state(rt, state);
    const std::shared_ptr<const loop_window::lock_job> job = state.shown;
    auto run = std::make_shared<transient_run>();
    loop_window::start_lock_work(
        rt.services(), dialog_title, loop_window::lock_periods(*job),
        [job, run, path](const loop_window::lock_progress& progress) {
            progress_forward forward(progress);
            *run = simulate_to_transient(job->parts, job->inputs, job->f_ref, job->inputs.lock,
                                         path, false, &forward);
        },
        [&rt, run, path](const loop_runtime::job_end& end) {
            loop_window::lock_window_state now = loop_window::lock_state(rt);
            now.busy = false;
            loop_window::set_lock_state(rt, now);
            if (run->summary && run->summary->cancelled)
                return;
            if (!end.error.empty())
                run->error = end.error;
            if (run->error.empty())
                return;
            // A failed write names the file already; a refused run does not.
            const bool named = run->error.rfind(path + ": ", 0) == 0;
            rt.services().error_dialog(
                "Could not write " + (named ? run->error : path + ": " + run->error), dialog_title);
        });
}

} // namespace

void define_lock_file_callbacks(loop_window::pll_gui_program& program) {
    program.define_plain("save_transient_Callback",
                         [](runtime& rt, loop_runtime::handle) { save_transient(rt); });
}

} // namespace loop_files
