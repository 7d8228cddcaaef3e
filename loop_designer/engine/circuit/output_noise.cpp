/*
 * Sweeps the grid with one nodal solve per frequency and turns its transfers into output
 * densities. The source list is laid out once before the sweep, resistors first and op-amps after,
 * and the sweep refills it through a running index, so both must walk the parts in the same order.
 */
#include "engine/circuit/output_noise.h"

namespace loop_engine::circuits {

output_response output_response_over(const circuit& c, const std::vector<double>& f,
                                     const noise_conditions& conditions) {
    const std::size_t n = f.size();
    const double four_kt = 4.0 * boltzmann * conditions.temp_k;
    // One nonzero value is enough to list every op-amp.
    const bool amps_noisy = conditions.opamp_en != 0.0 || conditions.opamp_in != 0.0;
    const double en2 = conditions.opamp_en * conditions.opamp_en;
    const double in2 = conditions.opamp_in * conditions.opamp_in;

    output_response out;
    out.drive.resize(n);
    std::vector<const element*> resistors;
    for (const auto& e : c.elements) {
        if (e.kind == element_kind::resistor) {
            // Points into c.elements, which stays unchanged for the whole call.
            resistors.push_back(&e);
            out.sources.push_back({e.name, std::vector<double>(n)});
        }
    }
    if (amps_noisy)
        for (const auto& o : c.opamps)
            out.sources.push_back({o.name, std::vector<double>(n)});

    nodal_solver solver(c);
    output_transfers t;
    for (std::size_t i = 0; i < n; ++i) {
        solver.at(f[i], t);
        out.drive[i] = t.drive;
        // Restarts at each frequency and carries on from the resistors into the op-amps.
        std::size_t k = 0;
        // 4kTR in series is the current 4kT/R across the resistor.
        for (const element* r : resistors)
            out.sources[k++].density[i] =
                four_kt / r->value * std::norm(t.node[r->a] - t.node[r->b]);
        if (!amps_noisy)
            continue;
        for (std::size_t a = 0; a < c.opamps.size(); ++a) {
            const opamp& o = c.opamps[a];
            // Uncorrelated sources add as powers. A grounded input adds nothing, since node[0] is
            // 0.
            out.sources[k++].density[i] =
                en2 * std::norm(t.opamp_offset[a]) +
                in2 * (std::norm(t.node[o.plus]) + std::norm(t.node[o.minus]));
        }
    }
    return out;
}

} // namespace loop_engine::circuits
