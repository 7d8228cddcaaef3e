#pragma once

#include "engine/dialog_sink.h"
#include "engine/entry_value.h"
#include "engine/loop_model.h"

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace loop_engine {

// What the noise step reads from the design.
struct noise_inputs {
    entry_value ref_freq_val = entry_value::undefined();
    entry_value out_freq_val = entry_value::undefined();
    entry_value ch_pump_val = entry_value::undefined();     // level [, 1/f corner [, slope]]
    entry_value vco_val = entry_value::undefined();         // level [, 1/f corner [, slope]]
    entry_value freq_offset_val = entry_value::undefined(); // offset of the VCO level
    entry_value sd_val = entry_value::undefined();          // NTF in z^-1, or two rows num/den
    entry_value xmin_val = entry_value::undefined();
    entry_value xmax_val = entry_value::undefined();
    double fo = 0.0;
};

struct noise_sources {
    bool sd = false;
    bool vco = false;
    bool pfd = false;
    int count() const { return int(sd) + int(vco) + int(pfd); }
};

// The 1000-point logarithmic grid from xmin to xmax when both are defined
// (after "Error: xmin <= 0.0!" for xmin at or below 0), else from fo/10 to
// 100*fo. Shared by the noise and the transfer plots.
std::optional<std::vector<double>> frequency_grid(const entry_value& xmin_val,
                                                  const entry_value& xmax_val, double fo,
                                                  dialog_sink& sink);

// The part of the noise step that no sweep case changes: the checks in their
// order, the grid and each present source before the loop shapes it. A
// failed check shows its dialog and gives nothing: the Apply run ends.
struct noise_setup {
    noise_sources present;
    double ref_freq = 0.0;
    double out_freq = 0.0;
    std::vector<double> f;        // Hz
    std::vector<double> w;        // 2*pi*f, rad/s
    std::vector<double> sd_noise; // unshaped source densities over f
    std::vector<double> vco_noise;
    std::vector<double> pfd_noise;
};
std::optional<noise_setup> prepare_noise(const noise_inputs& in, dialog_sink& sink);

// One case's spectra (rad^2/Hz, each with the 1e-300 floor; those of absent
// sources stay empty), the trapezoid integral of the total and the RMS jitter
// in femtoseconds.
struct noise_spectra {
    std::vector<double> S_sd;
    std::vector<double> S_vco;
    std::vector<double> S_pfd;
    std::vector<double> S_tn;
    double integ_noise = 0.0;
    double rms_jitter = 0.0;
};
noise_spectra noise_case(const noise_setup& setup, const closed_loop& loop);
// The same from the closed loop's response g over the setup's grid (2 pi f),
// for callers that need g for more than the plot's sources.
noise_spectra noise_case(const noise_setup& setup, const std::vector<std::complex<double>>& g);

// The trapezoid integral of a density over the grid f, taken over increasing
// frequency whichever way the grid runs.
double integrate_density(const std::vector<double>& f, const std::vector<double>& density);

// RMS jitter (fs) and phase error (radians rms) of an integrated
// single-sideband phase noise (rad^2 per the density's unit times Hz).
double jitter_fs(double integrated, double out_freq);
double phase_error_rad(double integrated);

// A level in dBc/Hz with an optional 1/f corner (Hz) and slope (dB/decade,
// default 10) as the detector entry reads them: "level [corner [slope]]",
// over f, linear.
std::vector<double> level_with_corner(const entry_value& v, const std::vector<double>& f);

// The noise plot's curves of one case, in drawing order with their legend
// entries: each present source (S-D, detector, VCO) and, with two or more,
// the total last.
struct noise_curve {
    const char* legend;
    const std::vector<double>* spectrum;
};
std::vector<noise_curve> noise_plot_curves(const noise_sources& present,
                                           const noise_spectra& spectra);

// Curves per case for the window's num_noise_lines: 1, 3 or 4 for one, two or
// three sources; 0 with none (the field then keeps its value).
int num_noise_lines(const noise_sources& present);

// The smallest and largest jitter over the cases of one run.
struct jitter_range {
    double jitter_min = 1e100;
    double jitter_max = 0.0;
    void add(double rms_jitter);
};

// The jitter field's text: one value when min and max are equal, else both,
// in ns, ps or fs chosen by their mean (strictly above 1e6 fs: ns; strictly
// above 1000 fs: ps).
std::string jitter_text(const jitter_range& range);

} // namespace loop_engine
