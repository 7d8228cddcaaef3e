#pragma once

// The noise a circuit's own parts put at its output, and its transfer from
// the drive, over a frequency grid. Each resistor makes thermal noise 4kTR
// (V^2/Hz, one-sided) in series with it; each op-amp the voltage en in
// series with its plus input and the current in into each input,
// uncorrelated; capacitors, the drive (a current source is open, a voltage
// source a short) and the output's load are noiseless.
#include "engine/circuit/circuit.h"
#include "engine/circuit/nodal.h"

#include <string>
#include <vector>

namespace loop_engine::circuits {

inline constexpr double boltzmann = 1.380649e-23; // J/K

struct noise_conditions {
    double temp_k = 300.0;
    double opamp_en = 0.0; // V/sqrt(Hz)
    double opamp_in = 0.0; // A/sqrt(Hz)
};

// One source's density at the output over the grid, V^2/Hz.
struct noise_source {
    std::string name; // the part's name, or the op-amp's
    std::vector<double> density;
};

struct output_response {
    std::vector<cplx> drive;           // output per unit of drive
    std::vector<noise_source> sources; // each resistor in circuit order, then
                                       // each op-amp whose en or in is not 0
};

output_response output_response_over(const circuit& c, const std::vector<double>& f,
                                     const noise_conditions& conditions);

} // namespace loop_engine::circuits
