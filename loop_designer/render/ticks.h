#pragma once

// Where an axis puts its ticks and what their labels say. Linear axes step
// by 1, 2 or 5 times a power of ten and share a common "x10^n" factor when
// the numbers are large or small; log axes mark decades, labelled 10 with a
// raised exponent, with unlabelled minor ticks at 2..9 times each decade.
// Labels are TeX-style markup for the text drawer. Nothing here draws or
// measures text: the caller supplies positions and label sizes so that
// overlapping labels can be thinned.
#include <functional>
#include <string>
#include <vector>

namespace loop_render {

struct tick_mark {
    double value = 0;
    bool major = true;
    std::string label; // empty: an unlabelled tick
};

struct axis_ticks {
    std::vector<tick_mark> marks; // in increasing value
    std::string factor;           // e.g. "\times10^{6}", empty when none
};

// The 1-2-5 step that splits [lo, hi] into at most max_intervals steps.
double nice_step(double lo, double hi, int max_intervals);

// Ticks of a linear axis over [lo, hi], at most max_intervals steps apart.
axis_ticks linear_ticks(double lo, double hi, int max_intervals);

// Ticks of a log axis over [lo, hi] (both > 0): each decade, or every 2nd,
// 5th, 10th ... when there are more than max_intervals of them. with_minor
// adds the unlabelled 2..9 ticks to a tick per decade. When the range holds
// fewer than two decades, the decades alone say too little and linear ticks
// of the range are used.
axis_ticks log_ticks(double lo, double hi, bool with_minor, int max_intervals);

// A number as an axis label with the given number of decimals ("−1.5",
// "0", "250"), using the typographic minus.
std::string format_tick(double value, int decimals);

// Keeps the labels of every k-th labelled tick, k = 1, 2, 3, ... the first
// that leaves a gap of at least min_gap between neighbouring labels. centre
// gives a tick's position along the axis, extent a label's length along it
// (its width on an x axis, its height on a y axis). Returns the k used.
int thin_labels(axis_ticks& ticks, const std::function<double(double)>& centre,
                const std::function<double(const std::string&)>& extent, double min_gap);

} // namespace loop_render
