/*
 * Prepares and runs one optimum search from the window's inputs and settings. Each step that can
 * fail puts its reason in error and returns before the search starts. Otherwise the typed design
 * is evaluated first, with the same evaluator the search then uses, so the two jitters can be
 * compared.
 */
#include "window/optimum_run.h"

#include <algorithm>
#include <thread>

namespace loop_window {

namespace parts = loop_engine::parts;

optimum_outcome run_optimum(const apply_inputs& in, const parts_settings& settings,
                            std::optional<bool> search_fz, int threads,
                            const parts::search_progress& progress) {
    optimum_outcome out;
    auto shape = loop_engine::shape_from_name(in.pll_shape);
    if (!shape) {
        out.error = "unknown filter shape " + in.pll_shape;
        return out;
    }
    const bool ratio = in.noise.out_freq_val.is_defined() && in.noise.ref_freq_val.is_defined();
    const double N =
        ratio ? in.noise.out_freq_val.first() / in.noise.ref_freq_val.first() : parts::not_given;
    parts::parts_inputs inputs = to_parts_inputs(settings, N);
    // Without a value the setting from the Parts window stands.
    if (search_fz)
        inputs.opt_fz = *search_fz;
    const parts::design_setting design{in.fo,  in.fz_over_fo, in.pll_order, in.pll_type,
                                       *shape, in.pripple,    in.sripple,   in.parasitics};
    parts::search_plan plan = parts::search_plan_for(inputs, in.fo, in.fz_over_fo, in.pll_type);
    plan.threads = threads;
    out.fz_searched = plan.search_fz;
    if (auto why = parts::plan_refusal(plan)) {
        out.error = *why;
        return out;
    }
    const auto at = parts::design_jitter_evaluator(design, in.noise, inputs,
                                                   parts_requested(settings, in.pll_type));
    if (!at) {
        out.error = at.error;
        return out;
    }
    // Evaluated outside the search, so it is there even when progress stops the search early.
    out.typed = (*at)(in.fo, in.fz_over_fo);
    out.search = parts::find_optimum(*at, plan, progress);
    return out;
}

int optimum_threads() {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 8 cores
    // give 2.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
}

} // namespace loop_window
