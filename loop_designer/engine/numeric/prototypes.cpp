#include "engine/numeric/prototypes.h"

#include "engine/numeric/math_policy.h"

#include <algorithm>
#include <boost/math/special_functions/ellint_1.hpp>
#include <boost/math/special_functions/jacobi_elliptic.hpp>
#include <cmath>
#include <limits>
#include <numbers>

namespace loop_engine {

namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;

// -sinh(mu) sin(theta_k) + j cosh(mu) cos(theta_k), theta_k = (2k-1)pi/(2n);
// the middle pole of an odd order is put on the real axis exactly.
complex_vector chebyshev_poles(int n, double mu) {
    complex_vector p;
    for (int k = 1; k <= n; ++k) {
        const double theta = (2.0 * k - 1.0) * pi / (2.0 * n);
        const double im = (2 * k - 1 == n) ? 0.0 : std::cosh(mu) * std::cos(theta);
        p.emplace_back(-std::sinh(mu) * std::sin(theta), im);
    }
    return p;
}

double real_product(const complex_vector& v) {
    cplx acc = 1.0;
    for (const auto& x : v)
        acc *= -x;
    return acc.real();
}

double complete_k(double k) {
    return boost::math::ellint_1(k, math_policy::policy());
}

struct jacobi {
    double sn, cn, dn;
};

jacobi jacobi_at(double u, double k) {
    // Boost recurses without end on a NaN argument: answer NaN ourselves.
    if (!std::isfinite(u) || !(k >= 0.0 && k <= 1.0)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    jacobi j{};
    j.sn = boost::math::jacobi_elliptic(k, u, &j.cn, &j.dn, math_policy::policy());
    return j;
}

// Selectivity k from the nome q: k = 4 sqrt(q) prod ((1 + q^2m)/(1 + q^(2m-1)))^4.
double modulus_from_nome(double q) {
    double prod = 1.0;
    double q_odd = q;      // q^(2m-1)
    double q_even = q * q; // q^(2m)
    for (int m = 1; m < 10000; ++m) {
        const double f = (1.0 + q_even) / (1.0 + q_odd);
        prod *= f * f * f * f;
        if (std::abs(f - 1.0) < 1e-18)
            break;
        q_odd *= q * q;
        q_even *= q * q;
    }
    return 4.0 * std::sqrt(q) * prod;
}

} // namespace

polynomial analog_prototype::denominator() const {
    const auto c = poly(poles);
    polynomial out;
    for (const auto& x : c)
        out.push_back(x.real());
    return out;
}

analog_prototype cheby1(int n, double rp) {
    const double eps = std::sqrt(std::pow(10.0, rp / 10.0) - 1.0);
    analog_prototype out;
    out.poles = chebyshev_poles(n, std::asinh(1.0 / eps) / n);
    out.gain = real_product(out.poles);
    if (n % 2 == 0)
        out.gain /= std::sqrt(1.0 + eps * eps);
    return out;
}

analog_prototype cheby2(int n, double rs) {
    const double mu = std::asinh(std::sqrt(std::pow(10.0, rs / 10.0) - 1.0)) / n;
    analog_prototype out;
    for (const auto& p : chebyshev_poles(n, mu))
        out.poles.push_back(1.0 / p);
    for (int k = 1; k <= n; ++k) {
        if (2 * k - 1 == n)
            continue; // cos(theta) = 0: that zero lies at infinity
        const double theta = (2.0 * k - 1.0) * pi / (2.0 * n);
        out.zeros.emplace_back(0.0, 1.0 / std::cos(theta));
    }
    out.gain = real_product(out.poles) / real_product(out.zeros);
    return out;
}

analog_prototype ellip(int n, double rp, double rs) {
    // The filter exists only for 0 < rp < rs; otherwise every pole and zero
    // is NaN, which the synthesis reports as a dominant-pole failure.
    if (!(rp > 0.0 && rp < rs && std::isfinite(rs)) || n < 1) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        analog_prototype out;
        out.poles.assign(static_cast<std::size_t>(std::max(n, 0)), {nan, nan});
        out.zeros.assign(static_cast<std::size_t>(std::max(n, 0) / 2 * 2), {nan, nan});
        out.gain = nan;
        return out;
    }
    const double ep = std::sqrt(std::pow(10.0, rp / 10.0) - 1.0);
    const double es = std::sqrt(std::pow(10.0, rs / 10.0) - 1.0);
    const double k1 = ep / es;
    const double k1p = std::sqrt((1.0 - k1) * (1.0 + k1));
    const double K1 = complete_k(k1);
    const double K1p = complete_k(k1p);

    // Degree equation K'/K = K1'/(n K1), solved through the nome.
    const double q = std::exp(-pi * K1p / (n * K1));
    const double k = modulus_from_nome(q);
    const double kp = std::sqrt((1.0 - k) * (1.0 + k));
    const double K = complete_k(k);

    // sn(j v0 n K1, k1) = j/ep gives v0 through sc(., k1') = 1/ep.
    const double v0 =
        boost::math::ellint_1(k1p, std::atan(1.0 / ep), math_policy::policy()) / (n * K1);

    analog_prototype out;
    const jacobi imag_part = jacobi_at(v0 * K, kp);
    for (int i = 1; i <= n / 2; ++i) {
        const double u = (2.0 * i - 1.0) / n;
        const jacobi r = jacobi_at(u * K, k);
        const double zeta = r.cn / r.dn;
        out.zeros.emplace_back(0.0, 1.0 / (k * zeta));
        out.zeros.emplace_back(0.0, -1.0 / (k * zeta));

        // cd(x + jy) with x = uK and y = -v0 K, by the addition theorem.
        const double s = r.sn, c = r.cn, d = r.dn;
        const double s1 = -imag_part.sn, c1 = imag_part.cn, d1 = imag_part.dn;
        const cplx cn_c(c * c1, -s * d * s1 * d1);
        const cplx dn_c(d * c1 * d1, -k * k * s * c * s1);
        const cplx p = cplx(0.0, 1.0) * (cn_c / dn_c);
        out.poles.push_back(p);
        out.poles.push_back(std::conj(p));
    }
    if (n % 2 == 1)
        out.poles.emplace_back(-imag_part.sn / imag_part.cn, 0.0);

    out.gain = real_product(out.poles) / real_product(out.zeros);
    if (n % 2 == 0)
        out.gain /= std::sqrt(1.0 + ep * ep);
    return out;
}

} // namespace loop_engine
