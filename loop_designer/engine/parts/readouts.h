#pragma once

// The read-outs of one sweep case, and their reduction over a run: phase
// margin, lock time and the jitter over a band. Apply calls them per case
// with what realise_case and open_to_closed use, beside the plot.
#include "engine/noise.h"
#include "engine/parts/checked.h"
#include "engine/parts/lock_time.h"
#include "engine/parts/margins.h"

#include <cstddef>
#include <optional>

namespace loop_engine::parts {

// Crossover and margins of one case: its altered K, fp, fz, Qp and its
// parasitic polynomials.
inline margins case_margins(const open_loop_values& v, int n, int type,
                            const polynomial& para_zeros, const polynomial& para_poles, double fo) {
    return realised_margins(v, n, type, para_zeros, para_poles, fo);
}

// The noise step laid over the band [f1, f2] instead of the plot's axis: the
// jitter over the band is what a noise run with xmin = f1 and xmax = f2
// would show, whatever the plot's limits are. Refused with "Error: jitter
// band f1 <= 0!" or "Error: jitter band f1 >= f2!", or with the noise
// step's own first error (missing frequencies or sources).
checked<noise_setup> band_noise_setup(noise_inputs in, double f1, double f2);

// One case's RMS jitter (fs) over the band of the setup.
double band_jitter(const noise_setup& band, const closed_loop& loop);

// The smallest and largest of a read-out over the cases of a run, as the
// jitter is kept; cases without a value (no crossover, not settled) are
// counted apart.
struct value_range {
    std::optional<double> min;
    std::optional<double> max;
    std::size_t cases = 0;
    std::size_t missing = 0;

    void add(std::optional<double> v);
    void add(const checked<double>& v) { add(v.value); }
};

// The read-outs of one case together, for callers that want all three.
struct case_readouts {
    margins m;
    checked<double> lock_time_s = checked<double>::refused("");
    std::optional<double> jitter_band_fs;
};

// All read-outs of one case: the margins from the open loop, the lock time
// from the closed loop's step response, and the band jitter when a band
// setup is given.
case_readouts read_case(const open_loop_values& v, int n, int type, const polynomial& para_zeros,
                        const polynomial& para_poles, double fo, double lock_tol,
                        const noise_setup* band);
// The same for a case whose closed loop the caller has formed already (Apply
// forms it for the plot).
case_readouts read_case(const open_loop_values& v, int n, int type, const polynomial& para_zeros,
                        const polynomial& para_poles, const closed_loop& loop, double fo,
                        double lock_tol, const noise_setup* band);

// The ranges over a run.
struct readout_ranges {
    value_range fc;
    value_range phase_margin;
    value_range pm_min;
    value_range lock_time_s;
    value_range jitter_band_fs;

    void add(const case_readouts& r);
};

} // namespace loop_engine::parts
