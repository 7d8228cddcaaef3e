#pragma once

// The schematics of the realisations, drawn node by node for the nodal
// analysis of mna.h.
#include "engine/parts/part_set.h"
#include "engine/parts/realise.h"
#include "engine/parts/tests/mna.h"

namespace loop_engine::parts::testing {

// The schematic of a realisation, its output node and the sign the loop
// sees (an inverting integrator needs the pump's polarity inverted).
struct schematic {
    mna circuit;
    int out = 0;
    double sign = 1.0;
};

inline schematic charge_pump_circuit(const part_set& p, bool active) {
    schematic c;
    auto& m = c.circuit;
    m.current_source(1);
    if (!active) {
        m.resistor(1, 2, p[part_id::R2]);
        m.capacitor(2, 0, p[part_id::C2]);
        if (p.has(part_id::C1))
            m.capacitor(1, 0, p[part_id::C1]);
        c.out = 1;
        if (p.has(part_id::C3)) {
            m.resistor(1, 3, p[part_id::R3]);
            m.capacitor(3, 0, p[part_id::C3]);
            c.out = 3;
        }
        return c;
    }
    // Pump into the virtual ground of an integrator with R2 + C2 (and C1
    // across both) in its feedback, output at node 4.
    m.opamp(0, 1, 4);
    m.resistor(1, 2, p[part_id::R2]);
    m.capacitor(2, 4, p[part_id::C2]);
    if (p.has(part_id::C1))
        m.capacitor(1, 4, p[part_id::C1]);
    c.out = 4;
    c.sign = -1.0;
    if (p.has(part_id::RS1)) {
        m.resistor(4, 5, p[part_id::RS1]);
        m.resistor(5, 6, p[part_id::RS2]);
        m.capacitor(5, 7, p[part_id::CSF]);
        m.capacitor(6, 0, p[part_id::CSG]);
        m.opamp(6, 7, 7);
        c.out = 7;
    }
    return c;
}

inline schematic voltage_detector_circuit(const part_set& p, int n) {
    schematic c;
    auto& m = c.circuit;
    m.voltage_source(1);
    int node = 1;
    if (p.has(part_id::RF)) {
        m.opamp(1, 2, 3);
        m.resistor(2, 0, p[part_id::RG]);
        m.resistor(2, 3, p[part_id::RF]);
        node = 3;
    }
    if (p.has(part_id::RS1)) {
        m.resistor(node, 4, p[part_id::RS1]);
        node = 4;
    }
    if (p.has(part_id::RB))
        m.resistor(node, 0, p[part_id::RB]);
    c.out = node;
    if (n == 2) {
        m.capacitor(node, 0, p[part_id::CSG]);
    } else if (n == 3) {
        m.resistor(node, 5, p[part_id::RS2]);
        m.capacitor(node, 6, p[part_id::CSF]);
        m.capacitor(5, 0, p[part_id::CSG]);
        m.opamp(5, 6, 6);
        c.out = 6;
    }
    return c;
}

// The open loop G(s) through the circuit: Icp Kv Z/(N s) for a charge pump
// (Z the output voltage per ampere injected), 2 pi Kd Kv F/(N s) for a
// voltage detector (F per volt applied).
inline std::complex<double> circuit_open_loop(const schematic& sch, int type, const loop_gains& g,
                                              std::complex<double> s) {
    const std::complex<double> v = sch.sign * sch.circuit.solve(s, sch.out);
    return type == 2 ? g.icp * g.kv * v / (g.N * s) : two_pi * g.kd * g.kv * v / (g.N * s);
}

} // namespace loop_engine::parts::testing
