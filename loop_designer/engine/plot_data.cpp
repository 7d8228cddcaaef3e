/*
 * Turns a closed loop into the numbers behind its pole-zero, transfer and step plots. Each
 * function works from the loop's closed_zeros and closed_poles polynomials and keeps no state
 * between calls. An empty result from the transfer or step function means there is no curve to
 * draw. In the step function a bad x limit is reported to the sink first, while a failed
 * discretisation returns without a dialog from here.
 */
#include "engine/plot_data.h"

#include "engine/noise.h"
#include "engine/numeric/discrete.h"
#include "engine/numeric/response.h"

#include <cmath>
#include <numeric>

namespace loop_engine {

pole_zero_values closed_loop_pole_zero(const closed_loop& loop) {
    pole_zero_values out{roots(loop.closed_poles), roots(loop.closed_zeros)};
    for (auto& p : out.pole_vals)
        p /= two_pi;
    for (auto& z : out.zero_vals)
        z /= two_pi;
    return out;
}

std::optional<transfer_curve> transfer_plot_data(const closed_loop& loop,
                                                 const entry_value& xmin_val,
                                                 const entry_value& xmax_val, double fo,
                                                 dialog_sink& sink) {
    auto grid = frequency_grid(xmin_val, xmax_val, fo, sink);
    if (!grid)
        return std::nullopt;
    transfer_curve out;
    out.f = std::move(*grid);
    // The loop polynomials are in s, so the grid in Hz must become rad/s first: 1 MHz is evaluated
    // at 6.283e6.
    std::vector<double> w(out.f.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = two_pi * out.f[i];
    const auto g = freqs(loop.closed_zeros, loop.closed_poles, w);
    out.magnitude_db.resize(g.size());
    for (std::size_t i = 0; i < g.size(); ++i)
        out.magnitude_db[i] = 20.0 * std::log10(std::abs(g[i]));
    return out;
}

std::optional<step_curve> step_plot_data(const closed_loop& loop, const entry_value& xmin_val,
                                         const entry_value& xmax_val, double fo,
                                         dialog_sink& sink) {
    step_curve out;
    out.Fsample = 100.0 * fo;
    // This comes before the x limits are looked at, so a loop that cannot be discretised returns
    // before any limit dialog.
    auto discrete = impinvar(loop.closed_zeros, loop.closed_poles, out.Fsample);
    if (!discrete)
        return std::nullopt;
    // At z = 1 the gain is sum(b) / sum(a), so scaling b by the inverse gives unity: sums of 0.02
    // and 0.01 mean a gain of 2 and a factor of 0.5. Both sums must be taken before the vectors
    // are moved out below.
    const double scale_factor = std::accumulate(discrete->a.begin(), discrete->a.end(), 0.0) /
                                std::accumulate(discrete->b.begin(), discrete->b.end(), 0.0);
    out.a = std::move(discrete->a);
    out.b = std::move(discrete->b);
    for (auto& c : out.b)
        c *= scale_factor;

    // At Fsample = 100 * fo the default covers ten periods of fo, which is 10 us for 1 MHz.
    long long num_samples = 1000;
    if (xmin_val.is_defined() && xmax_val.is_defined()) {
        if (xmin_val.first() < 0.0) {
            sink.error_dialog("Error: xmin < 0.0!", "xmin < 0.0");
            return std::nullopt;
        }
        // A step response of more samples than any screen or page can show
        // would only exhaust memory (an xmax typed in the wrong unit asks for
        // billions); it is refused like any other limit out of range.
        const double wanted = xmax_val.first() * out.Fsample;
        // The limit sits at the rounding point: 1000000.4 still rounds to the maximum and passes,
        // 1000000.5 does not. Written as a negation, the test also refuses NaN, and it keeps huge
        // values away from llround.
        if (!(wanted < max_step_samples + 0.5)) {
            sink.error_dialog("Error: xmax gives more than " +
                                  std::to_string(static_cast<long long>(max_step_samples)) +
                                  " samples!",
                              "xmax too large");
            return std::nullopt;
        }
        // std::llround rounds halves away from zero; a negative count is no samples.
        num_samples = std::max(0LL, std::llround(wanted));
    }
    const auto count = static_cast<std::size_t>(num_samples);
    // Filtering a run of ones gives the step response directly; a count of 0 leaves both curves
    // empty.
    out.g = filter(out.b, out.a, std::vector<double>(count, 1.0));
    out.t.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        out.t[k] = static_cast<double>(k + 1) / out.Fsample;
    return out;
}

} // namespace loop_engine
