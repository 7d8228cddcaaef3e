/*
 * Turns a loop design and the user's inputs into filter parts, then reads back what those parts do
 * to the loop. build_filter is the gate: it checks gains, free choices and parasitics, realises
 * the circuit, checks the part values and only then rounds them; the first refusal ends the work
 * with its reason. compute_parts starts from that result and sets the design's loop beside the
 * loop of the rounded parts, under one set of gains. The remaining functions map topology names
 * and choose the jitter band.
 */
#include "engine/parts/parts.h"

#include "engine/parts/format.h"
#include "engine/parts/message_sink.h"
#include "engine/parts/readouts.h"
#include "engine/parts/sensitivities.h"
#include "engine/parts/spurs.h"

#include <algorithm>
#include <cmath>

namespace loop_engine::parts {

namespace {

// Part values beyond these are no loop filter anyone builds; they come from
// degenerate designs (an elliptic prototype with its passband ripple at or
// above its stopband ripple gives Qp near 1e23) and would only mislead as
// numbers.
constexpr double smallest_capacitor = 1e-18; // F
constexpr double largest_capacitor = 1.0;
constexpr double smallest_resistor = 1e-3; // Ohm
constexpr double largest_resistor = 1e12;

// NaN fails both tests, but infinity passes v > 0, hence the isfinite.
bool positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Returns the first reason found, or nullopt. Only values the order and type use are tested: fp
// from order 2, fz for type 2, Qp for order 3, so an unused 0 is no reason to refuse.
std::optional<std::string> check_gains(const parts_design& d, const parts_inputs& in) {
    const double detector = d.type == 2 ? in.icp : in.kd;
    if (!positive(detector) || !positive(in.kv))
        return d.type == 2 ? "Icp and Kv must be > 0" : "Kd and Kv must be > 0";
    // NaN means not given. The test must precede positive(), which rejects NaN too and would
    // report a missing N as a bad ratio.
    if (std::isnan(in.N))
        return "Give Reference freq. and Output freq. for N";
    if (!positive(in.N))
        return formatted("N = Output freq./Reference freq. must be > 0 (N = %.4g)", in.N);
    const open_loop_values& v = d.values;
    if (!positive(v.K))
        return formatted("the design's K = %.4g cannot be realised", v.K);
    if (d.n >= 2 && !positive(v.fp))
        return formatted("the design's fp = %.4g cannot be realised", v.fp);
    if (d.type == 2 && !positive(v.fz))
        return formatted("the design's fz = %.4g cannot be realised", v.fz);
    if (d.n == 3 && !positive(v.Qp))
        return formatted("the design's Qp = %.4g cannot be realised", v.Qp);
    if (!positive(d.fo))
        return "fo must be > 0";
    if (d.type == 2)
        return leakage_refusal(in.i_leak);
    return std::nullopt;
}

// The names this realisation takes as its free choice.
std::vector<std::string> free_names(const parts_design& d, topology topo) {
    // Type 1 is decided before topo is looked at, because it ignores the topology.
    if (d.type == 1)
        return {"R", "RG"};
    // Both cases end in passive_ladder, which leaves one of these three quantities open.
    if (topo == topology::ladder || (d.n == 3 && topo == topology::passive))
        return {"T3", "C1", "C3"};
    if (d.n == 3)
        return {"R"};
    return {};
}

// Sorts the named choices into their slots and refuses names this filter does not take. That at
// most one of T3, C1 and C3 is given is checked later, in passive_ladder.
checked<free_choice> parse_free(const parts_design& d, const parts_inputs& in) {
    const auto allowed = free_names(d, in.topo);
    free_choice out;
    for (const auto& [name, value] : in.free) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            std::string choices;
            for (const auto& a : allowed)
                choices += (choices.empty() ? "" : ", ") + a;
            return checked<free_choice>::refused(
                "free choice " + name + " does not apply to this filter" +
                (choices.empty() ? " (it has none)" : " (choose from " + choices + ")"));
        }
        if (!positive(value))
            return checked<free_choice>::refused(
                formatted("free choice %s must be > 0 (%.4g)", name.c_str(), value));
        // The last branch needs no test: names outside the allowed list were refused above, so
        // only RG is left.
        std::optional<double>* slot = name == "T3"   ? &out.T3
                                      : name == "C1" ? &out.C1
                                      : name == "C3" ? &out.C3
                                      : name == "R"  ? &out.R
                                                     : &out.RG;
        *slot = value;
    }
    return out;
}

// Names the first present part that is not positive and finite or lies outside the limits above.
// The limits themselves pass: 1 F is accepted, 2 F is out of range.
std::optional<std::string> check_parts(const part_set& p) {
    for (std::size_t i = 0; i < part_count; ++i) {
        if (!p.present[i])
            continue;
        const auto id = static_cast<part_id>(i);
        const char* unit = is_capacitor(id) ? "F" : "Ohm";
        const double v = p.value[i];
        if (!positive(v))
            return formatted("%s = %.4g %s cannot be built", std::string(part_name(id)).c_str(), v,
                             unit);
        const bool cap = is_capacitor(id);
        if (v < (cap ? smallest_capacitor : smallest_resistor) ||
            v > (cap ? largest_capacitor : largest_resistor))
            return formatted("%s = %.4g %s is out of range", std::string(part_name(id)).c_str(), v,
                             unit);
    }
    return std::nullopt;
}

} // namespace

std::span<const named_value<topology>> topology_names() {
    static constexpr named_value<topology> names[] = {
        {topology::active, "active"}, {topology::passive, "passive"}, {topology::ladder, "ladder"}};
    return names;
}

std::optional<topology> topology_from_name(std::string_view name) {
    return value_named(topology_names(), name);
}

std::string_view topology_name(topology t) {
    return name_of(topology_names(), t);
}

// The surroundings in which a filter's parts are evaluated: gains, parasitic polynomials and fo.
// Leaving pole 1 in for the ladder would count it twice, once in R3-C3 and once in the polynomial.
parts_context evaluation_context(const parts_design& d, topology topo, const loop_gains& gains) {
    message_sink sink;
    parasitic_lists lists = d.parasitics;
    // The ladder's R3-C3 section is parasitic pole 1: its parts are
    // evaluated with the other parasitics only.
    if (topo == topology::ladder && d.type == 2)
        lists.pole1 = entry_value::undefined();
    const auto para = form_parasitic_functions(d.fo, lists, first_parasitic_values, sink);
    return {gains, para.para_zeros, para.para_poles, d.fo};
}

checked<built_filter> build_filter(const parts_design& d, const parts_inputs& in) {
    using refused = checked<built_filter>;
    // Comes first because the later steps pick their formulas and free names by n and type.
    if (d.n < 1 || d.n > 3 || d.type < 1 || d.type > 2)
        return refused::refused("order must be 1 to 3 and type 1 or 2");
    if (auto why = check_gains(d, in))
        return refused::refused(*why);
    const bool ladder = in.topo == topology::ladder && d.type == 2;
    if (ladder && (d.n != 2 || d.parasitics.pole1.is_undefined() || d.parasitics.q1.is_defined()))
        return refused::refused(
            "the ladder needs an order-2 design with parasitic pole 1 a real pole");
    const auto free = parse_free(d, in);
    if (!free)
        return refused::refused(free.error);

    // Formed here only to learn whether the parasitics are complete; the polynomials are not used
    // further in this function.
    message_sink sink;
    const auto para = form_parasitic_functions(d.fo, d.parasitics, first_parasitic_values, sink);
    if (!para.complete)
        return refused::refused(sink.first_message);

    const loop_gains gains{in.icp, in.kd, in.kv, in.N};
    // The charge-pump code reads f3 only for the ladder, so 0 serves the other circuits.
    const double f3 = ladder ? d.parasitics.pole1.first() : 0.0;
    const auto r = realise(d.values, d.n, d.type, in.topo, gains, *free, f3);
    if (!r)
        return refused::refused(r.error);
    if (auto why = check_parts(r->parts))
        return refused::refused(*why);

    // Both copies start from the exact circuit, so type, order and the present flags carry over
    // and the loop below replaces only the values of present parts.
    built_filter out{*r, *r};
    for (std::size_t i = 0; i < part_count; ++i) {
        if (!r->parts.present[i])
            continue;
        const bool cap = is_capacitor(static_cast<part_id>(i));
        out.rounded.parts.value[i] =
            round_to_series(r->parts.value[i], cap ? in.c_series : in.r_series);
    }
    return out;
}

checked<parts_result> compute_parts(const parts_design& d, const parts_inputs& in) {
    const auto filter = build_filter(d, in);
    if (!filter)
        return checked<parts_result>::refused(filter.error);
    const realisation& exact = filter->exact;
    const realisation& rounded = filter->rounded;

    // The parasitics form: build_filter refuses them otherwise.
    message_sink sink;
    // Two sets of parasitics are needed for the ladder: para keeps pole 1 for the design's own
    // order-2 loop, while ctx leaves it out for the order-3 loop of the parts, which already
    // contains it. Exchanging them would drop the pole from one loop and double it in the other.
    const auto para = form_parasitic_functions(d.fo, d.parasitics, first_parasitic_values, sink);
    const loop_gains gains{in.icp, in.kd, in.kv, in.N};
    const parts_context ctx = evaluation_context(d, in.topo, gains);

    parts_result out;
    out.order = exact.order;
    for (std::size_t i = 0; i < part_count; ++i) {
        if (!exact.parts.present[i])
            continue;
        const auto id = static_cast<part_id>(i);
        const bool cap = is_capacitor(id);
        out.parts.push_back({std::string(part_name(id)), exact.parts.value[i],
                             rounded.parts.value[i], cap ? in.c_series : in.r_series, cap});
    }
    out.built = rounded;
    out.loop_from_parts = loop_from_parts(exact, gains);
    out.loop_from_rounded = loop_from_parts(rounded, gains);

    out.design_margins =
        realised_margins(d.values, d.n, d.type, para.para_zeros, para.para_poles, d.fo);
    out.rounded_margins = margins_of_parts(rounded, ctx);
    const auto design_loop =
        open_to_closed(d.values, d.n, d.type, para.para_zeros, para.para_poles, sink);
    // Uses the circuit's order, not d.n: a ladder from an order-2 design closes as order 3 here,
    // with the parasitics of ctx to match.
    const auto rounded_loop = open_to_closed(out.loop_from_rounded, exact.order, exact.type,
                                             ctx.para_zeros, ctx.para_poles, sink);
    out.f3db = f3db(*design_loop, d.fo);
    out.f3db_rounded = f3db(*rounded_loop, d.fo);
    // A relative shift, given only when both loops have a -3 dB frequency: 100 kHz becoming 102
    // kHz gives 0.02, and a negative value means rounding narrowed the loop.
    if (out.f3db && out.f3db_rounded)
        out.fo_shift = *out.f3db_rounded / *out.f3db - 1.0;
    out.lock_time_rounded_s = lock_time(*rounded_loop, d.fo, in.lock_tol);
    out.sensitivities = part_sensitivities(exact, ctx);
    return out;
}

// Settles each end of the band by itself, then leaves the checks on f1 and f2 to the overload in
// readouts.h.
checked<noise_setup> band_noise_setup(const parts_inputs& in, const noise_inputs& noise) {
    double f1 = in.band_f1;
    double f2 = in.band_f2;
    // A lone x limit is not used: both must be defined, else the ends fall back to fo.
    const bool limits = noise.xmin_val.is_defined() && noise.xmax_val.is_defined();
    // With fo = 100 kHz, no x limits and only band_f1 = 1 kHz given, the band runs from 1 kHz to
    // 100*fo = 10 MHz.
    if (std::isnan(f1))
        f1 = limits ? noise.xmin_val.first() : noise.fo / 10.0;
    if (std::isnan(f2))
        f2 = limits ? noise.xmax_val.first() : 100.0 * noise.fo;
    return band_noise_setup(noise, f1, f2);
}

} // namespace loop_engine::parts
