#pragma once

// The phase noise of the loop as built: the noise plot's own sources (sigma-
// delta, detector, VCO) beside the noise of the filter's parts (each
// resistor, each op-amp), the reference oscillator, the synthesizer's in-band
// floor from its figure of merit and a measured free-running VCO, each
// shaped by the case's closed loop g as the noise plot forms it; their total
// and, over the grid, each one's share of the integrated noise, the RMS
// jitter and the phase error.
//
// A part's noise voltage v at the VCO input gives L = 1/2 v^2 (Kv/f)^2
// |1 - g|^2 at the output; the reference L_ref N^2 |g|^2; the floor |g|^2;
// the VCO table |1 - g|^2. Densities are single-sideband, linear (the plot's
// unit, shown in dBc/Hz).
#include "engine/circuit/circuit.h"
#include "engine/circuit/output_noise.h"
#include "engine/entry_value.h"
#include "engine/loop_model.h"
#include "engine/noise.h"
#include "engine/parts/checked.h"

#include <optional>
#include <string>
#include <vector>

namespace loop_engine::parts {

// The synthesizer's figure of merit (dBc/Hz normalised to 1 Hz of
// comparison frequency) and its optional flicker figure (dBc/Hz normalised
// to a 1 GHz carrier at 10 kHz offset).
struct pll_figure_of_merit {
    double fom = 0.0;
    std::optional<double> flicker;
};

// One measured point of the free-running VCO: offset (Hz), level (dBc/Hz).
struct vco_point {
    double offset = 0.0;
    double level = 0.0;
};

struct budget_inputs {
    double temp_k = 300.0; // the resistors' temperature, K
    double opamp_en = 0.0; // V/sqrt(Hz), in series with each op-amp's plus input
    double opamp_in = 0.0; // A/sqrt(Hz), into each input of each op-amp
    entry_value ref_noise = entry_value::undefined(); // level [corner [slope]]
    std::optional<pll_figure_of_merit> pll_fom;
    std::vector<vco_point> vco_table; // empty: none; else >= 2 rows, increasing offsets
};

// The measured VCO at f: linear in dB over log10 f between the rows, and
// beyond the ends along the end segments. Linear power, not dB.
double vco_table_level(const std::vector<vco_point>& table, double f);

// Why a table cannot be used (its 1-based row and the reason), or nothing.
std::optional<std::string> vco_table_error(const std::vector<vco_point>& table);

// What a run's cases share: the grid, the plot's unshaped sources, and each
// new source before the loop shapes it.
struct budget_setup {
    noise_setup plot;
    struct unshaped {
        std::string name;
        std::vector<double> density;
        bool by_g = false; // shaped by |g|^2, else by |1 - g|^2
    };
    std::vector<unshaped> sources;
};

// The budget's sources over the setup's grid for the filter c (its output
// the VCO input, its drive the detector), with the VCO gain kv (Hz/V) and
// the divide ratio N. Refused for a VCO table that cannot be used.
checked<budget_setup> prepare_budget(noise_setup plot, const circuits::circuit& c, double kv,
                                     double N, const budget_inputs& in);

struct budget_source {
    std::string name; // "sd", "detector", "vco", a part's or op-amp's name,
                      // "reference", "pll_fom", "vco_table"
    std::vector<double> density;
    double integrated = 0.0;
};

struct noise_budget {
    std::vector<double> f; // Hz
    std::vector<budget_source> sources;
    std::vector<double> total;
    double integrated = 0.0;
    double jitter_fs = 0.0;
    double phase_error_deg = 0.0; // rms

    // The source's fraction of the integrated total.
    double share(const budget_source& s) const {
        return integrated > 0.0 ? s.integrated / integrated : 0.0;
    }
};

noise_budget budget_case(const budget_setup& setup, const closed_loop& loop);

} // namespace loop_engine::parts
