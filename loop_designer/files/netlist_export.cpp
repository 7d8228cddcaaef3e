/*
 * Turns a computed loop filter into the text of an ngspice netlist. Temperature and topology come
 * from the settings, the parts from the result, the sweep from the two frequencies. A refused band
 * gives a reason instead of a text, so callers test the answer first.
 */
#include "files/netlist_export.h"

#include "engine/circuit/spice_netlist.h"
#include "engine/parts/filter_circuit.h"

#include <algorithm>
#include <cmath>

namespace loop_files {

namespace parts = loop_engine::parts;

parts::checked<std::string> built_filter_netlist(const parts::parts_result& built,
                                                 const loop_window::parts_settings& s, double f1,
                                                 double f2) {
    const parts::parts_inputs in = loop_window::to_parts_inputs(s, parts::not_given);
    loop_engine::circuits::netlist_options o;
    o.temp_k = in.budget.temp_k;
    o.title = "loop filter as built: type " + std::to_string(built.built.type) + ", order " +
              std::to_string(built.order) +
              (built.built.type == 2 ? ", " + std::string(parts::topology_name(in.topo)) : "") +
              ", resistors " + *loop_window::parts_setting(s, "r_series") + ", capacitors " +
              *loop_window::parts_setting(s, "c_series");
    // The plot's limits may be typed high to low; ngspice sweeps upwards.
    o.f_start = std::min(f1, f2);
    o.f_stop = std::max(f1, f2);
    // Written as negated comparisons so that NaN is refused too. Limits of 1e6 and 1e3 pass as 1e3
    // to 1e6; equal limits, a start of 0 and an infinite stop do not.
    if (!(o.f_start > 0.0) || !(o.f_stop > o.f_start) || !std::isfinite(o.f_stop))
        return parts::checked<std::string>::refused("the noise plot's band cannot be swept");
    return loop_engine::circuits::spice_netlist(parts::filter_circuit(built.built, in.topo), o);
}

} // namespace loop_files
