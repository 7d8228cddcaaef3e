#include "engine/parts/filter_circuit.h"

#include <string>

namespace loop_engine::parts {

namespace {

using circuits::circuit;
using circuits::drive_kind;

// Adds the part, when the realisation has it, between nodes a and b.
void add(circuit& c, const part_set& p, part_id id, int a, int b) {
    if (!p.has(id))
        return;
    std::string name(part_name(id));
    if (is_capacitor(id))
        c.capacitor(std::move(name), a, b, p[id]);
    else
        c.resistor(std::move(name), a, b, p[id]);
}

// The unity-gain Sallen-Key section from node in to vt: RS2 to sk2, CSF from
// the middle node back to the output, CSG to ground, U2 buffering sk2. The
// series resistance in front of node in (RS1, or the divider's source
// resistance) is already in place.
void sallen_key(circuit& c, const part_set& p, int middle) {
    const int sk2 = c.node("sk2");
    const int vt = c.node("vt");
    add(c, p, part_id::RS2, middle, sk2);
    add(c, p, part_id::CSF, middle, vt);
    add(c, p, part_id::CSG, sk2, 0);
    c.amplifier("U2", sk2, vt, vt);
    c.output = vt;
}

circuit charge_pump(const part_set& p, topology topo) {
    circuit c;
    const int cp = c.node("cp");
    c.source = {drive_kind::current, cp, 1.0};
    if (p.has(part_id::C3)) {
        // The passive ladder: C1 || (R2 + C2) at the pump, then R3 and C3.
        const int z = c.node("z");
        const int vt = c.node("vt");
        add(c, p, part_id::C1, cp, 0);
        add(c, p, part_id::R2, cp, z);
        add(c, p, part_id::C2, z, 0);
        add(c, p, part_id::R3, cp, vt);
        add(c, p, part_id::C3, vt, 0);
        c.output = vt;
        return c;
    }
    if (topo != topology::active) {
        const int z = c.node("z");
        add(c, p, part_id::C1, cp, 0);
        add(c, p, part_id::R2, cp, z);
        add(c, p, part_id::C2, z, 0);
        c.output = cp;
        return c;
    }
    // The pump into the integrator's virtual ground, R2 + C2 (and C1 across
    // both) from its output back to it.
    c.source.sign = -1.0;
    const bool section = p.has(part_id::RS1);
    const int z = c.node("z");
    const int out = c.node(section ? "int" : "vt");
    c.amplifier("U1", 0, cp, out);
    add(c, p, part_id::R2, cp, z);
    add(c, p, part_id::C2, z, out);
    add(c, p, part_id::C1, cp, out);
    c.output = out;
    if (section) {
        const int sk1 = c.node("sk1");
        add(c, p, part_id::RS1, out, sk1);
        sallen_key(c, p, sk1);
    }
    return c;
}

circuit voltage_detector(const part_set& p, int order) {
    circuit c;
    const int pd = c.node("pd");
    c.source = {drive_kind::voltage, pd, 1.0};
    int node = pd;
    if (p.has(part_id::RF)) {
        // The non-inverting stage 1 + RF/RG.
        const int fb = c.node("fb");
        const int amp = c.node(order == 1 ? "vt" : "amp");
        c.amplifier("U1", pd, fb, amp);
        add(c, p, part_id::RG, fb, 0);
        add(c, p, part_id::RF, fb, amp);
        node = amp;
    }
    if (p.has(part_id::RS1)) {
        // The series resistor, with the divider's shunt RB at its far end.
        const int next = c.node(order == 3 ? "sk1" : "vt");
        add(c, p, part_id::RS1, node, next);
        add(c, p, part_id::RB, next, 0);
        node = next;
    }
    c.output = node;
    if (order == 2)
        add(c, p, part_id::CSG, node, 0);
    else if (order == 3)
        sallen_key(c, p, node);
    return c;
}

} // namespace

circuits::circuit filter_circuit(const realisation& r, topology topo) {
    return r.type == 1 ? voltage_detector(r.parts, r.order) : charge_pump(r.parts, topo);
}

} // namespace loop_engine::parts
