/*
 * Grows the circuit by appending: node() turns names into indices, and the part methods store the
 * indices they are given without checking them against the node list.
 */
#include "engine/circuit/circuit.h"

#include <utility>

namespace loop_engine::circuits {

int circuit::node(std::string_view name) {
    const int at = find(name);
    if (at >= 0)
        return at;
    nodes.emplace_back(name);
    // The new node is last, so the first name added after ground gets index 1.
    return node_count() - 1;
}

// Names match exactly, and "0" finds ground at index 0.
int circuit::find(std::string_view name) const {
    for (int i = 0; i < node_count(); ++i)
        if (nodes[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

void circuit::resistor(std::string name, int a, int b, double ohm) {
    elements.push_back({element_kind::resistor, std::move(name), a, b, ohm});
}

void circuit::capacitor(std::string name, int a, int b, double farad) {
    elements.push_back({element_kind::capacitor, std::move(name), a, b, farad});
}

void circuit::amplifier(std::string name, int plus, int minus, int out) {
    opamps.push_back({std::move(name), plus, minus, out});
}

} // namespace loop_engine::circuits
