#pragma once

#include "engine/parts/checked.h"
#include "engine/plot_data.h"

#include <cstddef>

namespace loop_engine::parts {

// The most samples the lock time looks at, and the horizon it takes when the
// modal bound cannot be formed (repeated poles).
inline constexpr double max_lock_samples = 1e7;
inline constexpr std::size_t repeated_pole_horizon = 200000;

// The lock time of a closed loop to within tol (0 < tol < 1) of the final
// value: the step response of the step plot (its b, a and Fsample; samples
// g_k at k/Fsample, with g_0 = 0), k* the last sample outside 1 +- tol and
// the time interpolated linearly to the band edge crossed between k* and
// k* + 1. The filter runs from the start, past the plotted samples, until
// the decaying modes of b/a can no longer carry the response out of the
// band, so the result does not depend on the plot's window. Refused ("not settled") when a pole of
// a lies on or outside the unit circle or the bound needs more than 1e7 samples. k_star, when
// given, receives k*.
checked<double> lock_time(const step_curve& step, double tol, std::size_t* k_star = nullptr);

// The same from the closed loop, sampled as the step plot samples it.
checked<double> lock_time(const closed_loop& loop, double fo, double tol);

} // namespace loop_engine::parts
