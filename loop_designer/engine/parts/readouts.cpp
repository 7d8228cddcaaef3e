/*
 * Computes the margins, lock time and band jitter of one sweep case and folds them into ranges
 * over a run. A band setup is prepared once and passed to read_case for the cases;
 * readout_ranges::add then takes each result.
 */
#include "engine/parts/readouts.h"

#include "engine/parts/message_sink.h"

namespace loop_engine::parts {

checked<noise_setup> band_noise_setup(noise_inputs in, double f1, double f2) {
    // Written as a negation so that a NaN end is refused too.
    if (!(f1 > 0.0))
        return checked<noise_setup>::refused("Error: jitter band f1 <= 0!");
    if (!(f1 < f2))
        return checked<noise_setup>::refused("Error: jitter band f1 >= f2!");
    // in is a by-value copy, so the caller's plot limits stay as they were.
    in.xmin_val = entry_value::row({f1});
    in.xmax_val = entry_value::row({f2});
    message_sink sink;
    auto setup = prepare_noise(in, sink);
    if (!setup)
        return checked<noise_setup>::refused(sink.first_message);
    return std::move(*setup);
}

double band_jitter(const noise_setup& band, const closed_loop& loop) {
    return noise_case(band, loop).rms_jitter;
}

// A missing value still counts as a case: ten cases with two unsettled give cases = 10 and missing
// = 2.
void value_range::add(std::optional<double> v) {
    ++cases;
    if (!v) {
        ++missing;
        return;
    }
    if (!min || *v < *min)
        min = *v;
    if (!max || *v > *max)
        max = *v;
}

case_readouts read_case(const open_loop_values& v, int n, int type, const polynomial& para_zeros,
                        const polynomial& para_poles, double fo, double lock_tol,
                        const noise_setup* band) {
    message_sink sink;
    const auto loop = open_to_closed(v, n, type, para_zeros, para_poles, sink);
    if (!loop) {
        case_readouts out;
        // The margins need only the open loop, so they are still reported here; the jitter stays
        // empty.
        out.m = case_margins(v, n, type, para_zeros, para_poles, fo);
        out.lock_time_s = checked<double>::refused("the loop cannot be formed");
        return out;
    }
    return read_case(v, n, type, para_zeros, para_poles, *loop, fo, lock_tol, band);
}

case_readouts read_case(const open_loop_values& v, int n, int type, const polynomial& para_zeros,
                        const polynomial& para_poles, const closed_loop& loop, double fo,
                        double lock_tol, const noise_setup* band) {
    case_readouts out;
    out.m = case_margins(v, n, type, para_zeros, para_poles, fo);
    out.lock_time_s = lock_time(loop, fo, lock_tol);
    if (band)
        out.jitter_band_fs = band_jitter(*band, loop);
    return out;
}

void readout_ranges::add(const case_readouts& r) {
    fc.add(r.m.fc);
    phase_margin.add(r.m.pm);
    pm_min.add(r.m.pm_min);
    lock_time_s.add(r.lock_time_s);
    // Without this test, a run with no band setup would count its cases as missing jitter.
    if (r.jitter_band_fs)
        jitter_band_fs.add(r.jitter_band_fs);
}

} // namespace loop_engine::parts
