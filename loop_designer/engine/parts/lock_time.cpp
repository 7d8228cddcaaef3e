#include "engine/parts/lock_time.h"

#include "engine/numeric/discrete.h"

#include "engine/parts/format.h"
#include "engine/parts/message_sink.h"

#include <cmath>

namespace loop_engine::parts {

namespace {

using cplx = std::complex<double>;

// The step response's distance from 1 after sample k is
// -sum r_i p_i^(k+1)/(1 - p_i), with p_i the poles of b/a in z and r_i the
// residues of its terms r_i/(1 - p_i z^-1). Its bound
// B_k = sum |r_i p_i/(1 - p_i)| |p_i|^k falls with k.
struct modal_bound {
    std::vector<double> weight; // |r_i p_i/(1 - p_i)|
    std::vector<double> radius; // |p_i|
    bool stable = true;
    bool repeated = false;

    modal_bound(const polynomial& b, const polynomial& a) {
        const complex_vector p = roots(a);
        // b/a in z: multiplying by z^M gives B(z)/A(z) with the same
        // coefficients, and r_i = B(p_i)/(p_i A'(p_i)).
        polynomial da(a.size() - 1);
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
            da[i] = a[i] * static_cast<double>(a.size() - 1 - i);
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!(std::abs(p[i]) < 1.0))
                stable = false;
            // The sampler merges poles closer than 0.1 % of their size: the
            // same criterion, on the s-plane image |1 - p| of each pole.
            for (std::size_t j = 0; j < i; ++j)
                if (std::abs(p[i] - p[j]) < 1e-3 * std::abs(1.0 - p[i]))
                    repeated = true;
            const cplx r = polyval(b, p[i]) / (p[i] * polyval(da, p[i]));
            weight.push_back(std::abs(r * p[i] / (1.0 - p[i])));
            radius.push_back(std::abs(p[i]));
        }
    }

    double at(double k) const {
        double s = 0.0;
        for (std::size_t i = 0; i < weight.size(); ++i)
            s += weight[i] * std::pow(radius[i], k);
        return s;
    }

    // The first k with B_k <= tol (B falls, so a bisection finds it); 0 when
    // even B_0 is small enough.
    double horizon(double tol) const {
        if (at(0.0) <= tol)
            return 0.0;
        double lo = 0.0;
        double hi = 1.0;
        while (at(hi) > tol) {
            lo = hi;
            hi *= 2.0;
            if (hi > 2.0 * max_lock_samples)
                return hi;
        }
        while (hi - lo > 1.0) {
            const double mid = std::floor((lo + hi) / 2.0);
            (at(mid) > tol ? lo : hi) = mid;
        }
        return hi;
    }
};

} // namespace

checked<double> lock_time(const step_curve& step, double tol, std::size_t* k_star) {
    if (!(tol > 0.0 && tol < 1.0))
        return checked<double>::refused(
            formatted("lock tolerance must lie in (0, 1) (tol = %.4g)", tol));
    const modal_bound bound(step.b, step.a);
    if (!bound.stable)
        return checked<double>::refused("not settled: the closed loop is unstable");
    double horizon = static_cast<double>(repeated_pole_horizon);
    if (!bound.repeated) {
        horizon = bound.horizon(tol);
        if (horizon > max_lock_samples)
            return checked<double>::refused("not settled within 1e7 samples");
    }

    // The step plot's filter run on from a zero state to the horizon, one
    // sample at a time (the first samples are the plotted ones bit for bit);
    // only the last sample outside the band and the one after it are kept.
    // g_0 = 0 is outside the band.
    const auto count = static_cast<std::size_t>(horizon) + 1;
    iir_filter f(step.b, step.a);
    std::size_t k = 0;
    double g_k = 0.0;
    double g_after = 0.0;
    for (std::size_t i = 1; i <= count; ++i) {
        const double g = f.step(1.0);
        if (i == k + 1)
            g_after = g;
        if (std::abs(g - 1.0) > tol) {
            k = i;
            g_k = g;
        }
    }
    if (k == count)
        return checked<double>::refused("not settled within the horizon");
    if (k_star)
        *k_star = k;
    const double edge = g_k > 1.0 ? 1.0 + tol : 1.0 - tol;
    return (static_cast<double>(k) + (g_k - edge) / (g_k - g_after)) / step.Fsample;
}

checked<double> lock_time(const closed_loop& loop, double fo, double tol) {
    message_sink sink;
    const auto undefined = entry_value::undefined();
    const auto step = step_plot_data(loop, undefined, undefined, fo, sink);
    if (!step)
        return checked<double>::refused("no step response: the closed loop has no poles");
    return lock_time(*step, tol);
}

} // namespace loop_engine::parts
