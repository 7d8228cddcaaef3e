/*
 * Runs one design through the batch runner and keeps what Python asks for afterwards. run_recipe
 * passes two hooks: the first works the recipe's clicks, and the second hands the Apply outcome to
 * keep(), which stores closed loops, the noise setup and the tolerance model. Once the run
 * returns, its status, text, JSON report and last dialog go into the same design_run. Both hooks
 * hold references to run_recipe's locals, so they must not outlive that call.
 */
#include "design_run.h"

#include <algorithm>
#include <sstream>

#include "engine/parts/message_sink.h"
#include "engine/parts/parts.h"
#include "files/batch_run.h"
#include "window/apply_inputs.h"
#include "window/parts_settings.h"

namespace vortan_loop {

namespace parts = loop_engine::parts;
using loop_runtime::handle;
using loop_runtime::runtime;

namespace {

// The size test comes first so that the unsigned subtraction cannot wrap; a tail longer than s is
// simply no match.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Sets a radio or toggle as a click leaves it and runs its callback when
// that changed it (a radio always runs it, as a click on it does).
void click(runtime& rt, handle fig, const std::string& tag, bool on) {
    const handle h = rt.guidata<loop_window::pll_handles>(fig).control(tag);
    const loop_runtime::graphics_object& o = rt.get(h);
    const double wanted = on ? o.max : o.min;
    // The exact comparison of doubles is sound because wanted is itself the control's min or max,
    // not a computed value.
    if (!ends_with(tag, "_radio") && o.value == wanted)
        return;
    rt.set_value(h, wanted);
    // The value is set before the callback runs, so the callback sees the control in its new
    // state.
    rt.dispatch(rt.get(h).callback, h);
}

// The rounded parts as a realisation, in the engine's fixed order.
parts::realisation rounded_parts(const parts::parts_result& r, int type) {
    parts::realisation out;
    out.type = type;
    out.order = r.order;
    // The result identifies parts by name and the realisation by id, so each name is searched
    // among the ids; a name that matches none is left out.
    for (const parts::part_value& p : r.parts)
        for (std::size_t i = 0; i < parts::part_count; ++i)
            if (parts::part_name(static_cast<parts::part_id>(i)) == p.name)
                out.parts.set(static_cast<parts::part_id>(i), p.rounded);
    return out;
}

// What the curves and the tolerance runs keep of an Apply run.
void keep(design_run& out, runtime& rt, handle fig, const loop_window::apply_outcome& o) {
    const loop_window::apply_readouts& r = o.readouts;
    if (!r.design)
        return;
    out.order = r.design->n;
    out.type = r.design->type;
    out.fo = r.design->fo;
    parts::message_sink sink;
    // A case whose loop cannot be closed is skipped, so an index into out.cases counts the closed
    // loops and may differ from the index into r.cases.
    for (const auto& c : r.cases)
        if (auto loop = loop_engine::open_to_closed(c.values, out.order, out.type, c.para_zeros,
                                                    c.para_poles, sink))
            out.cases.push_back(std::move(*loop));

    const loop_window::pll_handles handles = rt.guidata<loop_window::pll_handles>(fig);
    const auto in = loop_window::read_apply_inputs(rt, handles);
    if (in) {
        out.noise = loop_engine::prepare_noise(in->noise, sink);
        if (!out.noise)
            out.noise_error = sink.first_message;
    }

    // r.parts has two levels: an empty optional means there is no parts result at all, while a
    // result that tests false carries its own error text. Only past both checks may it be
    // dereferenced twice.
    if (!r.parts) {
        out.tolerance_error = "the parts need kv and icp (kd for type 1)";
        return;
    }
    if (!*r.parts) {
        out.tolerance_error = r.parts->error;
        return;
    }
    const parts::parts_inputs inputs = loop_window::to_parts_inputs(handles.parts, r.divider_ratio);
    tolerance_model m;
    m.rounded = rounded_parts(**r.parts, out.type);
    const parts::loop_gains gains{inputs.icp, inputs.kd, inputs.kv, inputs.N};
    m.context = parts::evaluation_context(*r.design, inputs.topo, gains);
    m.lock_tol = inputs.lock_tol;
    // A noise design reads out the band jitter as its nominal case does.
    if (in && in->pll_plot_type == "noise" && r.band_error.empty())
        if (auto band = parts::band_noise_setup(inputs, in->noise))
            m.band = std::move(*band.value);
    // Stored last, so a tolerance model is present only when both parts checks passed, and
    // tolerance_error is then still empty.
    out.tolerance = std::move(m);
}

} // namespace

bool clickable(const std::string& tag) {
    const auto& tags = loop_window::pll_handles::tag_names();
    return (ends_with(tag, "_radio") || ends_with(tag, "_toggle")) &&
           std::find(tags.begin(), tags.end(), tag) != tags.end();
}

design_run run_recipe(const design_recipe& recipe) {
    design_run out;
    loop_files::batch_options o;
    o.design = recipe.design;
    o.plot = recipe.plot;
    o.sets = recipe.sets;
    loop_files::batch_hooks hooks;
    hooks.before_sets = [&](runtime& rt, handle fig) {
        for (const auto& [tag, on] : recipe.clicks)
            click(rt, fig, tag, on);
    };
    hooks.after_run = [&](runtime& rt, handle fig, const loop_window::apply_outcome& o) {
        keep(out, rt, fig, o);
    };
    std::ostringstream said;
    loop_files::batch_outcome r = loop_files::run_design(o, said, hooks);
    out.status = r.status;
    out.said = said.str();
    if (!r.report.is_null()) {
        out.report =
            r.report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        // The text is dumped before this lookup because [] on a mutable JSON object adds a null
        // for an absent key. A null counts as empty, so the error fields then stay blank.
        const auto& dialogs = r.report["dialogs"];
        if (!dialogs.empty()) {
            out.error_title = dialogs.back()["title"].get<std::string>();
            out.error_message = dialogs.back()["message"].get<std::string>();
        }
    }
    return out;
}

} // namespace vortan_loop
