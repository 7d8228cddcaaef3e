/*
 * Formats the noise budget as plain text for the Parts window, or says why there is none.
 */
#include "window/parts_budget_text.h"

#include <cmath>
#include <cstdio>

namespace loop_window {

namespace {

std::string number(double v, const char* format) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Needs max set whenever min is. The formatted texts are compared, not the values, so 12.31 and
// 12.34 under "%.1f" collapse to a single "12.3".
std::string range(const parts::value_range& r, const char* format, double scale, const char* unit) {
    if (!r.min)
        return "-";
    const std::string lo = number(*r.min * scale, format);
    const std::string hi = number(*r.max * scale, format);
    return (lo == hi ? lo : lo + " \u2026 " + hi) + unit;
}

} // namespace

std::string share_text(const parts::value_range& share) {
    // Shares are fractions: 0.123 reads "12.3 %".
    return range(share, "%.1f", 100.0, " %");
}

std::string budget_text(const budget_readouts& b) {
    // The error goes first, so its reason wins over the general hint below.
    if (!b.error.empty())
        return "No budget: " + b.error;
    if (!b.nominal)
        return "No budget: Apply a noise plot with the parts given.";
    std::string out = "Jitter " + range(b.jitter_fs, "%.4g", 1.0, " fs") + "\nPhase error " +
                      range(b.phase_error_deg, "%.3g", 1.0, "\u00b0 rms") + "\nShares:";
    for (const auto& [name, share] : b.shares)
        out += "\n  " + name + " " + share_text(share);
    return out;
}

} // namespace loop_window
