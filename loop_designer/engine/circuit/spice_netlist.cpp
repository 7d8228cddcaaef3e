#include "engine/circuit/spice_netlist.h"

#include <cstdio>

namespace loop_engine::circuits {

namespace {

constexpr double celsius_zero = 273.15; // K

// Values with every digit a double holds, so the netlist is the circuit the
// program analysed and not a rounding of it.
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// A title line cannot be allowed to break the netlist's line structure.
std::string one_line(const std::string& s) {
    std::string out;
    for (char ch : s)
        out += (ch == '\n' || ch == '\r') ? ' ' : ch;
    return out;
}

} // namespace

std::string drive_name(const circuit& c) {
    return c.source.kind == drive_kind::current ? "Icp" : "Vpd";
}

std::string spice_netlist(const circuit& c, const netlist_options& o) {
    const auto node = [&](int i) { return c.nodes[static_cast<std::size_t>(i)]; };
    const std::string drive = node(c.source.node);
    const std::string out = node(c.output);
    std::string text = "* " + one_line(o.title) + "\n";
    text += "* output (VCO input): " + out + "; drive: " + drive_name(c) + " at " + drive + "\n";
    if (c.source.kind == drive_kind::current) {
        // A SPICE current source drives its current out of its second node.
        text += "* the charge pump, 1 A AC";
        if (c.source.sign < 0)
            text += ", its polarity swapped for the inverting integrator";
        text += "\n";
        text += c.source.sign < 0 ? "Icp " + drive + " 0" : "Icp 0 " + drive;
        text += " DC 0 AC 1\n";
    } else {
        text += "* the phase detector, 1 V AC\n";
        text += "Vpd " + drive + " 0 DC 0 AC 1" + (c.source.sign < 0 ? " 180" : "") + "\n";
    }
    for (const auto& e : c.elements)
        text += e.name + " " + node(e.a) + " " + node(e.b) + " " + number(e.value) + "\n";
    for (const auto& a : c.opamps)
        text += "E" + a.name + " " + node(a.out) + " 0 " + node(a.plus) + " " + node(a.minus) +
                " " + number(netlist_opamp_gain) + "\n";
    text += ".temp " + number(o.temp_k - celsius_zero) + "\n";
    const std::string sweep = " dec " + std::to_string(o.points_per_decade) + " " +
                              number(o.f_start) + " " + number(o.f_stop);
    text += ".ac" + sweep + "\n";
    // The trailing 1 asks for each part's contribution besides the total.
    text += ".noise v(" + out + ") " + drive_name(c) + sweep + " 1\n";
    text += ".end\n";
    return text;
}

} // namespace loop_engine::circuits
