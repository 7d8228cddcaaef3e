/*
 * Turns the window's entry fields into one apply_inputs, or into nothing as soon as a check fails.
 * The fields go one after another through a single entry_reader, which hands the parser's error
 * flag on from read to read. While that flag is 0, a missing required entry gets its own dialog;
 * once it is set, those dialogs are held back, but later fields are still read and range checks
 * still apply. The flag itself ends the read only after the last field, and the first values the
 * synthesis takes are filled in after that.
 */
#include "window/apply_inputs.h"

#include <algorithm>
#include <functional>

#include "window/entry_parser.h"
#include "window/pll_gui.h"

namespace loop_window {

namespace {

using loop_engine::entry_value;

// A condition on a whole array holds only when it holds for every element,
// so "fo <= 0" refuses a list only when all of it is at or below 0.
bool all_elements(const entry_value& v, const std::function<bool(double)>& test) {
    // An empty list gives false, so a check on it does not fire. A NaN element also gives false,
    // as its comparisons with a bound fail.
    bool any = false;
    for (const auto& row : v.rows)
        for (double x : row) {
            if (!test(x))
                return false;
            any = true;
        }
    return any;
}

// xmin >= xmax element by element: a single value stands against every
// element of the other list; two lists must be of one length.
bool all_at_or_above(const entry_value& a, const entry_value& b) {
    const std::vector<double>& x = a.values();
    const std::vector<double>& y = b.values();
    // Lengths 2 and 3 cannot be paired, and this leaves by exception rather than through a dialog.
    if (x.size() != y.size() && x.size() != 1 && y.size() != 1)
        throw runtime_error("Matrix dimensions must agree.");
    const std::size_t n = std::max(x.size(), y.size());
    // With a = {5} and b = {1, 2} both comparisons hold and the result is true; with b = {1, 9}
    // the second fails, so the limits are accepted.
    for (std::size_t i = 0; i < n; ++i)
        if (!(x[x.size() == 1 ? 0 : i] >= y[y.size() == 1 ? 0 : i]))
            return false;
    return n > 0;
}

// Reads entries in order, carrying the parser's error flag from one to the
// next.
class entry_reader {
  public:
    explicit entry_reader(runtime& rt) : rt_(rt) {}
    entry_value read(handle field, const std::string& name) {
        string2array_result r = string2array(rt_, field, name, err_);
        err_ = r.err;
        return to_entry_value(r.out);
    }
    int err() const { return err_; }

  private:
    runtime& rt_;
    int err_ = 0;
};

// An elliptical shape appears in both of these tests, so it needs both ripples.
bool shape_needs_pripple(const std::string& shape) {
    return shape == "cheby1" || shape == "elliptical";
}
bool shape_needs_sripple(const std::string& shape) {
    return shape == "cheby2" || shape == "elliptical";
}

} // namespace

std::vector<double> sd_default_ntf(int order) {
    if (order < 1)
        return {};
    std::vector<double> ntf{1.0};
    // Each pass multiplies by (1 - z^-1): a coefficient stays at its power and is subtracted at
    // the next. For order 2 the list goes {1}, {1, -1}, {1, -2, 1}.
    for (int k = 0; k < order; ++k) {
        std::vector<double> next(ntf.size() + 1, 0.0);
        for (std::size_t i = 0; i < ntf.size(); ++i) {
            next[i] += ntf[i];
            next[i + 1] -= ntf[i];
        }
        ntf = std::move(next);
    }
    return ntf;
}

std::optional<apply_inputs> read_apply_inputs(runtime& rt, const pll_handles& h) {
    apply_inputs in;
    in.pll_plot_type = h.pll_plot_type;
    in.pll_order = static_cast<int>(h.pll_order);
    in.pll_shape = h.pll_shape;
    in.pll_type = static_cast<int>(h.pll_type);
    entry_reader entries(rt);
    // Gives back nullopt so that a check can show its dialog and leave in one return statement.
    auto fail = [&](const char* message, const char* title) {
        rt.errordlg(message, title);
        return std::nullopt;
    };
    auto at_or_below_zero = [](double x) { return x <= 0.0; };

    in.fo_val = entries.read(h.fo_value, "fo");
    // The flag is tested too, so that a text the parser has already refused does not bring up a
    // second dialog calling it undefined.
    if (in.fo_val.is_undefined() && entries.err() == 0)
        return fail("Error: fo is not defined!", "Undefined fo");
    if (in.fo_val.is_defined() && all_elements(in.fo_val, at_or_below_zero))
        return fail("Error: fo <= 0.0!", "fo <= 0.0");

    in.fz_over_fo_val = entries.read(h.fz_over_fo_value, "fz/fo");
    // Only type 2 requires this entry. For other types it may stay empty, and fz_over_fo then
    // becomes NaN.
    if (in.fz_over_fo_val.is_undefined() && in.pll_type == 2 && entries.err() == 0)
        return fail("Error: fz/fo is not defined!", "Undefined fz/fo");
    if (in.fz_over_fo_val.is_defined()) {
        if (all_elements(in.fz_over_fo_val, at_or_below_zero))
            return fail("Error: fz/fo <= 0.0!", "fz/fo <= 0.0");
        // Exactly 0.25 is accepted and a single 0.3 is refused; the list {0.1, 0.3} passes,
        // because one element is within the bound.
        if (all_elements(in.fz_over_fo_val, [](double x) { return x > 0.25; }))
            return fail("Error: fz/fo > 1/4!", "fz/fo > 1/4");
    }

    in.pripple_val = entries.read(h.pripple_value, "ripple");
    // Both ripples are read before either is checked, so a parser dialog for the stopband text
    // comes ahead of the passband checks.
    in.sripple_val = entries.read(h.sripple_value, "ripple");
    if (in.pripple_val.is_undefined() && shape_needs_pripple(in.pll_shape) && entries.err() == 0)
        return fail("Error: passband ripple is not defined!", "Undefined passband ripple");
    // A ripple that is given must be positive even when the chosen shape does not need it; only
    // the test for a missing one depends on the shape.
    if (in.pripple_val.is_defined() && all_elements(in.pripple_val, at_or_below_zero))
        return fail("Error: passband ripple must be > 0!", "passband ripple <= 0");
    if (in.sripple_val.is_undefined() && shape_needs_sripple(in.pll_shape) && entries.err() == 0)
        return fail("Error: stopband ripple is not defined!", "Undefined stopband ripple");
    if (in.sripple_val.is_defined() && all_elements(in.sripple_val, at_or_below_zero))
        return fail("Error: stopband ripple must be > 0!", "stopband ripple <= 0");

    // The noise entries are only parsed here. Their own checks are left to prepare_noise, which
    // runs when a noise plot draws its first case.
    loop_engine::noise_inputs& noise = in.noise;
    noise.ref_freq_val = entries.read(h.ref_freq_value, "ref_freq");
    noise.out_freq_val = entries.read(h.out_freq_value, "out_freq");
    noise.ch_pump_val = entries.read(h.ch_pump_value, "Detector");
    noise.vco_val = entries.read(h.vco_value, "VCO");
    noise.freq_offset_val = entries.read(h.freq_offset_value, "vco freq_offset");
    noise.sd_val = entries.read(h.sd_value, "SD noise function");
    if (noise.sd_val.is_undefined() && entries.err() == 0) {
        // An empty entry takes the selected modulator order; with none
        // selected the sigma-delta source stays absent.
        std::vector<double> ntf = sd_default_ntf(retrieve_sd_order(rt, h));
        if (!ntf.empty())
            noise.sd_val = entry_value::row(std::move(ntf));
    }

    // The lists of the sweep and the axis limits, read with no check on the
    // way, in the window's order.
    loop_engine::parasitic_lists& par = in.parasitics;
    loop_engine::alteration_lists& alter = in.alterations;
    // Row order is reading order, and the pointers write straight into the result. The numbers in
    // the two names do not match: pole2 is read from par_pole3_value, and pole3 and pole4 are
    // shifted in the same way, so pair them by row.
    const struct {
        entry_value* value;
        handle field;
        const char* name;
    } unchecked[] = {
        {&par.pole1, h.par_pole1_value, "paris. pole1"},
        {&par.q1, h.par_Q_value, "paris. Q"},
        {&par.pole2, h.par_pole3_value, "paris. pole2"},
        {&par.pole3, h.par_pole4_value, "paris. pole3"},
        {&par.pole4, h.par_pole5_value, "paris. pole4"},
        {&par.zero1, h.par_zero1_value, "paris. zero1"},
        {&par.zero2, h.par_zero2_value, "paris. zero2"},
        {&par.q2, h.par_Q2_value, "paris. Q2"},
        {&alter.K, h.alter_k_value, "alter K"},
        {&alter.fp, h.alter_fp_value, "alter fp"},
        {&alter.fz, h.alter_fz_value, "alter fz"},
        {&alter.Qp, h.alter_qp_value, "alter Qp"},
        {&in.xmin_val, h.xmin_value, "xmin"},
        {&in.xmax_val, h.xmax_value, "xmax"},
        {&in.ymin_val, h.ymin_value, "ymin"},
        {&in.ymax_val, h.ymax_value, "ymax"},
    };
    for (const auto& entry : unchecked)
        *entry.value = entries.read(entry.field, entry.name);
    // One missing limit skips both comparisons, including the one for the axis whose two limits
    // are given.
    const bool all_limits = in.xmin_val.is_defined() && in.xmax_val.is_defined() &&
                            in.ymin_val.is_defined() && in.ymax_val.is_defined();
    if (all_limits && all_at_or_above(in.xmin_val, in.xmax_val))
        return fail("Error: xmin >= xmax!", "xmin >= xmax");
    if (all_limits && all_at_or_above(in.ymin_val, in.ymax_val))
        return fail("Error: ymin >= ymax!", "ymin >= ymax");

    // The parser has already said why it refused a text.
    if (entries.err() == 1)
        return std::nullopt;

    in.fz_over_fo = in.fz_over_fo_val.first();
    in.fo = in.fo_val.first();
    in.pripple = in.pripple_val.first();
    in.sripple = in.sripple_val.first();
    // The noise engine is handed only this struct, so it needs its own copies of the limits and
    // fo, which are not known until here.
    noise.xmin_val = in.xmin_val;
    noise.xmax_val = in.xmax_val;
    noise.fo = in.fo;
    return in;
}

} // namespace loop_window
