#pragma once

#include "engine/loop_model.h"
#include "engine/named_values.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace loop_engine {

enum class filter_shape { butter, bessel, cheby1, cheby2, elliptical };

// "butter", "bessel", "cheby1", "cheby2" and "elliptical" (the design
// window's shape names).
std::span<const named_value<filter_shape>> shape_names();
std::optional<filter_shape> shape_from_name(std::string_view name);

// The ideal closed loop of order n: a complex pair of natural frequency fco
// and quality factor Q, and for n = 3 a real pole fc1 (Hz); n = 1 has the
// single real pole fco.
struct ideal_poles {
    double fco = 0.0;
    double fc1 = 0.0;
    double Q = 0.0;
};
ideal_poles place_ideal_poles(double fo, int n, filter_shape shape, double pripple, double sripple);
// From prototype poles p in Hz (any order; conjugates alike): n = 2 takes
// fco = fo and Q of p[0]; n = 3 scales the pair and the real pole (imaginary
// part under 1 % of the real part) to the geometric mean fo.
ideal_poles ideal_poles_from_prototype(double fo, int n, const complex_vector& p);

// The closed-form open loop whose ideal closed loop has the shape's poles at
// fo (and, for type 2, the zero at fz = fo * fz_over_fo). Ripples are read
// only by the shapes that need them. Empty after the console lines of an
// impossible order or type.
std::optional<open_loop_values> ideal_closed_to_ideal_open(double fo, double fz_over_fo, int n,
                                                           int type, filter_shape shape,
                                                           double pripple, double sripple,
                                                           dialog_sink& sink);

// One Newton step by 1 % finite differences that moves the dominant poles of
// the loop with parasitics towards the ideal ones. fz stays; unused
// parameters come back 0. Unchanged when a dominant-pole search fails.
open_loop_values update_filter_values(const open_loop_values& v, int n, int type,
                                      const polynomial& para_zeros, const polynomial& para_poles,
                                      std::complex<double> complex_pole_ideal,
                                      double real_pole_ideal, dialog_sink& sink);

// The synthesis: the ideal values corrected by at most 300 Newton steps until
// the realised dominant poles are within 0.1 % of the ideal ones. Failures
// show "Error: dominant poles out of range" and return the last measured
// values. Empty when no loop can be formed at all (impossible order or type,
// or parasitic polynomials of unequal length); the caller then ends the run.
// passes, when given, receives the number of the last pass begun.
std::optional<open_loop_values>
calc_open_loop_values(double fo, double fz_over_fo, int n, int type, filter_shape shape,
                      const polynomial& para_zeros, const polynomial& para_poles, double pripple,
                      double sripple, dialog_sink& sink, int* passes = nullptr);

// The texts of the window's result fields, "%5.3e" each; empty where the
// order or type has no such parameter.
struct result_texts {
    std::string k_value;
    std::string fp_value;
    std::string fz_value;
    std::string qp_value;
};
result_texts format_result_fields(const open_loop_values& v, int pll_order, int pll_type);

} // namespace loop_engine
