#include "window/optimum_callbacks.h"

#include <cstdio>
#include <memory>

#include "window/optimum_plot.h"
#include "window/parts_window.h"
#include "window/pll_gui.h"

namespace loop_window {

namespace lr = loop_runtime;

namespace {

// The optimum window's own record: the design window it types into and the
// search it shows.
struct optimum_window_record {
    lr::handle design_figure = 0;
    optimum_outcome outcome;
};

// Enough digits for the refinement's relative step of 1e-4.
std::string typed_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

void show_outcome(lr::runtime& rt, lr::handle design, const optimum_outcome& outcome) {
    const lr::handle fig = open_optimum_window(rt);
    rt.store_guidata(fig, optimum_window_record{design, outcome});
    draw_optimum(rt, fig, outcome);
}

// Optimise pressed in the Parts window: the design window's inputs are read
// and checked here, on the window's thread; the search runs on copies of
// them, so the user may go on typing meanwhile.
void optimise(pll_gui_program& program, lr::handle button) {
    lr::runtime& rt = program.rt();
    const lr::handle design = design_figure_of_parts(rt, button);
    if (design == 0 || !rt.is_valid(design))
        return;
    const pll_handles handles = rt.guidata<pll_handles>(design);
    std::optional<apply_inputs> in = read_apply_inputs(rt, handles);
    if (!in)
        return; // its dialog said why
    // One search at a time: the button is off until this one has ended.
    rt.set_enable(button, "off");
    auto outcome = std::make_shared<optimum_outcome>();
    lr::background_job job;
    job.title = "Optimise";
    job.steps = "designs";
    job.work = [in = std::move(*in), settings = handles.parts, outcome](lr::job_progress& p) {
        *outcome = run_optimum(in, settings, std::nullopt, optimum_threads(),
                               [&p](std::size_t done, std::size_t expected) {
                                   p.report(done, expected);
                                   return !p.cancelled();
                               });
    };
    job.done = [&rt, button, design, outcome](const lr::job_end& end) {
        if (rt.is_valid(button))
            rt.set_enable(button, "on");
        if (!end.error.empty())
            rt.errordlg(end.error, "Optimise");
        else if (!outcome->error.empty())
            rt.errordlg(outcome->error, "Optimise");
        else if (!end.cancelled && !outcome->search.cancelled && rt.is_valid(design))
            show_outcome(rt, design, *outcome);
    };
    rt.services().run_in_background(std::move(job));
}

// "Use this fo": the optimum typed into the design window as the user
// would type it, then Apply.
void use_optimum(pll_gui_program& program, lr::handle h) {
    lr::runtime& rt = program.rt();
    const auto* record = std::any_cast<optimum_window_record>(&rt.guidata_any(rt.figure_of(h)));
    if (!record || !record->outcome.search.best || !rt.is_valid(record->design_figure))
        return;
    const loop_engine::parts::search_point best = *record->outcome.search.best;
    const bool fz_searched = record->outcome.fz_searched;
    const pll_handles handles = rt.guidata<pll_handles>(record->design_figure);
    rt.set_string(handles.fo_value, typed_number(best.fo));
    if (fz_searched)
        rt.set_string(handles.fz_over_fo_value, typed_number(best.fz_fo));
    program.call("apply_Callback", handles.control("apply"), handles);
}

} // namespace

void define_optimum_callbacks(pll_gui_program& program) {
    program.define_plain("optimise_Callback",
                         [&program](lr::runtime&, lr::handle h) { optimise(program, h); });
    program.define_plain(std::string(use_optimum_tag) + "_Callback",
                         [&program](lr::runtime&, lr::handle h) { use_optimum(program, h); });
}

} // namespace loop_window
