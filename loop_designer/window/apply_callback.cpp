#include "window/apply_callback.h"

#include <cmath>

#include "engine/synthesis.h"
#include "window/apply_inputs.h"
#include "window/budget_plot.h"
#include "window/engine_sink.h"
#include "window/parts_window.h"
#include "window/result_plots.h"

namespace loop_window {

namespace {

// Which noise sources the design names; the finish counts them for every
// plot kind.
loop_engine::noise_sources sources_named(const loop_engine::noise_inputs& n) {
    loop_engine::noise_sources s;
    s.sd = n.sd_val.is_defined();
    s.vco = n.vco_val.is_defined() || n.freq_offset_val.is_defined();
    s.pfd = !std::isnan(n.ch_pump_val.first());
    return s;
}

// Closes the progress report however the sweep ends.
class progress_report {
  public:
    progress_report(runtime_services& s, std::size_t total) : s_(s) { s_.progress_begin(total); }
    ~progress_report() { s_.progress_end(); }
    progress_report(const progress_report&) = delete;
    progress_report& operator=(const progress_report&) = delete;
    bool step(std::size_t done) { return s_.progress_step(done); }

  private:
    runtime_services& s_;
};

// One case drawn by its plot kind; false when a check of the case ended the
// run (its dialog is shown).
bool draw_case(runtime& rt, const apply_inputs& in, const loop_engine::closed_loop& loop,
               std::optional<loop_engine::noise_setup>& noise, apply_outcome& out,
               loop_engine::dialog_sink& sink) {
    const std::string& kind = in.pll_plot_type;
    if (kind == "pole_zero") {
        draw_pole_zero(rt, loop_engine::closed_loop_pole_zero(loop));
    } else if (kind == "transfer") {
        auto curve = loop_engine::transfer_plot_data(loop, in.xmin_val, in.xmax_val, in.fo, sink);
        if (!curve)
            return false;
        draw_transfer(rt, *curve);
    } else if (kind == "step") {
        auto curve = loop_engine::step_plot_data(loop, in.xmin_val, in.xmax_val, in.fo, sink);
        if (!curve)
            return false;
        draw_step(rt, *curve);
    } else if (kind == "noise") {
        // The noise checks and the unshaped sources do not change from case
        // to case: checked and computed once, at the first case.
        if (!noise) {
            noise = loop_engine::prepare_noise(in.noise, sink);
            if (!noise)
                return false;
            out.jitter.emplace();
        }
        loop_engine::noise_spectra spectra = loop_engine::noise_case(*noise, loop);
        draw_noise(rt, *noise, spectra);
        out.jitter->add(spectra.rms_jitter);
    }
    return true;
}

} // namespace

apply_outcome run_apply(runtime& rt, handle h, pll_handles handles) {
    apply_outcome out;
    std::optional<apply_inputs> read = read_apply_inputs(rt, handles);
    if (!read)
        return out;
    const apply_inputs& in = *read;
    out.checks_passed = true;
    services_dialog_sink sink(rt.services());

    // The nominal design: the first value of every parasitic list.
    auto shape = loop_engine::shape_from_name(in.pll_shape);
    if (!shape)
        throw runtime_error("Unknown filter shape '" + in.pll_shape + "'");
    const loop_engine::parasitic_functions para = loop_engine::form_parasitic_functions(
        in.fo, in.parasitics, loop_engine::first_parasitic_values, sink);
    out.nominal = loop_engine::calc_open_loop_values(in.fo, in.fz_over_fo, in.pll_order,
                                                     in.pll_type, *shape, para.para_zeros,
                                                     para.para_poles, in.pripple, in.sripple, sink);
    if (!out.nominal)
        return out; // no loop can be formed from these parasitics
    readout_collector readouts(out.readouts, in, handles.parts);
    readouts.nominal_design(in, *out.nominal);
    const loop_engine::result_texts texts =
        loop_engine::format_result_fields(*out.nominal, in.pll_order, in.pll_type);
    rt.set_string(handles.k_value, texts.k_value);
    rt.set_string(handles.fp_value, texts.fp_value);
    rt.set_string(handles.fz_value, texts.fz_value);
    rt.set_string(handles.qp_value, texts.qp_value);

    const loop_engine::sweep_plan plan(*out.nominal, in.alterations, in.parasitics);
    out.cases_total = plan.size();
    std::optional<loop_engine::noise_setup> noise;
    {
        progress_report progress(rt.services(), plan.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const loop_engine::sweep_case c = plan[i];
            auto realised = loop_engine::realise_case_with_parasitics(
                c, in.fo, in.parasitics, in.pll_order, in.pll_type, sink);
            if (!realised)
                return out;
            prepare_plot_window(rt, h, handles);
            if (!draw_case(rt, in, realised->loop, noise, out, sink))
                return out;
            readouts.add_case(c, *realised);
            after_case(rt, handles.axes1);
            ++out.cases_drawn;
            if (!progress.step(out.cases_drawn)) {
                // Stopped by the user: what is drawn stays, as after a
                // check inside the sweep, and nothing more is said.
                out.cancelled = true;
                return out;
            }
        }
    }

    if (!overlay_mask(rt, handles))
        return out;
    finish_axes(rt, h, handles, sources_named(in.noise));
    if (in.pll_plot_type == "noise" && out.jitter)
        rt.set_string(handles.jitter_value, loop_engine::jitter_text(*out.jitter));
    finish_limits(rt, handles, in);
    out.completed = true;
    return out;
}

void define_apply_callback(pll_gui_program& program) {
    program.define("apply_Callback", [&program](runtime& rt, handle h, pll_handles handles) {
        apply_outcome out = run_apply(rt, h, handles);
        // A run that stopped before the synthesis leaves the Parts window
        // on the last design it had.
        if (!out.readouts.design)
            return;
        program.parts().applied(out.readouts, handles.parts);
        if (handle fig = find_parts_window(rt))
            show_parts_panel(rt, fig, program.parts(), handles.parts, out.readouts.design->type);
        refresh_budget_window(rt, program.parts(), handles.template_data);
    });
}

} // namespace loop_window
