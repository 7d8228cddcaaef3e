// The lock window's commands that simulate: View > Lock of the Parts window
// and Run Again of the lock window. Save Transient, which writes a file, is
// registered with the other file commands.
#include <memory>

#include "window/lock_plot.h"
#include "window/parts_window.h"
#include "window/pll_gui.h"

namespace loop_window {

namespace {

const std::string dialog_title = "Lock";

// The design window's parts settings, through the open Parts window.
std::optional<parts_settings> current_settings(const runtime& rt) {
    const handle parts = find_parts_window(rt);
    const handle design = parts ? design_figure_of_parts(rt, parts) : 0;
    if (design == 0 || !rt.is_valid(design))
        return std::nullopt;
    return rt.guidata<pll_handles>(design).parts;
}

void simulate_lock(pll_gui_program& program) {
    runtime& rt = program.rt();
    if (lock_state(rt).busy) {
        rt.services().error_dialog(
            "The lock is being simulated or saved: wait for it or cancel it.", dialog_title);
        return;
    }
    const std::optional<parts_settings> settings = current_settings(rt);
    if (!settings) {
        rt.services().error_dialog("Open the Parts window to simulate the lock of its parts.",
                                   dialog_title);
        return;
    }
    std::string why;
    std::optional<lock_job> made = lock_job_for(program.parts(), *settings, why);
    if (!made) {
        rt.services().error_dialog(why, dialog_title);
        return;
    }
    auto job = std::make_shared<const lock_job>(std::move(*made));
    auto outcome = std::make_shared<lock_outcome>();
    open_lock_window(rt);
    lock_window_state state = lock_state(rt);
    state.busy = true;
    set_lock_state(rt, state);
    show_lock_note(rt, "Simulating the lock...");
    start_lock_work(
        rt.services(), "Lock", lock_periods(*job),
        [job, outcome](const lock_progress& progress) { *outcome = run_lock(*job, progress); },
        [&rt, job, outcome](const loop_runtime::job_end& end) {
            lock_window_state now = lock_state(rt);
            now.busy = false;
            set_lock_state(rt, now);
            // What the run returned says how it ended: a cancel that came
            // after its last period changes nothing.
            if (outcome->summary && outcome->summary->cancelled) {
                show_lock_note(rt, "The lock simulation was cancelled.");
                return;
            }
            if (!end.error.empty() || !outcome->summary) {
                const std::string why = "The lock cannot be simulated: " +
                                        (end.error.empty() ? outcome->error : end.error);
                show_lock_note(rt, why);
                rt.services().error_dialog(why, dialog_title);
                return;
            }
            show_lock_run(rt, open_lock_window(rt), job, *outcome);
        });
}

} // namespace

void define_lock_callbacks(pll_gui_program& program) {
    program.define_plain("lock_plot_Callback",
                         [&program](runtime&, handle) { simulate_lock(program); });
}

} // namespace loop_window
