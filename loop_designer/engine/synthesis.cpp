/*
 * Finds the open-loop values K, fp, fz and Qp whose closed loop has the poles of a chosen filter
 * shape. place_ideal_poles sets the target and solve_open_loop inverts it in closed form, without
 * parasitics. calc_open_loop_values then measures the dominant poles of the loop with parasitics
 * and corrects the values through update_filter_values until they match. The target and the
 * corrected loop are both measured by realised_poles, which keeps them comparable.
 */
#include "engine/synthesis.h"

#include "engine/numeric/linear.h"
#include "engine/numeric/prototypes.h"

#include <cmath>
#include <cstdio>

namespace loop_engine {

namespace {

// The common factor of 2 pi does not reach the result: Q is a ratio of pole parts, and the
// frequencies are set from fo or rescaled to it.
ideal_poles from_prototype(double fo, int n, const analog_prototype& proto) {
    complex_vector p = proto.poles;
    for (auto& x : p)
        x /= two_pi;
    return ideal_poles_from_prototype(fo, n, p);
}

} // namespace

ideal_poles ideal_poles_from_prototype(double fo, int n, const complex_vector& p) {
    ideal_poles out;
    if (n == 2) {
        out.fco = fo;
        // The conjugates share magnitude and real part, so p[0] serves for the pair. A pole at -1
        // + j gives 1.414 / 2 = 0.707, and a pole in the left half-plane gives a positive Q.
        out.Q = std::abs(p[0]) / (-2.0 * p[0].real());
        return out;
    }
    // A real pole keeps an imaginary part below 1 % of its real part (a root
    // finder may leave a trace); the last of each kind wins.
    std::size_t i_real = 0;
    std::size_t i_complex = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (std::abs(p[i].imag()) < 0.01 * std::abs(p[i].real()))
            i_real = i;
        else
            i_complex = i;
    }
    // The prototype must hold both a real pole and a complex pair; an index that found no match
    // stays at 0 and would pick a pole of the wrong kind.
    out.fco = std::abs(p[i_complex]);
    out.fc1 = std::abs(p[i_real]);
    // Makes fco * fco * fc1 equal to fo cubed. With fo = 1 and both frequencies at 2 the product
    // is 8, the scale is 0.5 and both become 1. Q is a ratio, so it needs no scaling.
    const double scale = fo * std::pow(1.0 / (out.fco * out.fco * out.fc1), 0.3333333333333333);
    out.fco *= scale;
    out.fc1 *= scale;
    out.Q = std::abs(p[i_complex]) / (-2.0 * p[i_complex].real());
    return out;
}

// Order 1 has the same single pole for every shape. The Bessel and Butterworth branches treat any
// order other than 2 as 3, so the order must be checked before the call.
ideal_poles place_ideal_poles(double fo, int n, filter_shape shape, double pripple,
                              double sripple) {
    if (n == 1)
        return {fo, 0.0, 0.0};
    switch (shape) {
    case filter_shape::bessel:
        return n == 2 ? ideal_poles{fo, 0.0, 0.577} : ideal_poles{1.0305 * fo, 0.9416 * fo, 0.691};
    case filter_shape::butter:
        return n == 2 ? ideal_poles{fo, 0.0, 0.707} : ideal_poles{fo, fo, 1.0};
    case filter_shape::cheby1:
        return from_prototype(fo, n, cheby1(n, pripple));
    case filter_shape::cheby2:
        return from_prototype(fo, n, cheby2(n, sripple));
    case filter_shape::elliptical:
        return from_prototype(fo, n, ellip(n, pripple, sripple));
    }
    return {};
}

namespace {

// The formulas come from matching the coefficients of the closed loop's characteristic polynomial
// with those of the wanted poles. For type 1 and n = 2, fco = 1 MHz with Q = 0.707 gives fp =
// 1.414 MHz and K = 4.44e6.
open_loop_values solve_open_loop(const ideal_poles& ip, double fz, int n, int type) {
    const double fco = ip.fco;
    const double fc1 = ip.fc1;
    const double Q = ip.Q;
    open_loop_values v;
    v.fz = fz;
    if (type == 1) {
        if (n == 1) {
            v.K = two_pi * fco;
        } else if (n == 2) {
            v.K = two_pi * fco * Q;
            v.fp = fco / Q;
        } else {
            v.K = two_pi * fco * Q / (1.0 + fco * Q / fc1);
            v.fp = fco * std::sqrt(two_pi * fc1 / v.K);
            v.Qp = Q * v.fp / (fco + fc1 * Q);
        }
        return v;
    }
    // A type 2 loop has one more real closed-loop pole, fcp, which the zero fixes: 1/fz equals the
    // sum of the reciprocals of the closed-loop poles, where the complex pair contributes 1/(fco *
    // Q). For n = 1 and fz = 0.1 * fco this leaves 1/fcp = 9/fco. fz must stay low enough for that
    // difference to remain positive, or fcp turns infinite or negative.
    if (n == 1) {
        const double fcp = 1.0 / (1.0 / fz - 1.0 / fco);
        v.K = four_pi_squared * fco * fcp;
    } else if (n == 2) {
        const double fcp = 1.0 / (1.0 / fz - 1.0 / (fco * Q));
        v.K = four_pi_squared * fco * Q / (1.0 / fcp + Q / fco);
        v.fp = fco * (1.0 / Q + fcp / fco);
    } else {
        const double fcp = 1.0 / (1.0 / fz - 1.0 / fc1 - 1.0 / (fco * Q));
        v.K = four_pi_squared * fco * Q /
              (Q * (fco / (fc1 * fcp) + 1.0 / fco) + 1.0 / fc1 + 1.0 / fcp);
        v.fp = fco * std::sqrt(four_pi_squared * fc1 * fcp / v.K);
        v.Qp = Q * v.fp / (fco + Q * (fcp + fc1));
    }
    return v;
}

// The error vector layout of the Newton step: [real] for n = 1, [Re, Im] for
// n = 2, [Re, Im, real] for n = 3.
Eigen::VectorXd pole_vector(int n, std::complex<double> c, double r) {
    Eigen::VectorXd out(n);
    if (n == 1) {
        out(0) = r;
        return out;
    }
    out(0) = c.real();
    out(1) = c.imag();
    if (n == 3)
        out(2) = r;
    return out;
}

// Fails in two ways that callers must both test: an empty result when no loop can be formed, and a
// result whose found() is false when the dominant-pole search fails.
std::optional<dominant_poles> realised_poles(const open_loop_values& v, int n, int type,
                                             const polynomial& para_zeros,
                                             const polynomial& para_poles, dialog_sink& sink) {
    const auto loop = open_to_closed(v, n, type, para_zeros, para_poles, sink);
    if (!loop)
        return std::nullopt;
    return dominant_pole_values(n, loop->closed_poles, sink);
}

void dominant_pole_problem(dialog_sink& sink) {
    sink.error_dialog("Error: dominant poles out of range", "dominant pole problem");
}

// For example, 1234567 becomes 1.235e+06.
std::string e_format(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%5.3e", x);
    return buffer;
}

} // namespace

std::span<const named_value<filter_shape>> shape_names() {
    // Static storage keeps the returned span valid after the function ends.
    static constexpr named_value<filter_shape> names[] = {{filter_shape::butter, "butter"},
                                                          {filter_shape::bessel, "bessel"},
                                                          {filter_shape::cheby1, "cheby1"},
                                                          {filter_shape::cheby2, "cheby2"},
                                                          {filter_shape::elliptical, "elliptical"}};
    return names;
}

std::optional<filter_shape> shape_from_name(std::string_view name) {
    return value_named(shape_names(), name);
}

std::optional<open_loop_values> ideal_closed_to_ideal_open(double fo, double fz_over_fo, int n,
                                                           int type, filter_shape shape,
                                                           double pripple, double sripple,
                                                           dialog_sink& sink) {
    // The order is checked first, so an impossible order stops the call before the type is looked
    // at.
    if (!check_order(n, sink) || !check_type(type, sink))
        return std::nullopt;
    // Type 1 has no zero, so fz_over_fo is ignored there and fz is 0.
    const double fz = type == 2 ? fo * fz_over_fo : 0.0;
    return solve_open_loop(place_ideal_poles(fo, n, shape, pripple, sripple), fz, n, type);
}

open_loop_values update_filter_values(const open_loop_values& v, int n, int type,
                                      const polynomial& para_zeros, const polynomial& para_poles,
                                      std::complex<double> complex_pole_ideal,
                                      double real_pole_ideal, dialog_sink& sink) {
    const auto now = realised_poles(v, n, type, para_zeros, para_poles, sink);
    if (!now || !now->found())
        return v;
    // The distance the dominant poles still have to travel, in the same layout as the columns
    // below.
    const Eigen::VectorXd delta_main =
        pole_vector(n, complex_pole_ideal - now->complex_pole, real_pole_ideal - now->real_pole);

    Eigen::MatrixXd columns(n, n);
    for (int j = 0; j < n; ++j) {
        open_loop_values raised = v;
        // Column j belongs to K, fp or Qp in that order, and h is read back in the same order at
        // the end. Only the first n parameters are raised.
        double& parameter = j == 0 ? raised.K : (j == 1 ? raised.fp : raised.Qp);
        // Taking the magnitude raises a negative parameter as well. A parameter of 0 would not
        // move and would leave a column of zeros.
        parameter += std::abs(parameter) / 100.0;
        const auto moved = realised_poles(raised, n, type, para_zeros, para_poles, sink);
        if (!moved || !moved->found())
            return v;
        // The pole shift is kept per 1 % step and not divided by the change in the parameter. The
        // solution h is therefore a count of such steps: h(0) = 2.5 raises K by 2.5 %.
        columns.col(j) = pole_vector(n, moved->complex_pole - now->complex_pole,
                                     moved->real_pole - now->real_pole);
    }
    const Eigen::VectorXd h = solve_square(columns, delta_main);

    open_loop_values out = v;
    out.fp = 0.0;
    out.Qp = 0.0;
    if (n == 1) {
        // With no error left, K stays as it is and h is not used.
        if (delta_main.norm() > 0.0)
            out.K = v.K + h(0) * std::abs(v.K) / 100.0;
        return out;
    }
    out.K = v.K + h(0) * std::abs(v.K) / 100.0;
    out.fp = v.fp + h(1) * std::abs(v.fp) / 100.0;
    if (n == 3)
        out.Qp = v.Qp + h(2) * std::abs(v.Qp) / 100.0;
    return out;
}

std::optional<open_loop_values>
calc_open_loop_values(double fo, double fz_over_fo, int n, int type, filter_shape shape,
                      const polynomial& para_zeros, const polynomial& para_poles, double pripple,
                      double sripple, dialog_sink& sink, int* passes) {
    auto current =
        ideal_closed_to_ideal_open(fo, fz_over_fo, n, type, shape, pripple, sripple, sink);
    // The lengths are compared before any Newton pass, so polynomials left unequal by a failed
    // parasitic check never reach the loop.
    if (!current || para_zeros.size() != para_poles.size())
        return std::nullopt;

    // Unit polynomials stand for no parasitics, so this measures the poles the closed-form values
    // really give.
    const auto ideal = realised_poles(*current, n, type, {1.0}, {1.0}, sink);
    if (!ideal || !ideal->found()) {
        dominant_pole_problem(sink);
        return current;
    }
    const double mag_ideal =
        std::sqrt(std::norm(ideal->complex_pole) + ideal->real_pole * ideal->real_pole);
    for (int iteration_number = 1;; ++iteration_number) {
        // Written before the pass does any work, so the count also includes a pass that ends in
        // failure.
        if (passes != nullptr)
            *passes = iteration_number;
        const open_loop_values next = update_filter_values(
            *current, n, type, para_zeros, para_poles, ideal->complex_pole, ideal->real_pole, sink);
        const auto now = realised_poles(*current, n, type, para_zeros, para_poles, sink);
        // Passes 1 to 300 may replace the values. Pass 301 stops here, ahead of the distance test,
        // and returns what the 300th correction left. A correction that would make K zero or
        // negative is dropped in favour of the values it started from.
        if (!now || !now->found() || iteration_number > 300 || next.K <= 0.0) {
            dominant_pole_problem(sink);
            return current;
        }
        const double dr = now->real_pole - ideal->real_pole;
        const double distance =
            std::sqrt(std::norm(now->complex_pole - ideal->complex_pole) + dr * dr);
        // The poles just measured belong to current, so current is returned and next, which has
        // not been measured, is discarded.
        if (distance / mag_ideal < 0.001)
            return current;
        *current = next;
    }
}

result_texts format_result_fields(const open_loop_values& v, int pll_order, int pll_type) {
    result_texts out;
    out.k_value = e_format(v.K);
    if (pll_order != 1)
        out.fp_value = e_format(v.fp);
    if (pll_type == 2)
        out.fz_value = e_format(v.fz);
    if (pll_order == 3)
        out.qp_value = e_format(v.Qp);
    return out;
}

} // namespace loop_engine
