#include "engine/numeric/response.h"

#include <cmath>

namespace loop_engine {

namespace {

// sum c_k x^k with c in ascending powers: the z^-1 form of freqz. Real
// arithmetic spelled out: the grids are long and the library's complex
// product guards against infinities we cannot meet here.
std::complex<double> ascending(const polynomial& c, std::complex<double> x) {
    double re = 0.0;
    double im = 0.0;
    const double xr = x.real();
    const double xi = x.imag();
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        const double r = re * xr - im * xi + *it;
        im = re * xi + im * xr;
        re = r;
    }
    return {re, im};
}

// p(jw) split into its even and odd powers, each a real polynomial in
// x = -w^2: p(jw) = E(x) + jw O(x). Two short real chains instead of one
// long complex one; the grids are long and this is the inner loop of a sweep.
struct split_polynomial {
    std::vector<double> even; // highest power of x first
    std::vector<double> odd;

    explicit split_polynomial(const polynomial& p) {
        const std::size_t degree = p.empty() ? 0 : p.size() - 1;
        for (std::size_t i = 0; i < p.size(); ++i)
            ((degree - i) % 2 == 0 ? even : odd).push_back(p[i]);
    }

    std::complex<double> at(double w) const {
        const double x = -w * w;
        double e = 0.0;
        for (double c : even)
            e = e * x + c;
        double o = 0.0;
        for (double c : odd)
            o = o * x + c;
        return {e, w * o};
    }
};

// x/y without the library's guards against infinite parts.
std::complex<double> quotient(std::complex<double> x, std::complex<double> y) {
    const double d = y.real() * y.real() + y.imag() * y.imag();
    return {(x.real() * y.real() + x.imag() * y.imag()) / d,
            (x.imag() * y.real() - x.real() * y.imag()) / d};
}

} // namespace

complex_vector freqs(const polynomial& b, const polynomial& a, const std::vector<double>& w) {
    complex_vector out;
    out.reserve(w.size());
    const split_polynomial num(b);
    const split_polynomial den(a);
    for (double wi : w)
        out.push_back(quotient(num.at(wi), den.at(wi)));
    return out;
}

complex_vector unit_circle(const std::vector<double>& W) {
    complex_vector out;
    out.reserve(W.size());
    for (double Wi : W) {
        double sine = 0.0;
        double cosine = 0.0;
        ::sincos(Wi, &sine, &cosine);
        out.emplace_back(cosine, -sine);
    }
    return out;
}

complex_vector freqz_at(const polynomial& b, const polynomial& a, const complex_vector& zinv) {
    complex_vector out;
    out.reserve(zinv.size());
    for (const auto& z : zinv)
        out.push_back(quotient(ascending(b, z), ascending(a, z)));
    return out;
}

complex_vector freqz(const polynomial& b, const polynomial& a, const std::vector<double>& W) {
    return freqz_at(b, a, unit_circle(W));
}

std::vector<double> logspace(double a, double b, std::size_t n) {
    std::vector<double> out(n);
    if (n == 1) {
        out[0] = std::pow(10.0, b);
        return out;
    }
    const double step = (b - a) / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::pow(10.0, a + static_cast<double>(i) * step);
    return out;
}

} // namespace loop_engine
