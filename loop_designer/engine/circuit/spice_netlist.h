#pragma once

// A circuit as an ngspice netlist, ready to run: the drive as the AC source
// of the analyses (a current source Icp for a pump, a voltage source Vpd for
// a voltage detector), each part under its own name, each op-amp as a
// voltage-controlled voltage source of gain 1e9 named E and the op-amp's
// name, the temperature, and .ac and .noise lines at the output over a band.
#include "engine/circuit/circuit.h"

#include <string>

namespace loop_engine::circuits {

inline constexpr double netlist_opamp_gain = 1e9;

struct netlist_options {
    std::string title; // the first line, after "* "
    double temp_k = 300.0;
    double f_start = 1e3; // Hz
    double f_stop = 1e9;
    int points_per_decade = 100;
};

// The drive's element name in the netlist: "Icp" or "Vpd".
std::string drive_name(const circuit& c);

std::string spice_netlist(const circuit& c, const netlist_options& options);

} // namespace loop_engine::circuits
