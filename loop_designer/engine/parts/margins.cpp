#include "engine/parts/margins.h"

#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace loop_engine::parts {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int points_per_decade = 200;
constexpr int max_widening = 40;

polynomial without_leading_zeros(const polynomial& p) {
    std::size_t first = 0;
    while (first + 1 < p.size() && p[first] == 0.0)
        ++first;
    return polynomial(p.begin() + static_cast<std::ptrdiff_t>(first), p.end());
}

// |p(jw)|^2 by Horner on the even and odd powers: p(jw) = E(-w^2) + jw O(-w^2).
double norm_at(const polynomial& p, double w) {
    const double x = -w * w;
    double e = 0.0;
    double o = 0.0;
    const std::size_t degree = p.size() - 1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if ((degree - i) % 2 == 0)
            e = e * x + p[i];
        else
            o = o * x + p[i];
    }
    return e * e + w * w * o * o;
}

// The angle of (jw - r), continuous in w: within (-pi/2, pi/2) for a root in
// the left half-plane, and taken the other way round the branch cut for one
// in the right half-plane.
double root_angle(std::complex<double> r, double w) {
    const double a = r.real();
    const double b = r.imag();
    return a <= 0.0 ? std::atan2(w - b, -a) : pi - std::atan2(w - b, a);
}

struct phase_model {
    complex_vector zeros;
    complex_vector poles;
    double offset = 0.0; // the phase at 0+

    phase_model(const polynomial& num, const polynomial& den, int type) {
        const polynomial n = without_leading_zeros(num);
        polynomial d = without_leading_zeros(den);
        d.resize(d.size() - static_cast<std::size_t>(type)); // the integrators, exact zeros
        zeros = roots(n);
        poles = roots(d);
        offset = -type * pi / 2.0 - sum(0.0);
        if (n.back() / d.back() < 0.0)
            offset -= pi;
    }

    double sum(double w) const {
        double s = 0.0;
        for (const auto& z : zeros)
            s += root_angle(z, w);
        for (const auto& p : poles)
            s -= root_angle(p, w);
        return s;
    }

    double at(double f) const { return offset + sum(two_pi * f); }
};

// The root of f between a and b (log10 f), where the grid saw the sign
// change; ends whose refined values disagree with the grid's signs (a root
// within rounding of an end) give that end.
template <class F> double refine(const F& f, double a, double b) {
    const double fa = f(a);
    const double fb = f(b);
    if (!(fa * fb < 0.0))
        return std::pow(10.0, std::abs(fa) < std::abs(fb) ? a : b);
    const auto tol = [](double u, double v) {
        return std::abs(v - u) <= std::max(1e-15, 4e-16 * std::abs(u));
    };
    std::uintmax_t iterations = 200;
    const auto bracket = boost::math::tools::toms748_solve(f, a, b, fa, fb, tol, iterations);
    return std::pow(10.0, (bracket.first + bracket.second) / 2.0);
}

} // namespace

std::vector<double> level_crossings(const polynomial& num_in, const polynomial& den_in,
                                    double level, double fo) {
    const polynomial num = without_leading_zeros(num_in);
    const polynomial den = without_leading_zeros(den_in);
    // |num/den|^2 at 10^x Hz: its side of the level decides the grid's signs
    // without a logarithm; the root finder refines the smooth ln of it.
    const auto ratio_w = [&](double w) { return norm_at(num, w) / norm_at(den, w); };
    const auto ratio = [&](double x) { return ratio_w(two_pi * std::pow(10.0, x)); };
    const double threshold = std::exp(2.0 * level);
    const auto side_w = [&](double w) {
        const double r = ratio_w(w);
        return std::isnan(r) ? 2 : (r > threshold) - (r < threshold);
    };
    const auto side = [&](double x) { return side_w(two_pi * std::pow(10.0, x)); };
    const auto L = [&](double x) { return 0.5 * std::log(ratio(x)) - level; };
    const bool strictly_proper = num.size() < den.size();

    double lo = std::log10(fo) - 2.0;
    double hi = std::log10(fo) + 2.0;
    for (int i = 0; i < max_widening && side(lo) != 1; ++i)
        lo -= 1.0;
    for (int i = 0; strictly_proper && i < max_widening && side(hi) != -1; ++i)
        hi += 1.0;

    const auto steps = static_cast<int>(std::lround((hi - lo) * points_per_decade));
    std::vector<double> out;
    // Sign changes between nonzero grid values; a grid value exactly on the
    // level is a crossing by itself and counts once; a grid point without a
    // value (a degenerate case of a sweep) claims no crossing across it.
    // The grid's angular frequencies by a constant ratio: a power per point
    // would cost as much as the rest of the scan, and the drift of the
    // products (about 1e-13 over a scan) only moves where a bracket is
    // evaluated, not the root refined inside it.
    const double ratio_step = std::pow(10.0, (hi - lo) / steps);
    double w = two_pi * std::pow(10.0, lo);
    double x_prev = lo;
    int s_prev = side_w(w) == 2 ? 0 : side_w(w);
    for (int i = 1; i <= steps; ++i) {
        const double x = lo + (hi - lo) * i / steps;
        w *= ratio_step;
        const int s = side_w(w);
        if (s == 0)
            out.push_back(std::pow(10.0, x));
        if (s == 0 || s == 2) {
            s_prev = 0;
            continue;
        }
        if (s_prev != 0 && s != s_prev)
            out.push_back(refine(L, x_prev, x));
        s_prev = s;
        x_prev = x;
    }
    return out;
}

double unwrapped_phase(const polynomial& num, const polynomial& den, int type, double f) {
    return phase_model(num, den, type).at(f);
}

margins open_loop_margins(const polynomial& num, const polynomial& den, int type, double fo) {
    margins out;
    const auto fs = level_crossings(num, den, 0.0, fo);
    if (fs.empty())
        return out;
    const phase_model phase(num, den, type);
    for (double f : fs) {
        const double pm = 180.0 + phase.at(f) * (180.0 / pi);
        out.crossings.push_back({f, pm});
        if (!out.pm_min || pm < *out.pm_min)
            out.pm_min = pm;
    }
    out.fc = out.crossings.back().f;
    out.pm = out.crossings.back().pm;
    return out;
}

margins realised_margins(const open_loop_values& v, int n, int type, const polynomial& para_zeros,
                         const polynomial& para_poles, double fo) {
    const open_loop open = open_loop_polynomials(v, n, type);
    return open_loop_margins(conv(open.open_zeros, para_zeros), conv(open.open_poles, para_poles),
                             type, fo);
}

std::optional<double> f3db(const closed_loop& loop, double fo) {
    const auto fs = level_crossings(loop.closed_zeros, loop.closed_poles, -0.5 * std::log(2.0), fo);
    if (fs.empty())
        return std::nullopt;
    return fs.back();
}

} // namespace loop_engine::parts
