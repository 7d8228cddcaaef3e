/*
 * Turns a design's gain, pole, zero and Q into polynomials in s with the highest power first,
 * closes the loop on them and picks out the dominant closed-loop poles. open_to_closed takes the
 * ideal loop from open_loop_polynomials, multiplies the parasitics in and adds numerator to
 * denominator; the resulting closed_poles is what dominant_pole_values factors. No state is kept
 * between calls, and an order or type out of range is reported to the sink before any polynomial
 * is built from it.
 */
#include "engine/loop_model.h"

#include <cmath>
#include <cstdio>

namespace loop_engine {

namespace {

std::string format_int(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

bool check_order(int n, dialog_sink& sink) {
    if (n >= 1 && n <= 3)
        return true;
    sink.console_line("error:  order must be either 1, 2, or 3");
    sink.console_line(format_int("  in this case, order is %d", n));
    return false;
}

bool check_type(int type, dialog_sink& sink) {
    if (type == 1 || type == 2)
        return true;
    sink.console_line("error:  type must be either 1 or 2");
    sink.console_line(format_int("  in this case, type is %d", type));
    return false;
}

open_loop open_loop_polynomials(const open_loop_values& v, int n, int type) {
    const double wp = two_pi * v.fp;
    const double wz = two_pi * v.fz;
    open_loop out;
    // Order 2 of type 2 ends as {1/wp, 1, 0, 0}, which is s^2 (s/wp + 1). The default branch takes
    // every order other than 1 and 2, so the order must be checked first.
    switch (n) {
    case 1:
        out.open_poles = {1.0};
        break;
    case 2:
        out.open_poles = {1.0 / wp, 1.0};
        break;
    default:
        out.open_poles = {1.0 / (wp * wp), 1.0 / (wp * v.Qp), 1.0};
        break;
    }
    // One integrator for type 1, two for type 2.
    out.open_poles.insert(out.open_poles.end(), static_cast<std::size_t>(type), 0.0);

    // Leading zeros pad the numerator to the denominator's length, which open_to_closed relies on
    // to add them index by index.
    out.open_zeros.assign(out.open_poles.size(), 0.0);
    out.open_zeros.back() = v.K;
    if (type == 2)
        out.open_zeros[out.open_zeros.size() - 2] = v.K / wz;
    return out;
}

std::optional<closed_loop> open_to_closed(const open_loop_values& v, int n, int type,
                                          const polynomial& para_zeros,
                                          const polynomial& para_poles, dialog_sink& sink) {
    if (!check_order(n, sink) || !check_type(type, sink))
        return std::nullopt;
    if (para_zeros.size() != para_poles.size())
        return std::nullopt;

    const open_loop open = open_loop_polynomials(v, n, type);
    closed_loop out;
    out.closed_zeros = conv(open.open_zeros, para_zeros);
    out.closed_poles = conv(open.open_poles, para_poles);
    // G/(1 + G) is zeros/(poles + zeros), and equal lengths put equal powers at equal indices.
    // Order 1, type 1 without parasitics: {1, 0} + {0, K} = {1, K}, a pole at -K rad/s.
    for (std::size_t i = 0; i < out.closed_poles.size(); ++i)
        out.closed_poles[i] += out.closed_zeros[i];
    return out;
}

std::optional<dominant_poles> dominant_pole_values(int n, const polynomial& closed_poles,
                                                   dialog_sink& sink) {
    if (!check_order(n, sink))
        return std::nullopt;
    complex_vector closed_roots = roots(closed_poles);
    for (auto& r : closed_roots)
        r /= two_pi;

    dominant_poles out;
    if (n == 1) {
        // Strictly smaller only: the first of equal magnitudes wins.
        bool have = false;
        double smallest = 0.0;
        for (const auto& r : closed_roots)
            if (!have || std::abs(r) < smallest) {
                smallest = std::abs(r);
                have = true;
            }
        out.real_pole = smallest;
        return out;
    }

    // A small imaginary part still counts as real: -10 + 0.5j is real, -10 + 2j is complex.
    const auto is_complex = [](std::complex<double> r) {
        return std::abs(r.imag()) > std::abs(r.real()) / 10.0;
    };
    double re = 0.0;
    double im = 0.0;
    double running_min = 1e100;
    for (const auto& r : closed_roots)
        if (is_complex(r) && std::abs(r) < running_min) {
            running_min = std::abs(r);
            re = std::abs(r.real());
            im = std::abs(r.imag());
        }

    // The real pole kept is the one nearest the pair's magnitude, not the smallest: beside 3 ± 4j
    // (magnitude 5), 6 wins over 1.
    if (n == 3) {
        const double natural = std::sqrt(re * re + im * im);
        running_min = 1e100;
        for (const auto& r : closed_roots) {
            if (is_complex(r))
                continue;
            const double distance = std::abs(std::abs(r.real()) - natural);
            if (distance < running_min) {
                running_min = distance;
                out.real_pole = std::abs(r.real());
            }
        }
        if (running_min == 1e100) {
            sink.error_dialog("Error: parasitic poles/zeros are too close to dominant ones!",
                              "paris. poles/zeros too low in frequency");
            return dominant_poles{};
        }
    }
    out.complex_pole = {re, im};
    return out;
}

} // namespace loop_engine
