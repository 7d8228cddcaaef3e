#pragma once

#include "engine/dialog_sink.h"
#include "engine/entry_value.h"
#include "engine/loop_model.h"

#include <optional>
#include <vector>

namespace loop_engine {

// Closed-loop poles and zeros in Hz (roots divided by 2*pi).
struct pole_zero_values {
    complex_vector pole_vals;
    complex_vector zero_vals;
};
pole_zero_values closed_loop_pole_zero(const closed_loop& loop);

// The transfer plot: the grid (x limits or fo/10 to 100*fo; "Error: xmin <=
// 0.0!" ends the run) and 20*log10|H(j 2 pi f)| over it.
struct transfer_curve {
    std::vector<double> f;
    std::vector<double> magnitude_db;
};
std::optional<transfer_curve> transfer_plot_data(const closed_loop& loop,
                                                 const entry_value& xmin_val,
                                                 const entry_value& xmax_val, double fo,
                                                 dialog_sink& sink);

// The step plot: the closed loop sampled at Fsample = 100*fo by impulse
// invariance and rescaled to unity DC gain, run over num_samples ones
// (xmax*Fsample rounded half away from zero when both x limits are defined,
// after "Error: xmin < 0.0!" for a negative xmin; else 1000). t = k/Fsample,
// k = 1..num_samples. Empty after a failed check, or when the loop has no
// poles to discretise.
struct step_curve {
    double Fsample = 0.0;
    polynomial b; // rescaled numerator in z^-1
    polynomial a; // denominator in z^-1
    std::vector<double> t;
    std::vector<double> g;
};
// The most samples a step plot takes ("Error: xmax gives more than 1000000
// samples!" beyond).
inline constexpr double max_step_samples = 1e6;
std::optional<step_curve> step_plot_data(const closed_loop& loop, const entry_value& xmin_val,
                                         const entry_value& xmax_val, double fo, dialog_sink& sink);

} // namespace loop_engine
