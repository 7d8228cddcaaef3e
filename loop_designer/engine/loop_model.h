#pragma once

#include "engine/dialog_sink.h"
#include "engine/numeric/polynomial.h"

#include <complex>
#include <optional>

namespace loop_engine {

// 2*pi, 4*pi^2 and 1/(2*pi) as the loop formulas use them.
inline constexpr double two_pi = 6.283185307179586;
inline constexpr double four_pi_squared = 39.47841760435743;
inline constexpr double one_over_two_pi = 0.15915494309189535;

// The open-loop parameters of a design: gain K, pole fp, zero fz (Hz) and
// quality factor Qp. Parameters the order or type does not use are 0.
struct open_loop_values {
    double K = 0.0;
    double fp = 0.0;
    double fz = 0.0;
    double Qp = 0.0;
};

// H(s) = closed_zeros(s)/closed_poles(s), s in rad/s.
struct closed_loop {
    polynomial closed_poles;
    polynomial closed_zeros;
};

// The dominant closed-loop poles in Hz: the first-quadrant image of the
// dominant complex pair and a non-negative real pole. (0, 0) means not found.
struct dominant_poles {
    std::complex<double> complex_pole{0.0, 0.0};
    double real_pole = 0.0;

    bool found() const { return !(complex_pole == std::complex<double>(0.0) && real_pole == 0.0); }
};

// Writes the two console lines of an order outside 1..3 and returns false.
bool check_order(int n, dialog_sink& sink);
// Writes the two console lines of a type outside 1..2 and returns false.
bool check_type(int type, dialog_sink& sink);

// The open loop G(s) = open_zeros(s)/open_poles(s) of this type and order
// without parasitics, s in rad/s (the loop model's table). The order and type
// must already be checked.
struct open_loop {
    polynomial open_zeros;
    polynomial open_poles;
};
open_loop open_loop_polynomials(const open_loop_values& v, int n, int type);

// The closed loop G/(1 + G) of the open loop of this type and order with the
// parasitic polynomials (pass {1} and {1} for the ideal loop). Empty after the
// console lines of an impossible order or type, and when the two parasitic
// polynomials differ in length (a failed parasitic check leaves them
// unpadded; such a loop cannot be formed).
std::optional<closed_loop> open_to_closed(const open_loop_values& v, int n, int type,
                                          const polynomial& para_zeros,
                                          const polynomial& para_poles, dialog_sink& sink);

// The dominant poles of a closed loop of order n. For n = 3 with no real pole
// left beside the complex pair it shows the "too close" dialog and returns
// (0, 0). Empty after the console lines of an impossible order.
std::optional<dominant_poles> dominant_pole_values(int n, const polynomial& closed_poles,
                                                   dialog_sink& sink);

} // namespace loop_engine
