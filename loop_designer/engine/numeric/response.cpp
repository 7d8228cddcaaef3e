#include "engine/numeric/response.h"

#include <cmath>

namespace loop_engine {

namespace {

// sum c_k x^k with c in ascending powers: the z^-1 form of freqz.
std::complex<double> ascending(const polynomial& c, std::complex<double> x) {
    std::complex<double> acc = 0.0;
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        acc = acc * x + *it;
    return acc;
}

} // namespace

complex_vector freqs(const polynomial& b, const polynomial& a, const std::vector<double>& w) {
    complex_vector out;
    out.reserve(w.size());
    for (double wi : w) {
        const std::complex<double> s(0.0, wi);
        out.push_back(polyval(b, s) / polyval(a, s));
    }
    return out;
}

complex_vector freqz(const polynomial& b, const polynomial& a, const std::vector<double>& W) {
    complex_vector out;
    out.reserve(W.size());
    for (double Wi : W) {
        const std::complex<double> zinv = std::polar(1.0, -Wi);
        out.push_back(ascending(b, zinv) / ascending(a, zinv));
    }
    return out;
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
