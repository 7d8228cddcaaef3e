#include "render/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace loop_render {

namespace {

const char* const minus_sign = "\u2212";

// Tick values are k * step, never summed up, so 0.1 + 0.2 does not creep.
std::vector<double> multiples(double lo, double hi, double step) {
    std::vector<double> out;
    const double slack = step * 1e-9;
    double first = std::ceil((lo - slack) / step);
    double last = std::floor((hi + slack) / step);
    for (double k = first; k <= last && out.size() < 1000; ++k)
        out.push_back(k * step == 0 ? 0.0 : k * step);
    return out;
}

// The decimals a label needs to tell ticks `step` apart once divided by the
// factor 10^exponent.
int decimals_for(double step, int exponent) {
    double scaled = step / std::pow(10.0, exponent);
    return std::max(0, -static_cast<int>(std::floor(std::log10(scaled) + 1e-9)));
}

std::string power_of_ten(int exponent) {
    std::string e =
        exponent < 0 ? minus_sign + std::to_string(-exponent) : std::to_string(exponent);
    return "10^{" + e + "}";
}

// Every k-th decade gets a tick, k the first of 1, 2, 5, 10, 20 ... that
// leaves at most `most` steps, but never fewer than two ticks.
int decade_step(int first, int last, int most) {
    auto ticks_every = [&](int k) {
        return static_cast<int>(std::floor(last / double(k)) - std::ceil(first / double(k))) + 1;
    };
    int k = 1;
    for (int m = 1; m <= 100000; m *= 10)
        for (int step : {1, 2, 5}) {
            int n = ticks_every(step * m);
            if (n < 2)
                return k;
            k = step * m;
            if (n - 1 <= std::max(1, most))
                return k;
        }
    return k;
}

} // namespace

double nice_step(double lo, double hi, int max_intervals) {
    double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || max_intervals < 1)
        return 0;
    double raw = span / max_intervals;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw * (1 - 1e-9))
            return m * magnitude;
    return 10 * magnitude;
}

std::string format_tick(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 15), std::fabs(value));
    std::string digits = buf;
    // A value that rounds to zero is written without a sign.
    bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? minus_sign : "") + digits;
}

axis_ticks linear_ticks(double lo, double hi, int max_intervals) {
    axis_ticks t;
    double step = nice_step(lo, hi, max_intervals);
    if (step == 0)
        return t;
    std::vector<double> values = multiples(lo, hi, step);
    double largest = std::max(std::fabs(lo), std::fabs(hi));
    int exponent = static_cast<int>(std::floor(std::log10(largest)));
    // Engineering steps of the factor (10^3, 10^6, 10^-3 ...) keep labels
    // to at most three digits before the point.
    int factor =
        (exponent >= 4 || exponent <= -3) ? 3 * static_cast<int>(std::floor(exponent / 3.0)) : 0;
    if (factor != 0)
        t.factor = "\\times" + power_of_ten(factor);
    int decimals = decimals_for(step, factor);
    double scale = std::pow(10.0, -factor);
    for (double v : values)
        t.marks.push_back({v, true, format_tick(v * scale, decimals)});
    return t;
}

axis_ticks log_ticks(double lo, double hi, bool with_minor, int max_intervals) {
    axis_ticks t;
    if (!(lo > 0) || !(hi > lo) || !std::isfinite(hi))
        return t;
    const double slack = 1e-9;
    int first = static_cast<int>(std::ceil(std::log10(lo) - slack));
    int last = static_cast<int>(std::floor(std::log10(hi) + slack));
    if (last - first < 1) {
        // Inside one decade: plain numbers at linear steps, still placed on
        // the log scale by the caller.
        axis_ticks lin = linear_ticks(lo, hi, max_intervals);
        for (tick_mark& m : lin.marks)
            if (m.value > 0)
                t.marks.push_back(m);
        t.factor = lin.factor;
        return t;
    }
    // Many decades: a tick every k of them, k a round number, and no minor
    // ticks, which would only blacken the axis.
    const int k = decade_step(first, last, max_intervals);
    if (k > 1)
        with_minor = false;
    for (int d = first - 1; d <= last; ++d) {
        double decade = std::pow(10.0, d);
        if (d >= first && d % k == 0)
            t.marks.push_back({decade, true, power_of_ten(d)});
        if (!with_minor)
            continue;
        for (int m = 2; m <= 9; ++m) {
            double v = m * decade;
            if (v >= lo * (1 - slack) && v <= hi * (1 + slack))
                t.marks.push_back({v, false, {}});
        }
    }
    std::sort(t.marks.begin(), t.marks.end(),
              [](const tick_mark& a, const tick_mark& b) { return a.value < b.value; });
    return t;
}

int thin_labels(axis_ticks& ticks, const std::function<double(double)>& centre,
                const std::function<double(const std::string&)>& extent, double min_gap) {
    struct label {
        std::size_t mark;
        double from, to;
    };
    std::vector<label> labels;
    for (std::size_t i = 0; i < ticks.marks.size(); ++i) {
        const tick_mark& m = ticks.marks[i];
        if (m.label.empty())
            continue;
        double c = centre(m.value), half = extent(m.label) / 2;
        labels.push_back({i, std::min(c - half, c + half), std::max(c - half, c + half)});
    }
    std::sort(labels.begin(), labels.end(),
              [](const label& a, const label& b) { return a.from < b.from; });
    for (std::size_t k = 1; k <= std::max<std::size_t>(1, labels.size()); ++k) {
        bool fits = true;
        for (std::size_t i = k; i < labels.size() && fits; i += k)
            fits = labels[i].from - labels[i - k].to >= min_gap;
        if (!fits)
            continue;
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (i % k != 0)
                ticks.marks[labels[i].mark].label.clear();
        return static_cast<int>(k);
    }
    return 1;
}

} // namespace loop_render
