#pragma once

// The Parts window without a toolkit: its inputs, the parts of the last
// applied design worked out from them, and every text the window shows.
// The view only copies these texts into its widgets.
#include <optional>
#include <string>
#include <vector>

#include "window/apply_readouts.h"
#include "window/parts_settings.h"
#include "window/parts_texts.h"

namespace loop_window {

// A read-out as "value before → value after" or a min–max range, with its
// caption.
struct labelled_text {
    std::string label;
    std::string text;
};

class parts_panel {
  public:
    // Apply ran: its design, N and sweep read-outs become the panel's. The
    // parts are worked out again from settings.
    void applied(const apply_readouts& r, const parts_settings& settings);

    // Sets one input by name. A text the input cannot take is refused and
    // shown; the settings stay as they were. Returns true when the setting
    // changed.
    bool set_input(parts_settings& settings, const std::string& name, const std::string& text);

    // True for the inputs that change the sweep's read-outs (the band and
    // the lock tolerance): those need Apply to run again.
    static bool changes_sweep_readouts(const std::string& name);

    // Works the parts out again from the last applied design.
    void recompute(const parts_settings& settings);

    // The line of text that says why there is no (new) result; empty when
    // the result is current.
    const std::string& refusal() const { return refusal_; }
    // A result is shown but it is not current (a refusal came after it).
    bool greyed() const { return result_.has_value() && !refusal_.empty(); }
    bool has_result() const { return result_.has_value(); }
    const std::optional<loop_engine::parts::parts_result>& result() const { return result_; }
    const std::optional<apply_readouts>& last_apply() const { return applied_; }

    std::vector<parts_row> rows() const;
    // K, fp, fz, Qp of the design beside those of the rounded parts (the
    // parameters the order and type use).
    std::vector<labelled_text> loop_texts() const;
    // fc, phase margin, f3dB and fo shift before → after rounding.
    std::vector<labelled_text> rounding_texts() const;
    // Each part's d ln fc / d ln x and d PM / d ln x.
    std::vector<labelled_text> sensitivity_texts() const;
    // The min–max read-outs over the last Apply's sweep.
    std::vector<labelled_text> sweep_texts() const;
    // The pump leakage's spur at each k f_ref in dBc and the tuning
    // voltage's ripple, or why there are none; empty without a leakage.
    std::vector<labelled_text> spur_texts() const;
    const std::optional<parts::checked<parts::leakage_spurs>>& spurs() const { return spurs_; }

    // Copy Parts and Export Parts; empty when no parts are shown.
    std::string clipboard_text() const;
    std::string csv_text() const;

  private:
    std::optional<apply_readouts> applied_;
    std::optional<loop_engine::parts::parts_result> result_;
    // The spurs of the parts shown: worked out again with them, so that a
    // leakage typed after Apply shows at once.
    std::optional<parts::checked<parts::leakage_spurs>> spurs_;
    std::string refusal_;
};

} // namespace loop_window
