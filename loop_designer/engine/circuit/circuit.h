#pragma once

// A small linear circuit as data: named nodes, resistors and capacitors with
// their part names, ideal op-amps, one drive and one output node. It is the
// single description of a loop filter as built; the transimpedance, every
// noise source's transfer to the output, a state-space model and a SPICE
// netlist are all derived from it, so a new filter needs no formula of its
// own for any of them.
//
// Node 0 is ground and is named "0". The drive is an ideal current source
// into its node (a charge pump) or an ideal voltage source holding its node
// (a voltage detector); its sign is -1 where the filter inverts and the
// detector's polarity is swapped to keep the loop's feedback negative, so
// the output per unit of drive is the loop's transfer either way.
#include <string>
#include <string_view>
#include <vector>

namespace loop_engine::circuits {

enum class element_kind { resistor, capacitor };

// A resistor (Ohm) or capacitor (F) between nodes a and b.
struct element {
    element_kind kind = element_kind::resistor;
    std::string name; // the part's reference name, e.g. "R2"
    int a = 0;
    int b = 0;
    double value = 0.0;
};

// An ideal op-amp: V(plus) = V(minus), its output current whatever that
// takes. Its noise sources (voltage in series with plus, current into each
// input) are set by the caller of the noise analysis.
struct opamp {
    std::string name; // "U1", "U2"
    int plus = 0;
    int minus = 0;
    int out = 0;
};

enum class drive_kind { current, voltage };

struct drive {
    drive_kind kind = drive_kind::current;
    int node = 0;
    double sign = 1.0; // +1 or -1, see above
};

struct circuit {
    std::vector<std::string> nodes{"0"}; // nodes[i] is node i's name
    std::vector<element> elements;
    std::vector<opamp> opamps;
    drive source;
    int output = 0;

    // The node's index, adding it when new.
    int node(std::string_view name);
    // The node's index, or -1.
    int find(std::string_view name) const;
    int node_count() const { return static_cast<int>(nodes.size()); }

    void resistor(std::string name, int a, int b, double ohm);
    void capacitor(std::string name, int a, int b, double farad);
    void amplifier(std::string name, int plus, int minus, int out);
};

} // namespace loop_engine::circuits
