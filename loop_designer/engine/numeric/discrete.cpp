/*
 * Runs rational filters in z^-1 sample by sample and turns an analog b(s)/a(s) into such a filter.
 * The conversion splits off any direct term, finds and groups the poles, and maps them to a common
 * z^-1 denominator. It then expands each group into partial fractions with the Taylor helper and
 * adds their z-transforms, built from Eulerian numbers, to one numerator. The resulting b and a
 * can be fed straight to the filter, whose state lives in the filter object.
 */
#include "engine/numeric/discrete.h"

#include <algorithm>
#include <cmath>

namespace loop_engine {

// Pads the shorter of b and a with zeros so that one index serves both. The list a must not be
// empty and a[0] must not be zero, since everything is divided by it.
iir_filter::iir_filter(const polynomial& b, const polynomial& a) {
    const std::size_t n = std::max(a.size(), b.size());
    bn_.assign(n, 0.0);
    an_.assign(n, 0.0);
    for (std::size_t i = 0; i < b.size(); ++i)
        bn_[i] = b[i] / a[0];
    for (std::size_t i = 0; i < a.size(); ++i)
        an_[i] = a[i] / a[0];
    state_.assign(n, 0.0);
}

double iir_filter::step(double x) {
    const std::size_t n = bn_.size();
    const double out = bn_[0] * x + state_[0];
    // Ascending order matters: state_[i] is read before the next pass overwrites it. With b = {1}
    // and a = {1, -0.5}, an impulse gives 1, then 0.5, then 0.25.
    for (std::size_t i = 1; i < n; ++i)
        state_[i - 1] = bn_[i] * x + (i < n - 1 ? state_[i] : 0.0) - an_[i] * out;
    return out;
}

std::vector<double> filter(const polynomial& b, const polynomial& a, const std::vector<double>& x) {
    iir_filter f(b, a);
    std::vector<double> y(x.size());
    for (std::size_t k = 0; k < x.size(); ++k)
        y[k] = f.step(x[k]);
    return y;
}

namespace {

using cplx = std::complex<double>;

// Drops leading zeros so that size() - 1 is the true degree, which the degree checks rely on. An
// all-zero polynomial becomes empty.
polynomial trimmed(const polynomial& p) {
    auto it = std::find_if(p.begin(), p.end(), [](double c) { return c != 0.0; });
    return polynomial(it, p.end());
}

// Taylor coefficients of p around x0, lowest power first: p(x0 + h) = sum c_i h^i.
complex_vector taylor(const complex_vector& p, cplx x0, std::size_t count) {
    complex_vector work = p;
    complex_vector out;
    for (std::size_t i = 0; i < count; ++i) {
        // Past the degree of p the remaining coefficients are zero. For p = x^2 and x0 = 3 the
        // passes give 9, 6, 1, then zeros.
        if (work.empty()) {
            out.push_back(0.0);
            continue;
        }
        // Synthetic division by (x - x0): the remainder is the next coefficient.
        complex_vector quotient;
        cplx acc = 0.0;
        for (const auto& c : work) {
            acc = acc * x0 + c;
            quotient.push_back(acc);
        }
        out.push_back(quotient.back());
        quotient.pop_back();
        work = std::move(quotient);
    }
    return out;
}

// Eulerian numbers A(k, i), i = 0..k-1: sum_n n^k x^n = sum_i A(k,i) x^(i+1) / (1-x)^(k+1).
std::vector<double> eulerian_row(std::size_t k) {
    std::vector<double> row{1.0};
    // Builds each row from the one before: {1}, {1, 1}, {1, 4, 1}, where the 4 is 2*1 + 2*1.
    for (std::size_t m = 2; m <= k; ++m) {
        std::vector<double> next(m, 0.0);
        for (std::size_t i = 0; i < m; ++i) {
            const double left = i < row.size() ? static_cast<double>(i + 1) * row[i] : 0.0;
            const double right = i >= 1 ? static_cast<double>(m - i) * row[i - 1] : 0.0;
            next[i] = left + right;
        }
        row = std::move(next);
    }
    return row;
}

struct pole_group {
    cplx pole;
    std::size_t multiplicity;
};

// Poles closer than 0.1 % of their size count as one repeated pole.
std::vector<pole_group> group_poles(const complex_vector& r) {
    std::vector<pole_group> groups;
    std::vector<bool> used(r.size(), false);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (used[i])
            continue;
        cplx sum = r[i];
        std::size_t m = 1;
        used[i] = true;
        // The floor keeps the tolerance above zero for a pole at 0; otherwise the strict
        // comparison below would leave repeated poles at 0 ungrouped.
        const double tol = 1e-3 * std::max(std::abs(r[i]), 1e-300);
        for (std::size_t j = i + 1; j < r.size(); ++j)
            if (!used[j] && std::abs(r[j] - r[i]) < tol) {
                used[j] = true;
                sum += r[j];
                ++m;
            }
        // The mean stands for the group, so a double pole that the root finder split into p + d
        // and p - d comes back as p.
        groups.push_back({sum / static_cast<double>(m), m});
    }
    return groups;
}

} // namespace

std::optional<discrete_transfer> impinvar(const polynomial& b_in, const polynomial& a_in,
                                          double fs) {
    const polynomial a = trimmed(a_in);
    polynomial b = trimmed(b_in);
    if (a.size() < 2 || b.size() > a.size())
        return std::nullopt;
    const double T = 1.0 / fs;

    // Direct term of an equal-degree numerator; the remainder is strictly proper.
    double direct = 0.0;
    // For (s + 3)/(s + 1), direct is 1 and the remainder is 2, that is 1 + 2/(s + 1).
    if (b.size() == a.size()) {
        direct = b[0] / a[0];
        polynomial rest(a.size() - 1);
        for (std::size_t i = 1; i < a.size(); ++i)
            rest[i - 1] = b[i] - direct * a[i];
        b = trimmed(rest);
    }

    const auto groups = group_poles(roots(a));
    complex_vector bc(b.begin(), b.end());

    // Common denominator in z^-1: prod (1 - w z^-1)^m, w = e^(pT).
    complex_vector den{1.0};
    std::vector<cplx> w(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A pole at 0 gives w = 1, an accumulator in z^-1.
        w[g] = std::exp(groups[g].pole * T);
        for (std::size_t k = 0; k < groups[g].multiplicity; ++k)
            den = conv(den, complex_vector{1.0, -w[g]});
    }

    // Every term added below has a degree one lower than den, so it fits and the last entry stays
    // zero.
    complex_vector num(den.size(), 0.0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t m = groups[g].multiplicity;
        // a(s) = a0 (s - p)^m q(s): q from the other groups' poles.
        complex_vector q{a[0]};
        for (std::size_t o = 0; o < groups.size(); ++o)
            if (o != g)
                for (std::size_t k = 0; k < groups[o].multiplicity; ++k)
                    q = conv(q, complex_vector{1.0, -groups[o].pole});
        // Taylor series of b/q around p: its coefficient c_i is r_(m-i).
        const auto tb = taylor(bc, groups[g].pole, m);
        const auto tq = taylor(q, groups[g].pole, m);
        complex_vector c(m, 0.0);
        // Power-series division, lowest order first, because each c_i needs the earlier ones. The
        // divisor tq[0] is q(p), nonzero as long as the groups' poles differ. For 1/((s + 1)^2 (s
        // + 2)) at p = -1, tb = {1, 0} and tq = {1, 1} give c = {1, -1}, that is 1/(s + 1)^2 -
        // 1/(s + 1).
        for (std::size_t i = 0; i < m; ++i) {
            cplx acc = tb[i];
            for (std::size_t j = 1; j <= i; ++j)
                acc -= tq[j] * c[i - j];
            c[i] = acc / tq[0];
        }
        // The factors of the other poles, shared by every term of this one.
        complex_vector others{1.0};
        for (std::size_t o = 0; o < groups.size(); ++o)
            if (o != g)
                for (std::size_t k = 0; k < groups[o].multiplicity; ++k)
                    others = conv(others, complex_vector{1.0, -w[o]});
        double factorial = 1.0;
        double t_power = 1.0;
        for (std::size_t j = 1; j <= m; ++j) {
            // Keeps factorial at (j-1)! and t_power at T^(j-1); at j = 3 they are 2 and T^2.
            if (j > 1) {
                factorial *= static_cast<double>(j - 1);
                t_power *= T;
            }
            const cplx r = c[m - j];
            const cplx scale = T * r * t_power / factorial;
            // sum_n n^(j-1) x^n with x = w z^-1, over (1 - w z^-1)^j.
            complex_vector term;
            if (j == 1) {
                term = {scale};
            } else {
                const auto eul = eulerian_row(j - 1);
                term.assign(eul.size() + 1, 0.0);
                // The sum starts at x^1 because n^(j-1) is zero at n = 0, so term[0] stays 0 and
                // the powers of w start at one. For j = 2 the term is {0, scale*w}.
                cplx wp = w[g];
                for (std::size_t i = 0; i < eul.size(); ++i) {
                    term[i + 1] = scale * eul[i] * wp;
                    wp *= w[g];
                }
            }
            // Raises the term's denominator from power j to the full power m, so that all
            // numerators share den and can be added.
            for (std::size_t k = j; k < m; ++k)
                term = conv(term, complex_vector{1.0, -w[g]});
            term = conv(term, others);
            for (std::size_t i = 0; i < term.size() && i < num.size(); ++i)
                num[i] += term[i];
        }
    }

    discrete_transfer out;
    out.a.resize(den.size());
    out.b.resize(den.size());
    // Complex poles of a real a(s) come in conjugate pairs, so the imaginary parts cancel up to
    // rounding and are dropped. Adding direct*den to the numerator adds the constant direct to the
    // quotient, without the factor T.
    for (std::size_t i = 0; i < den.size(); ++i) {
        out.a[i] = den[i].real();
        out.b[i] = num[i].real() + direct * den[i].real();
    }
    return out;
}

} // namespace loop_engine
