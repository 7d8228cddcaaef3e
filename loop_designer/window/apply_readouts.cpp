/*
 * Gathers the read-outs of one Apply run into an apply_readouts owned by the caller, which must
 * outlive the collector. The constructor settles N, the reference frequency and the noise band;
 * nominal_design then adds the design and its parts. It has to run before add_case, because it
 * starts the budget that the sweep's cases feed.
 */
#include "window/apply_readouts.h"

#include <cmath>

namespace loop_window {

namespace {

// N of the design: the first values of the output and reference frequency
// entries; NaN when either is missing, which the parts refuse.
double divider_ratio(const loop_engine::noise_inputs& noise) {
    if (!noise.out_freq_val.is_defined() || !noise.ref_freq_val.is_defined())
        return parts::not_given;
    return noise.out_freq_val.first() / noise.ref_freq_val.first();
}

} // namespace

readout_collector::readout_collector(apply_readouts& out, const apply_inputs& in,
                                     const parts_settings& settings)
    : inputs_(to_parts_inputs(settings, divider_ratio(in.noise))),
      parts_asked_(parts_requested(settings, in.pll_type)),
      other_types_input_(other_types_input(settings, in.pll_type)), n_(in.pll_order),
      type_(in.pll_type), fo_(in.fo), out_(out), budget_(out.budget, in.noise) {
    out_.divider_ratio = inputs_.N;
    if (in.noise.ref_freq_val.is_defined())
        out_.ref_freq = in.noise.ref_freq_val.first();
    if (in.pll_plot_type != "noise")
        return;
    auto band = parts::band_noise_setup(inputs_, in.noise);
    // A refused band does not stop the run: the reason is kept, band_ stays empty and the cases
    // are read with a null band.
    if (band)
        band_ = std::move(*band.value);
    else
        out_.band_error = band.error;
}

void readout_collector::nominal_design(const apply_inputs& in,
                                       const loop_engine::open_loop_values& nominal) {
    // Set first because the parts are computed from it. The Apply callback also takes a missing
    // design to mean that the synthesis was not reached.
    out_.design = parts::parts_design{nominal, n_, type_, fo_, in.parasitics};
    if (parts_asked_)
        out_.parts = parts::compute_parts(*out_.design, inputs_);
    else if (other_types_input_)
        out_.parts = parts::checked<parts::parts_result>::refused(*other_types_input_);
    // The outer test asks whether there is a parts result at all, the inner one whether it
    // succeeded. A NaN leakage counts as not given.
    if (out_.parts && *out_.parts && !std::isnan(inputs_.i_leak))
        out_.spurs = parts::spurs_from_leakage(*out_.design, inputs_, **out_.parts, out_.ref_freq);
    if (in.pll_plot_type == "noise" && out_.parts && *out_.parts)
        budget_.start(**out_.parts, inputs_, in.noise, band_ ? &*band_ : nullptr);
}

void readout_collector::add_case(const loop_engine::sweep_case& c,
                                 const loop_engine::realised_case& r) {
    parts::case_readouts one =
        parts::read_case(c.values, n_, type_, r.para.para_zeros, r.para.para_poles, r.loop, fo_,
                         inputs_.lock_tol, band_ ? &*band_ : nullptr);
    out_.ranges.add(one);
    budget_.add_case(r.loop);
    out_.cases.push_back({c.values, r.para.para_zeros, r.para.para_poles});
    // The move comes last, since it empties the read-outs that the ranges have just taken in.
    if (!out_.nominal)
        out_.nominal = std::move(one);
}

} // namespace loop_window
