#pragma once

#include <complex>
#include <vector>

namespace loop_engine {

// Coefficients, highest power first.
using polynomial = std::vector<double>;
using complex_vector = std::vector<std::complex<double>>;

// Polynomial product.
polynomial conv(const polynomial& a, const polynomial& b);
complex_vector conv(const complex_vector& a, const complex_vector& b);

// Roots as the eigenvalues of the balanced companion matrix. Leading zeros
// are dropped (no infinite roots), trailing zeros give roots at 0. An empty
// or constant polynomial has no roots; one with a NaN or infinite
// coefficient has NaN roots.
complex_vector roots(const polynomial& p);

// Value of p at x (Horner).
std::complex<double> polyval(const polynomial& p, std::complex<double> x);
std::complex<double> polyval(const complex_vector& p, std::complex<double> x);

// Monic polynomial with the given roots.
complex_vector poly(const complex_vector& r);

} // namespace loop_engine
