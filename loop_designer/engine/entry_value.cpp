/*
 * Builds and reads a parsed entry held as rows of doubles, with NaN standing for a missing value.
 * The factories fix the shape; the readers look only at the first row, except the NaN test, which
 * can weigh them all.
 */
#include "entry_value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loop_engine {

entry_value entry_value::undefined() {
    return entry_value{{{std::numeric_limits<double>::quiet_NaN()}}};
}

entry_value entry_value::row(std::vector<double> values) {
    if (values.empty())
        return undefined();
    return entry_value{{std::move(values)}};
}

entry_value entry_value::two_rows(std::vector<double> upper, std::vector<double> lower) {
    // The shorter row is padded with zeros at its end, as the parser does.
    const std::size_t n = std::max(upper.size(), lower.size());
    upper.resize(n, 0.0);
    lower.resize(n, 0.0);
    return entry_value{{std::move(upper), std::move(lower)}};
}

bool entry_value::is_undefined() const {
    if (rows.empty() || rows.front().empty())
        return true;
    if (rows.size() == 1)
        return std::any_of(rows[0].begin(), rows[0].end(), [](double v) { return std::isnan(v); });
    // One column free of NaN is enough to make the entry defined: {1, NaN} over {2, 3} is defined
    // through column 0, while {1, NaN} alone is not.
    const std::size_t cols = rows.front().size();
    for (std::size_t c = 0; c < cols; ++c) {
        bool column_has_nan = false;
        for (const auto& r : rows)
            column_has_nan = column_has_nan || (c < r.size() && std::isnan(r[c]));
        if (!column_has_nan)
            return false;
    }
    return true;
}

const std::vector<double>& entry_value::values() const {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<double> none;
    return rows.empty() ? none : rows.front();
}

double entry_value::first() const {
    const auto& v = values();
    return v.empty() ? std::numeric_limits<double>::quiet_NaN() : v.front();
}

} // namespace loop_engine
