#pragma once

#include "engine/numeric/polynomial.h"

namespace loop_engine {

// An analog lowpass prototype in zero-pole-gain form (s in rad/s).
struct analog_prototype {
    complex_vector zeros;
    complex_vector poles;
    double gain = 0.0;

    // The denominator polynomial, prod (s - p), with real coefficients.
    polynomial denominator() const;
};

// Chebyshev type I of order n, passband ripple rp dB, passband edge 1 rad/s.
analog_prototype cheby1(int n, double rp);

// Chebyshev type II of order n, stopband attenuation rs dB, stopband edge 1 rad/s.
analog_prototype cheby2(int n, double rs);

// Elliptic (Cauer) of order n, passband ripple rp dB, stopband attenuation
// rs dB, passband edge 1 rad/s; the selectivity solves the degree equation.
// No such filter exists unless 0 < rp < rs: its poles and zeros are then NaN.
analog_prototype ellip(int n, double rp, double rs);

} // namespace loop_engine
