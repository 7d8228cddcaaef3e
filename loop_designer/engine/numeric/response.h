#pragma once

#include "engine/numeric/polynomial.h"

namespace loop_engine {

// Analog response b(jw)/a(jw) at the angular frequencies w (rad/s).
complex_vector freqs(const polynomial& b, const polynomial& a, const std::vector<double>& w);

// Digital response of b(z^-1)/a(z^-1) at the normalised angular frequencies W
// (rad/sample): sum b_k e^(-jWk) / sum a_k e^(-jWk).
complex_vector freqz(const polynomial& b, const polynomial& a, const std::vector<double>& W);

// e^(-jW) for each W, and the response of b(z^-1)/a(z^-1) at such points:
// freqz in two steps, for callers that need the points themselves too.
complex_vector unit_circle(const std::vector<double>& W);
complex_vector freqz_at(const polynomial& b, const polynomial& a, const complex_vector& zinv);

// n points from 10^a to 10^b, evenly spaced in the exponent, both ends
// included: 10^(a + i*(b - a)/(n - 1)).
std::vector<double> logspace(double a, double b, std::size_t n);

} // namespace loop_engine
