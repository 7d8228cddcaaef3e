/*
 * Builds the function that the optimum search calls at each trial bandwidth, by nesting closures:
 * an outer one synthesises the loop and, if asked, the filter, then hands the case to an inner one
 * that yields a jitter or a refusal. Any failure along the way becomes a reason on the returned
 * point, so the search can go on past it. The closures own copies of their settings and share one
 * read-only noise setup, while everything that changes lives inside the call, which lets several
 * threads evaluate points together.
 */
#include "engine/parts/nominal_jitter.h"

#include "engine/parts/filter_circuit.h"
#include "engine/parts/format.h"
#include "engine/parts/message_sink.h"
#include "engine/parts/readouts.h"

#include <cmath>

namespace loop_engine::parts {

namespace {

// Keeps the first dialog or console line: a synthesis that reports anything
// did not give the design asked for.
struct first_report : dialog_sink {
    std::string message;
    void error_dialog(const std::string& m, const std::string&) override { keep(m); }
    void console_line(const std::string& line) override { keep(line); }
    // An empty message means success to the evaluator, so a report with no text is given some;
    // otherwise that failure would pass unnoticed.
    void keep(const std::string& m) {
        if (message.empty())
            message = m.empty() ? "the synthesis failed" : m;
    }
};

} // namespace

jitter_of_case band_jitter_of(std::shared_ptr<const noise_setup> band) {
    return [band = std::move(band)](const nominal_case& c) -> checked<double> {
        return band_jitter(*band, c.loop);
    };
}

jitter_of_case budget_jitter_of(std::shared_ptr<const noise_setup> band, parts_inputs inputs,
                                budget_inputs extra) {
    return [band = std::move(band), inputs = std::move(inputs),
            extra = std::move(extra)](const nominal_case& c) -> checked<double> {
        if (!c.built)
            return checked<double>::refused("the noise budget needs the parts");
        // The budget's setup is formed anew at each point because the filter's resistors differ
        // there. prepare_budget takes the plot by value, so the shared band is copied and stays
        // unchanged.
        auto setup = prepare_budget(*band, filter_circuit(*c.built, inputs.topo), inputs.kv,
                                    inputs.N, extra);
        if (!setup)
            return checked<double>::refused(setup.error);
        return budget_case(*setup, c.loop).jitter_fs;
    };
}

point_evaluator nominal_evaluator(const design_setting& d, std::optional<parts_inputs> parts,
                                  jitter_of_case jitter) {
    // The sink is local to each call, so one point's failure can't leak into the next or into
    // another thread.
    return [d, parts = std::move(parts), jitter = std::move(jitter)](double fo, double fz_fo) {
        search_point p;
        p.fo = fo;
        p.fz_fo = d.type == 2 ? fz_fo : 0.0;
        first_report sink;
        const parasitic_functions para =
            form_parasitic_functions(fo, d.parasitics, first_parasitic_values, sink);
        const auto values = calc_open_loop_values(fo, fz_fo, d.n, d.type, d.shape, para.para_zeros,
                                                  para.para_poles, d.pripple, d.sripple, sink);
        // The loop is closed only if the synthesis gave values and stayed silent, because a report
        // counts as a failure even when values came back.
        std::optional<closed_loop> loop;
        if (values && sink.message.empty())
            loop = open_to_closed(*values, d.n, d.type, para.para_zeros, para.para_poles, sink);
        if (!loop || !sink.message.empty()) {
            p.reason = sink.message.empty() ? "no loop can be formed" : sink.message;
            return p;
        }
        // The case holds a reference to loop and, later, a pointer into built. Both are locals
        // declared outside the inner blocks so that they outlive the jitter call.
        nominal_case c{parts_design{*values, d.n, d.type, fo, d.parasitics}, *loop, nullptr};
        // Only the filter: the search reads none of the parts' own loop
        // read-outs (margins of the rounded parts, sensitivities, lock time),
        // which would cost more than the rest of the point.
        std::optional<checked<built_filter>> built;
        if (parts) {
            built.emplace(build_filter(c.design, *parts));
            if (!*built) {
                p.reason = "no parts: " + built->error;
                return p;
            }
            c.built = &(*built)->rounded;
        }
        // The margin is set before the jitter is tried, so a point whose jitter is refused still
        // carries it.
        p.pm = realised_margins(*values, d.n, d.type, para.para_zeros, para.para_poles, fo).pm;
        const checked<double> j = jitter(c);
        // A NaN must not be stored: had it become the search's best, every later "less than" test
        // against it would be false and it would stay the best.
        if (!j)
            p.reason = j.error;
        else if (!std::isfinite(*j))
            p.reason = "the jitter is not finite";
        else
            p.jitter_fs = *j;
        return p;
    };
}

search_plan search_plan_for(const parts_inputs& in, double fo, double fz_over_fo, int type) {
    search_plan p;
    // NaN marks a limit that was not given, and each end falls back by itself to a decade from fo:
    // 100 kHz gives 10 kHz and 1 MHz. The ratio is searched for type 2 only, whatever the inputs
    // ask.
    p.fo_from = std::isnan(in.opt_from) ? fo / 10.0 : in.opt_from;
    p.fo_to = std::isnan(in.opt_to) ? 10.0 * fo : in.opt_to;
    p.fo_points = in.opt_points;
    p.fz_fo = type == 2 ? fz_over_fo : 0.0;
    p.search_fz = type == 2 && in.opt_fz;
    return p;
}

checked<point_evaluator> design_jitter_evaluator(const design_setting& design,
                                                 const noise_inputs& noise,
                                                 const parts_inputs& inputs, bool with_parts) {
    // Only the copy's fo is replaced, which ties the band to the design even if the noise inputs
    // hold another fo.
    noise_inputs at_typed = noise;
    at_typed.fo = design.fo;
    auto band = band_noise_setup(inputs, at_typed);
    if (!band)
        return checked<point_evaluator>::refused(band.error);
    auto shared = std::make_shared<const noise_setup>(std::move(*band.value));
    if (with_parts)
        return nominal_evaluator(design, inputs,
                                 budget_jitter_of(std::move(shared), inputs, inputs.budget));
    return nominal_evaluator(design, std::nullopt, band_jitter_of(std::move(shared)));
}

} // namespace loop_engine::parts
