/*
 * Multiplies, evaluates and factors polynomials. Real and complex inputs share one template for
 * products and one for values. Root finding strips zeros at both ends, balances a companion matrix
 * and hands it to Eigen's eigenvalue solver, while poly goes the other way and multiplies the
 * factors back together.
 */
#include "engine/numeric/polynomial.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <limits>

namespace loop_engine {

namespace {

// An empty factor gives an empty product; the early return also keeps the size below from wrapping
// around. {1, 1} times {1, -2} gives {1, -1, -2}.
template <class T> std::vector<T> convolve(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.empty() || b.empty())
        return {};
    std::vector<T> out(a.size() + b.size() - 1, T(0));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}

// An empty polynomial evaluates to 0.
template <class P> std::complex<double> horner(const P& p, std::complex<double> x) {
    std::complex<double> acc = 0.0;
    for (const auto& c : p)
        acc = acc * x + c;
    return acc;
}

// Scale rows and columns by powers of two until their norms match, so that
// coefficients spread over many decades (1/wp^2 next to K) keep their
// accuracy in the eigenvalue solver.
void balance(Eigen::MatrixXd& m) {
    const double radix = 2.0;
    const auto n = m.rows();
    bool done = false;
    while (!done) {
        done = true;
        for (Eigen::Index i = 0; i < n; ++i) {
            double c = 0.0;
            double r = 0.0;
            for (Eigen::Index j = 0; j < n; ++j) {
                if (j == i)
                    continue;
                c += std::abs(m(j, i));
                r += std::abs(m(i, j));
            }
            // A zero column norm would never grow past g, so the first scaling loop below would
            // not end.
            if (c == 0.0 || r == 0.0)
                continue;
            const double s = c + r;
            double f = 1.0;
            double g = r / radix;
            // c tracks the column norm times f^2, to be matched against the row norm r. With c = 1
            // and r = 16, f ends at 4 and both norms become 4.
            while (c < g) {
                f *= radix;
                c *= radix * radix;
            }
            g = r * radix;
            while (c > g) {
                f /= radix;
                c /= radix * radix;
            }
            // Rescales only when the summed norms fall by more than 5 %, so the sweeps settle
            // instead of trading tiny gains. Dividing the row and multiplying the column by the
            // same f is a similarity transform, which leaves the eigenvalues unchanged.
            if ((c + r) / f < 0.95 * s) {
                done = false;
                m.row(i) /= f;
                m.col(i) *= f;
            }
        }
    }
}

} // namespace

polynomial conv(const polynomial& a, const polynomial& b) {
    return convolve(a, b);
}
complex_vector conv(const complex_vector& a, const complex_vector& b) {
    return convolve(a, b);
}

std::complex<double> polyval(const polynomial& p, std::complex<double> x) {
    return horner(p, x);
}
std::complex<double> polyval(const complex_vector& p, std::complex<double> x) {
    return horner(p, x);
}

complex_vector roots(const polynomial& p) {
    std::size_t first = 0;
    while (first < p.size() && p[first] == 0.0)
        ++first;
    std::size_t last = p.size();
    while (last > first && p[last - 1] == 0.0)
        --last;
    complex_vector out;
    if (last <= first)
        return out;
    // For {0, 1, -3, 2, 0} the degree is 2 and one trailing zero remains: the roots are those of
    // s^2 - 3s + 2, namely 1 and 2, followed by 0.
    const std::size_t trailing_zeros = p.size() - last;
    const auto degree = static_cast<Eigen::Index>(last - first - 1);
    if (!std::all_of(p.begin(), p.end(), [](double c) { return std::isfinite(c); })) {
        // No eigenvalue solver should meet a NaN: the roots are unknown.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        out.assign(static_cast<std::size_t>(degree), std::complex<double>(nan, nan));
    } else if (degree > 0) {
        Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(degree, degree);
        // Dividing by the first nonzero coefficient makes the polynomial monic; its negated
        // coefficients fill the top row, {3, -2} in that example.
        for (Eigen::Index j = 0; j < degree; ++j)
            companion(0, j) = -p[first + 1 + static_cast<std::size_t>(j)] / p[first];
        for (Eigen::Index i = 1; i < degree; ++i)
            companion(i, i - 1) = 1.0;
        balance(companion);
        // The false skips the eigenvectors, which are not needed.
        Eigen::EigenSolver<Eigen::MatrixXd> solver(companion, false);
        const auto& ev = solver.eigenvalues();
        for (Eigen::Index i = 0; i < ev.size(); ++i)
            out.push_back(ev(i));
    }
    out.insert(out.end(), trailing_zeros, std::complex<double>(0.0, 0.0));
    return out;
}

// An empty root list gives the constant 1.
complex_vector poly(const complex_vector& r) {
    complex_vector out{1.0};
    for (const auto& root : r)
        out = conv(out, complex_vector{1.0, -root});
    return out;
}

} // namespace loop_engine
