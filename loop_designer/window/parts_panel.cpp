/*
 * Models the Parts window: it turns the last applied design and the typed settings into part
 * values and leakage spurs, then into the texts to display. applied stores the read-outs and calls
 * recompute, which either replaces result_ and spurs_ and clears refusal_, or sets refusal_ and
 * leaves the older result in place. The const text methods work from that stored state, so they
 * return no rows or an empty string until it exists. sweep_texts depends on applied_ alone and
 * therefore still has content when the parts were refused.
 */
#include "window/parts_panel.h"

#include "window/parts_input_table.h"

#include <cstdio>

namespace loop_window {

namespace {

const char* const arrow = " \u2192 ";

// format must take exactly one double. snprintf cuts longer output to the 39 characters that fit
// beside the terminator.
std::string number(double v, const char* format = "%.4g") {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

std::string degrees(const std::optional<double>& v) {
    return v ? number(*v, "%.1f") + "\u00b0" : std::string(parts::no_crossover_text);
}

std::string crossover(const std::optional<double>& v) {
    return v ? engineering(*v, "Hz") : std::string(parts::no_crossover_text);
}

// "min … max" of a read-out over the sweep, with the cases that had none.
template <class F> std::string range_text(const parts::value_range& r, F one) {
    std::string out = r.min ? one(*r.min) + " \u2026 " + one(*r.max) : std::string("-");
    if (r.missing > 0)
        out +=
            " (" + std::to_string(r.missing) + " of " + std::to_string(r.cases) + " cases without)";
    return out;
}

std::string in_hz(double v) {
    return engineering(v, "Hz");
}
std::string in_s(double v) {
    return engineering(v, "s");
}
std::string in_degrees(double v) {
    return number(v, "%.1f") + "\u00b0";
}
std::string in_fs(double v) {
    return number(v, "%.4g") + " fs";
}

} // namespace

// The read-outs are stored first because recompute reads them from applied_. They stay stored even
// if the parts are then refused.
void parts_panel::applied(const apply_readouts& r, const parts_settings& settings) {
    applied_ = r;
    recompute(settings);
}

// The copy taken beforehand shows whether the stored text really changed: the same text with extra
// blanks is trimmed and gives false. An accepted text neither clears refusal_ nor updates the
// parts; recompute does both.
bool parts_panel::set_input(parts_settings& settings, const std::string& name,
                            const std::string& text) {
    const parts_settings before = settings;
    if (std::optional<std::string> why = set_parts_setting(settings, name, text)) {
        refusal_ = *why;
        return false;
    }
    return !(settings == before);
}

bool parts_panel::changes_sweep_readouts(const std::string& name) {
    const parts_input* input = find_parts_input(name);
    // use is a set of bit flags, so an input can carry reapplies among others. An unknown name
    // gives false.
    return input && (input->use & reapplies);
}

// Each early return sets only refusal_, so an earlier result_ stays and greyed() becomes true. The
// checks run in order: a design must exist before its type can be read, and the type decides which
// inputs are needed.
void parts_panel::recompute(const parts_settings& settings) {
    if (!applied_ || !applied_->design) {
        refusal_ = "No design yet: press Apply in the design window.";
        return;
    }
    const int type = applied_->design->type;
    if (!parts_requested(settings, type)) {
        refusal_ = type == 1 ? "Give Kd and Kv for the parts." : "Give Icp and Kv for the parts.";
        return;
    }
    const parts::parts_inputs inputs = to_parts_inputs(settings, applied_->divider_ratio);
    parts::checked<parts::parts_result> r = parts::compute_parts(*applied_->design, inputs);
    if (!r) {
        refusal_ = r.error;
        return;
    }
    result_ = std::move(*r.value);
    // This must follow the assignment above, since the spurs are worked out from the new parts in
    // result_. A failure here does not refuse the parts: it stays inside spurs_ and spur_texts
    // shows its error.
    spurs_ = parts::spurs_from_leakage(*applied_->design, inputs, *result_, applied_->ref_freq);
    refusal_.clear();
}

std::vector<parts_row> parts_panel::rows() const {
    return result_ ? parts_rows(result_->parts) : std::vector<parts_row>{};
}

std::vector<labelled_text> parts_panel::loop_texts() const {
    if (!result_ || !applied_ || !applied_->design)
        return {};
    const loop_engine::open_loop_values& d = applied_->design->values;
    const loop_engine::open_loop_values& r = result_->loop_from_rounded;
    std::vector<labelled_text> out;
    // An empty unit selects a plain number, as for K and Qp; otherwise both sides get their own SI
    // prefix, such as "950 kHz → 1.02 MHz". A row is dropped only when both values are zero.
    auto add = [&](const char* label, double a, double b, const std::string& unit) {
        if (a == 0 && b == 0)
            return; // not a parameter of this order and type
        out.push_back({label, (unit.empty() ? number(a) : engineering(a, unit)) + arrow +
                                  (unit.empty() ? number(b) : engineering(b, unit))});
    };
    add("K", d.K, r.K, "");
    add("fp", d.fp, r.fp, "Hz");
    add("fz", d.fz, r.fz, "Hz");
    add("Qp", d.Qp, r.Qp, "");
    return out;
}

std::vector<labelled_text> parts_panel::rounding_texts() const {
    if (!result_)
        return {};
    const parts::parts_result& r = *result_;
    // fo_shift is a fraction, so 0.0123 is shown as "+1.23 %"; the format keeps the sign in both
    // directions.
    std::string shift = r.fo_shift ? number(*r.fo_shift * 100, "%+.3g") + " %" : "-";
    return {{"fc", crossover(r.design_margins.fc) + arrow + crossover(r.rounded_margins.fc)},
            {"Phase margin", degrees(r.design_margins.pm) + arrow + degrees(r.rounded_margins.pm)},
            {"f3dB", engineering(r.f3db, "Hz") + arrow + engineering(r.f3db_rounded, "Hz")},
            {"fo shift", shift}};
}

std::vector<labelled_text> parts_panel::sensitivity_texts() const {
    if (!result_)
        return {};
    std::vector<labelled_text> out;
    // Each half falls back to "-" by itself, so a part can show one sensitivity without the other.
    // An fc value of 0.5 reads "+0.500" and a PM value of -3.2 reads "-3.20°".
    for (const parts::sensitivity& s : result_->sensitivities)
        out.push_back({s.part, "fc " + (s.fc ? number(*s.fc, "%+.3f") : std::string("-")) +
                                   ", PM " +
                                   (s.pm ? number(*s.pm, "%+.2f") + "\u00b0" : std::string("-"))});
    return out;
}

std::vector<labelled_text> parts_panel::sweep_texts() const {
    if (!applied_)
        return {};
    const parts::readout_ranges& r = applied_->ranges;
    // An error about the band wins over the other two texts. Zero cases means no jitter was
    // collected, which is told apart from cases that ran but gave no value; range_text reports the
    // latter.
    std::string jitter = !applied_->band_error.empty() ? applied_->band_error
                         : r.jitter_band_fs.cases == 0 ? std::string("noise plot only")
                                                       : range_text(r.jitter_band_fs, in_fs);
    return {{"fc", range_text(r.fc, in_hz)},
            {"Phase margin", range_text(r.phase_margin, in_degrees)},
            {"Lock time", range_text(r.lock_time_s, in_s)},
            {"Band jitter", jitter}};
}

std::vector<labelled_text> parts_panel::spur_texts() const {
    if (!spurs_)
        return {};
    // spurs_ has two layers: the outer optional says whether spurs were worked out, the inner
    // checked value whether that succeeded. The error therefore comes from spurs_-> and the values
    // from **spurs_.
    if (!*spurs_)
        return {{"Spurs", spurs_->error}};
    const parts::leakage_spurs& s = **spurs_;
    // Without spurs the ripple row is left out as well.
    if (s.spurs.empty())
        return {};
    std::vector<labelled_text> out;
    for (const parts::spur& one : s.spurs)
        out.push_back({engineering(one.f, "Hz"), number(one.dbc, "%.1f") + " dBc"});
    out.push_back({"Vtune ripple", engineering(s.ripple_v, "V") + " peak"});
    return out;
}

std::string parts_panel::clipboard_text() const {
    return result_ ? parts_list_text(result_->parts) : std::string();
}

std::string parts_panel::csv_text() const {
    return result_ ? parts_csv(result_->parts) : std::string();
}

} // namespace loop_window
