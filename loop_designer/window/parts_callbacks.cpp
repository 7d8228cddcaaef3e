// What the Parts window does: opened from the design window's menu, an
// input typed, Copy Parts. Its commands that write files (Print, Export
// Plot, Export Parts) are registered with the other file commands.
#include "window/budget_plot.h"
#include "window/lock_plot.h"
#include "window/parts_window.h"
#include "window/pll_gui.h"

namespace loop_window {

namespace {

const std::string input_prefix = "parts_";

int design_type(const parts_panel& panel, const pll_handles& handles) {
    const auto& last = panel.last_apply();
    if (last && last->design)
        return last->design->type;
    return static_cast<int>(handles.pll_type);
}

void refresh(runtime& rt, const parts_panel& panel, const pll_handles& handles) {
    if (handle fig = find_parts_window(rt))
        show_parts_panel(rt, fig, panel, handles.parts, design_type(panel, handles));
}

void open_budget(pll_gui_program& program, handle h) {
    runtime& rt = program.rt();
    const handle design = design_figure_of_parts(rt, h);
    if (design == 0 || !rt.is_valid(design))
        return;
    open_budget_window(rt);
    refresh_budget_window(rt, program.parts(), rt.guidata<pll_handles>(design).template_data);
}

void open_parts_window(pll_gui_program& program, handle design_figure, pll_handles handles) {
    runtime& rt = program.rt();
    handle fig = find_parts_window(rt);
    if (fig == 0)
        fig = build_parts_window(rt, design_figure);
    rt.set_visible(fig, "on");
    program.parts().recompute(handles.parts);
    refresh(rt, program.parts(), handles);
}

void parts_input(pll_gui_program& program, handle h) {
    runtime& rt = program.rt();
    const handle design = design_figure_of_parts(rt, h);
    if (design == 0 || !rt.is_valid(design))
        return;
    pll_handles handles = rt.guidata<pll_handles>(design);
    const std::string name = rt.get(h).tag.substr(input_prefix.size());
    parts_panel& panel = program.parts();
    if (panel.set_input(handles.parts, name, rt.get(h).string)) {
        store(rt, design, handles);
        // The band and the lock tolerance change every case's read-outs:
        // Apply runs again (and refreshes this window). The rest only
        // changes the parts of the design Apply left.
        if (parts_panel::changes_sweep_readouts(name) && panel.last_apply()) {
            program.call("apply_Callback", handles.control("apply"), handles);
            return;
        }
        panel.recompute(handles.parts);
    }
    refresh(rt, panel, handles);
}

} // namespace

void define_parts_callbacks(pll_gui_program& program) {
    program.define("parts_Callback", [&program](runtime& rt, handle h, pll_handles handles) {
        open_parts_window(program, rt.figure_of(h), std::move(handles));
    });
    program.define_plain("parts_input_Callback",
                         [&program](runtime&, handle h) { parts_input(program, h); });
    program.define_plain("noise_budget_Callback",
                         [&program](runtime&, handle h) { open_budget(program, h); });
    program.define_plain("copy_parts_Callback", [&program](runtime& rt, handle) {
        const std::string text = program.parts().clipboard_text();
        if (!text.empty())
            rt.services().copy_text(text);
    });
    define_lock_callbacks(program);
}

} // namespace loop_window
