#pragma once

#include "engine/numeric/polynomial.h"

#include <optional>

namespace loop_engine {

// The rational filter b(z^-1)/a(z^-1) one sample at a time from a zero
// state (direct form II transposed, normalised by a[0]), for callers that run
// it longer than they want to keep its output.
class iir_filter {
  public:
    iir_filter(const polynomial& b, const polynomial& a);
    double step(double x);

  private:
    std::vector<double> bn_;
    std::vector<double> an_;
    std::vector<double> state_; // state_[n-1] stays 0
};

// The same filter run over x.
std::vector<double> filter(const polynomial& b, const polynomial& a, const std::vector<double>& x);

struct discrete_transfer {
    polynomial b; // numerator in powers of z^-1
    polynomial a; // denominator in powers of z^-1
};

// Impulse-invariant discretisation of the analog b(s)/a(s) at fs samples per
// second: each pole p of multiplicity m with partial-fraction terms
// r_j/(s - p)^j becomes the z-transform of T*r_j*(nT)^(j-1)/(j-1)!*e^(pnT),
// T = 1/fs (for a simple pole T*r/(1 - e^(pT) z^-1)). A numerator of the
// same degree as the denominator leaves a direct term d, an impulse of weight
// d, which is kept as d at the first sample. Empty when a has no roots or b
// has a higher degree than a.
std::optional<discrete_transfer> impinvar(const polynomial& b, const polynomial& a, double fs);

} // namespace loop_engine
