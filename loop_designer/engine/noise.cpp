/*
 * Predicts the output noise spectra of a closed loop and the rms jitter they add up to.
 * prepare_noise checks the entries and computes what does not depend on the loop: the frequency
 * grid and each source's own density on it. noise_case then weights those densities with one
 * loop's response, sums them and integrates the total, so one setup can serve several loops. The
 * source flags in the setup decide which vectors are filled, and later steps must test them before
 * indexing. jitter_range gathers the results of several cases for jitter_text to print.
 */
#include "engine/noise.h"

#include "engine/numeric/response.h"

#include <cmath>
#include <cstdio>

namespace loop_engine {

namespace {

// Added to each source's spectrum so that it stays above zero where the source or its weight
// vanishes, and a logarithm of it stays finite.
constexpr double floor_density = 1e-300;

double db_to_power(double level) {
    return std::pow(10.0, level / 10.0);
}

double optional_value(const entry_value& v, std::size_t one_based, double fallback) {
    return v.size() >= one_based ? v.at(one_based - 1) : fallback;
}

// (corner/f)^slope; the common exponent 1 and an absent corner spare the pow.
double one_over_f(double corner, double f, double slope) {
    if (slope == 1.0)
        return corner / f;
    // A slope of 0 must go on to pow, because pow(0, 0) is 1.
    if (corner == 0.0 && slope > 0.0)
        return 0.0;
    return std::pow(corner / f, slope);
}

// Needs s.f and a positive s.ref_freq already set. The first row is the numerator of the transfer
// function and the second its denominator; a single row gets the denominator 1. At half the
// reference frequency z is -1, so a2 is 4 pi^2/4 = pi^2.
std::vector<double> sd_shape(const noise_setup& s, const entry_value& sd_val) {
    std::vector<double> W(s.f.size());
    for (std::size_t i = 0; i < W.size(); ++i)
        W[i] = two_pi * s.f[i] / s.ref_freq;
    const auto& rows = sd_val.rows;
    const auto z = unit_circle(W);
    const auto ntf = rows.size() > 1 ? freqz_at(rows[0], rows[1], z) : freqz_at(rows[0], {1.0}, z);
    std::vector<double> out(W.size());
    for (std::size_t i = 0; i < W.size(); ++i) {
        // |A|^2 of A = freqz(2 pi, [1 -1]) = 2 pi/(1 - e^-jW): 4 pi^2/|1 - e^-jW|^2.
        const double a2 = four_pi_squared / std::norm(1.0 - z[i]);
        out[i] = 0.08333333333333333 * std::norm(ntf[i]) * a2;
    }
    return out;
}

} // namespace

std::optional<std::vector<double>> frequency_grid(const entry_value& xmin_val,
                                                  const entry_value& xmax_val, double fo,
                                                  dialog_sink& sink) {
    double low = fo / 10.0;
    double high = 100.0 * fo;
    // Both limits must be given to replace the default span; one alone is ignored. With fo = 100
    // kHz the default runs from 10 kHz to 10 MHz.
    if (xmin_val.is_defined() && xmax_val.is_defined()) {
        if (xmin_val.first() <= 0.0) {
            sink.error_dialog("Error: xmin <= 0.0!", "xmin <= 0.0");
            return std::nullopt;
        }
        low = xmin_val.first();
        high = xmax_val.first();
    }
    return logspace(std::log10(low), std::log10(high), 1000);
}

std::optional<noise_setup> prepare_noise(const noise_inputs& in, dialog_sink& sink) {
    if (in.ref_freq_val.is_undefined()) {
        sink.error_dialog("Error: ref freq is undefined!", "ref freq undefined");
        return std::nullopt;
    }
    if (in.out_freq_val.is_undefined()) {
        sink.error_dialog("Error: out freq is undefined!", "out freq undefined");
        return std::nullopt;
    }
    noise_setup s;
    s.present.sd = in.sd_val.is_defined();
    s.present.pfd = !std::isnan(in.ch_pump_val.first());
    // Either VCO entry alone marks the source as present, so that a half-filled pair reaches the
    // message naming the missing half below.
    s.present.vco = in.vco_val.is_defined() || in.freq_offset_val.is_defined();
    // Tests the VCO level itself, not the flag: an offset with no other source is reported as no
    // source at all.
    if (!s.present.sd && in.vco_val.is_undefined() && !s.present.pfd) {
        sink.error_dialog("Error: no noise sources defined!", "noise sources undefined");
        return std::nullopt;
    }
    s.ref_freq = in.ref_freq_val.first();
    s.out_freq = in.out_freq_val.first();
    if (s.ref_freq <= 0.0) {
        sink.error_dialog("Error: ref freq <= 0.0!", "ref freq <= 0.0");
        return std::nullopt;
    }
    auto grid = frequency_grid(in.xmin_val, in.xmax_val, in.fo, sink);
    if (!grid)
        return std::nullopt;
    s.f = std::move(*grid);
    s.w.resize(s.f.size());
    for (std::size_t i = 0; i < s.f.size(); ++i)
        s.w[i] = two_pi * s.f[i];

    if (s.present.sd)
        s.sd_noise = sd_shape(s, in.sd_val);

    if (s.present.vco) {
        if (in.vco_val.is_undefined()) {
            sink.error_dialog("Error: vco noise undefined!", "vco noise undefined");
            return std::nullopt;
        }
        if (in.freq_offset_val.is_undefined()) {
            sink.error_dialog("Error: vco offset undefined!", "vco offset undefined");
            return std::nullopt;
        }
        const double level = db_to_power(in.vco_val.first());
        const double f_off = in.freq_offset_val.first();
        const double corner = optional_value(in.vco_val, 2, 0.0);
        // The third entry is the steep region's slope in dB per decade, its sign ignored. The
        // squared ratio below already gives 20 of them, so only the excess is kept: -30 becomes
        // 30/10 - 2 = 1.
        const double slope = in.vco_val.size() >= 3 ? std::abs(in.vco_val.at(2)) / 10.0 - 2.0 : 1.0;
        s.vco_noise.resize(s.f.size());
        for (std::size_t i = 0; i < s.f.size(); ++i) {
            const double ratio = f_off / s.f[i];
            // The level holds at f_off and falls with the square of frequency: -120 dB at 1 MHz is
            // -100 dB at 100 kHz. A corner at that same 100 kHz doubles it there.
            s.vco_noise[i] = ratio * ratio * level * (1.0 + one_over_f(corner, s.f[i], slope));
        }
    }

    if (s.present.pfd) {
        s.pfd_noise = level_with_corner(in.ch_pump_val, s.f);
    }
    return s;
}

// A flat level that rises below the corner and is doubled at the corner itself. Unlike the VCO's,
// this slope has nothing subtracted, since the base is flat: -10 gives the exponent 1, the same as
// leaving the entry out.
std::vector<double> level_with_corner(const entry_value& v, const std::vector<double>& f) {
    const double level = db_to_power(v.first());
    const double corner = optional_value(v, 2, 0.0);
    const double slope = v.size() >= 3 ? std::abs(v.at(2)) / 10.0 : 1.0;
    std::vector<double> out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i)
        out[i] = level * (1.0 + one_over_f(corner, f[i], slope));
    return out;
}

noise_spectra noise_case(const noise_setup& s, const closed_loop& loop) {
    return noise_case(s, freqs(loop.closed_zeros, loop.closed_poles, s.w));
}

// g is the closed-loop response at the points of s.f, in the same order and at least as long. The
// S-D and detector noise are shaped by g, the VCO by 1 - g: where g is near 1 the loop suppresses
// the VCO, and where g falls to 0 the VCO's noise passes unchanged.
noise_spectra noise_case(const noise_setup& s, const std::vector<std::complex<double>>& g) {
    const std::size_t n = s.f.size();
    noise_spectra out;
    out.S_tn.assign(n, 0.0);
    if (s.present.sd) {
        out.S_sd.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out.S_sd[i] = s.ref_freq * std::norm(g[i] / s.ref_freq) * s.sd_noise[i] + floor_density;
    }
    if (s.present.vco) {
        out.S_vco.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out.S_vco[i] = s.vco_noise[i] * std::norm(1.0 - g[i]) + floor_density;
    }
    if (s.present.pfd) {
        out.S_pfd.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out.S_pfd[i] = s.pfd_noise[i] * std::norm(g[i]) + floor_density;
    }
    // The total in the order the curves are drawn: S-D, detector, VCO.
    for (std::size_t i = 0; i < n; ++i) {
        double total = 0.0;
        if (s.present.sd)
            total = out.S_sd[i];
        if (s.present.pfd)
            total += out.S_pfd[i];
        if (s.present.vco)
            total += out.S_vco[i];
        out.S_tn[i] = total;
    }

    // Only the grid's span is integrated, so changing xmin or xmax changes the jitter.
    out.integ_noise = integrate_density(s.f, out.S_tn);
    out.rms_jitter = jitter_fs(out.integ_noise, s.out_freq);
    return out;
}

double integrate_density(const std::vector<double>& f, const std::vector<double>& density) {
    // Trapezoids over increasing frequency: a grid given from high to low
    // (xmin above xmax) would otherwise sum to a negative integral.
    const std::size_t n = f.size();
    const bool descending = n > 1 && f.front() > f.back();
    double integ = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        // Walks a descending grid from its end, so that f[i] - f[prev] stays positive: with n = 4,
        // k = 1 pairs points 2 and 3, and k = 3 pairs 0 and 1. Fewer than two points give 0.
        const std::size_t i = descending ? n - k - 1 : k;
        const std::size_t prev = descending ? i + 1 : i - 1;
        integ += (density[i] + density[prev]) / 2.0 * (f[i] - f[prev]);
    }
    return integ;
}

double jitter_fs(double integrated, double out_freq) {
    // The factor 2 counts both sidebands; the root is in radians, then becomes cycles, seconds and
    // femtoseconds. An integral of 5e-7 is 1e-3 rad, about 159 fs at 1 GHz.
    return std::sqrt(2.0 * integrated) / two_pi / out_freq * 1e15;
}

double phase_error_rad(double integrated) {
    return std::sqrt(2.0 * integrated);
}

// The curves point into spectra, which must outlive them.
std::vector<noise_curve> noise_plot_curves(const noise_sources& present,
                                           const noise_spectra& spectra) {
    std::vector<noise_curve> out;
    if (present.sd)
        out.push_back({"S-D Noise", &spectra.S_sd});
    if (present.pfd)
        out.push_back({"Detector Noise", &spectra.S_pfd});
    if (present.vco)
        out.push_back({"VCO Noise", &spectra.S_vco});
    // With a single source the total would only repeat its curve.
    if (out.size() > 1)
        out.push_back({"Total Noise", &spectra.S_tn});
    return out;
}

int num_noise_lines(const noise_sources& present) {
    // Indexed by the number of sources; two or more add the total, matching noise_plot_curves.
    static constexpr int lines[] = {0, 1, 3, 4};
    return lines[present.count()];
}

// The two tests are independent because one value may have to set both bounds. A NaN fails both
// and leaves the range as it was.
void jitter_range::add(double rms_jitter) {
    if (rms_jitter < jitter_min)
        jitter_min = rms_jitter;
    if (rms_jitter > jitter_max)
        jitter_max = rms_jitter;
}

std::string jitter_text(const jitter_range& r) {
    // The mean picks one unit for both ends: 800 and 1400 fs average 1100, so they print as 0.800
    // ps and 1.400 ps. A mean of exactly 1000 stays in fs.
    const double mean = (r.jitter_min + r.jitter_max) / 2.0;
    const char* unit = "fs";
    double scale = 1.0;
    if (mean > 1e6) {
        unit = "ns";
        scale = 1e-06;
    } else if (mean > 1000.0) {
        unit = "ps";
        scale = 0.001;
    }
    char buffer[128];
    if (r.jitter_max == r.jitter_min)
        std::snprintf(buffer, sizeof buffer, "%5.3f %s", mean * scale, unit);
    else
        std::snprintf(buffer, sizeof buffer, "%5.3f %s (min), %5.3f %s (max)", r.jitter_min * scale,
                      unit, r.jitter_max * scale, unit);
    return buffer;
}

} // namespace loop_engine
