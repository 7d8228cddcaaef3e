/*
 * Works in two stages: one pass turns every extra noise source into a linear density at the loop's
 * input or output, and a second pass, run for each closed loop, shapes those densities and adds
 * them up. The first stage depends on the circuit, Kv, N and the grid but not on the loop, so one
 * setup can serve many cases and is only read by them. All densities share the plot's grid point
 * for point. The table check has to pass before any interpolation, which divides by differences of
 * log offsets.
 */
#include "engine/parts/noise_budget.h"

#include "engine/numeric/response.h"
#include "engine/parts/format.h"

#include <cmath>

namespace loop_engine::parts {

namespace {

// The noise plot's floor under every density, so that a source that
// vanishes somewhere still has a level in dB.
constexpr double floor_density = 1e-300;

// Levels are power ratios, hence 10 and not 20: -120 dBc/Hz becomes 1e-12.
double from_db(double level) {
    return std::pow(10.0, level / 10.0);
}

// The in-band floor of the figure of merit, and its flicker part falling at
// 10 dB/decade.
std::vector<double> fom_floor(const pll_figure_of_merit& fom, const noise_setup& s, double N) {
    // With a figure of -230, a 10 MHz reference (+70 dB) and N = 100 (+40 dB) the flat floor is
    // -120 dBc/Hz, or 1e-12.
    const double flat = from_db(fom.fom + 10.0 * std::log10(s.ref_freq) + 20.0 * std::log10(N));
    std::vector<double> out(s.f.size(), flat);
    if (fom.flicker) {
        // Flicker scales with the carrier, so 2 GHz lies 6 dB above the 1 GHz figure. The sum is
        // of powers: 1e-12 at 10 kHz adds 1e-11 at 1 kHz.
        const double at_10k = from_db(*fom.flicker + 20.0 * std::log10(s.out_freq / 1e9));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += at_10k * 1e4 / s.f[i];
    }
    return out;
}

} // namespace

std::optional<std::string> vco_table_error(const std::vector<vco_point>& table) {
    if (table.size() < 2)
        return formatted("the VCO table needs at least 2 rows (it has %d)", int(table.size()));
    // Finiteness is tested first so that the later comparisons never see a NaN. Strictly
    // increasing positive offsets keep both logarithms finite and the slope's divisor above zero.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& p = table[i];
        if (!std::isfinite(p.offset) || !std::isfinite(p.level))
            return formatted("VCO table row %d: not a number", int(i + 1));
        if (!(p.offset > 0.0))
            return formatted("VCO table row %d: offset %.6g Hz is not positive", int(i + 1),
                             p.offset);
        if (i > 0 && !(p.offset > table[i - 1].offset))
            return formatted("VCO table row %d: offset %.6g Hz does not increase", int(i + 1),
                             p.offset);
    }
    return std::nullopt;
}

double vco_table_level(const std::vector<vco_point>& t, double f) {
    // The segment f falls in, or the end segment it lies beyond.
    std::size_t k = 1;
    // k stops at the last row, so an f past the end extrapolates the last segment, and an f below
    // the first row leaves k at 1. Rows of -80 at 1 kHz and -100 at 10 kHz give -120 at 100 kHz.
    while (k + 1 < t.size() && f > t[k].offset)
        ++k;
    const double x0 = std::log10(t[k - 1].offset);
    const double x1 = std::log10(t[k].offset);
    const double slope = (t[k].level - t[k - 1].level) / (x1 - x0);
    return from_db(t[k - 1].level + slope * (std::log10(f) - x0));
}

checked<budget_setup> prepare_budget(noise_setup plot, const circuits::circuit& c, double kv,
                                     double N, const budget_inputs& in) {
    if (!in.vco_table.empty())
        if (auto why = vco_table_error(in.vco_table))
            return checked<budget_setup>::refused(*why);
    budget_setup s;
    // f refers into plot, so plot may be moved into the setup only after the last source has been
    // formed.
    const auto& f = plot.f;
    const std::size_t n = f.size();
    // A voltage v at the VCO input moves its frequency by Kv v: phase
    // 2 pi Kv v/(j 2 pi f), so L = 1/2 (Kv/f)^2 v^2.
    auto parts = circuits::output_response_over(c, f, {in.temp_k, in.opamp_en, in.opamp_in});
    for (auto& source : parts.sources) {
        // With Kv = 1 MHz/V and f = 100 kHz the factor is 0.5 * 10^2 = 50. The grid must not
        // contain zero.
        for (std::size_t i = 0; i < n; ++i)
            source.density[i] *= 0.5 * (kv / f[i]) * (kv / f[i]);
        s.sources.push_back({std::move(source.name), std::move(source.density), false});
    }
    if (in.ref_noise.is_defined()) {
        auto ref = level_with_corner(in.ref_noise, f);
        // N multiplies phase, so power grows by N squared: 40 dB for N = 100. The figure-of-merit
        // floor already holds its 20 log10 N and gets no such factor.
        for (double& v : ref)
            v *= N * N;
        s.sources.push_back({"reference", std::move(ref), true});
    }
    if (in.pll_fom)
        s.sources.push_back({"pll_fom", fom_floor(*in.pll_fom, plot, N), true});
    if (!in.vco_table.empty()) {
        std::vector<double> vco(n);
        for (std::size_t i = 0; i < n; ++i)
            vco[i] = vco_table_level(in.vco_table, f[i]);
        s.sources.push_back({"vco_table", std::move(vco), false});
    }
    s.plot = std::move(plot);
    return s;
}

noise_budget budget_case(const budget_setup& s, const closed_loop& loop) {
    const auto g = freqs(loop.closed_zeros, loop.closed_poles, s.plot.w);
    noise_spectra plot = noise_case(s.plot, g);
    const std::size_t n = g.size();

    noise_budget out;
    out.f = s.plot.f;
    const noise_sources& present = s.plot.present;
    if (present.sd)
        out.sources.push_back({"sd", std::move(plot.S_sd), 0.0});
    if (present.pfd)
        out.sources.push_back({"detector", std::move(plot.S_pfd), 0.0});
    if (present.vco)
        out.sources.push_back({"vco", std::move(plot.S_vco), 0.0});
    // The total starts from the plot's own sum, so the loop below adds only the setup's sources;
    // adding the three above again would count them twice.
    out.total = std::move(plot.S_tn);

    // std::norm is the squared magnitude, so these are power gains. Where g = 1 an input-side
    // source passes whole and an output-side one vanishes, down to the floor.
    std::vector<double> by_g(n), by_one_minus_g(n);
    for (std::size_t i = 0; i < n; ++i) {
        by_g[i] = std::norm(g[i]);
        by_one_minus_g[i] = std::norm(1.0 - g[i]);
    }
    for (const auto& u : s.sources) {
        const auto& shape = u.by_g ? by_g : by_one_minus_g;
        std::vector<double> d(n);
        for (std::size_t i = 0; i < n; ++i) {
            d[i] = u.density[i] * shape[i] + floor_density;
            out.total[i] += d[i];
        }
        out.sources.push_back({u.name, std::move(d), 0.0});
    }
    // Integration waits until every density is final, since share() divides these figures by the
    // integral of the finished total.
    for (auto& source : out.sources)
        source.integrated = integrate_density(out.f, source.density);
    out.integrated = integrate_density(out.f, out.total);
    out.jitter_fs = jitter_fs(out.integrated, s.plot.out_freq);
    out.phase_error_deg = phase_error_rad(out.integrated) * 180.0 / M_PI;
    return out;
}

} // namespace loop_engine::parts
