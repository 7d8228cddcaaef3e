/*
 * Builds one real linear system for the network with its capacitors held at given voltages, and
 * solves it for several right-hand sides together. The capacitor-current rows of the solution
 * become A and B, and the output node's row becomes C and D. A drive or circuit that cannot be
 * modelled is turned away with a reason before anything is read from the solution. For 1 kOhm from
 * the pump node to a 1 nF capacitor to ground, A = 0, B = 1e9, C = 1 and D = 1000.
 */
#include "engine/circuit/state_space.h"

#include "engine/circuit/circuit.h"

#include <Eigen/LU>

#include <vector>

namespace loop_engine {

std::optional<state_space> state_space_of(const circuits::circuit& c, std::string& why) {
    using circuits::element_kind;
    if (c.source.kind != circuits::drive_kind::current) {
        why = "a state-space model needs a current drive (a charge pump)";
        return std::nullopt;
    }
    std::vector<const circuits::element*> caps;
    for (const auto& e : c.elements)
        if (e.kind == element_kind::capacitor)
            caps.push_back(&e);
    if (caps.empty()) {
        why = "the circuit has no capacitor: no state to model";
        return std::nullopt;
    }
    // Unknowns: node voltages 1..n-1, the op-amps' output currents, the
    // capacitors' currents (a to b). Rows: KCL at each node, V+ = V- per
    // op-amp, Va - Vb = x_k per capacitor. Inputs: the states x, then i.
    const int nodes = c.node_count() - 1;
    const int amps = static_cast<int>(c.opamps.size());
    const int n = static_cast<int>(caps.size());
    const int size = nodes + amps + n;
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(size, size);
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(size, n + 1);
    // Takes circuit node numbers, so node i lands at index i - 1 and ground's row and column drop
    // out.
    const auto stamp = [&](int row, int node, double value) {
        if (row > 0 && node > 0)
            M(row - 1, node - 1) += value;
    };
    for (const auto& e : c.elements) {
        if (e.kind != element_kind::resistor)
            continue;
        const double g = 1.0 / e.value;
        stamp(e.a, e.a, g);
        stamp(e.b, e.b, g);
        stamp(e.a, e.b, -g);
        stamp(e.b, e.a, -g);
    }
    for (int k = 0; k < amps; ++k) {
        const auto& o = c.opamps[static_cast<std::size_t>(k)];
        const int column = nodes + k;
        if (o.out > 0)
            M(o.out - 1, column) -= 1.0; // the output's current enters its node
        if (o.plus > 0)
            M(column, o.plus - 1) += 1.0;
        if (o.minus > 0)
            M(column, o.minus - 1) -= 1.0;
    }
    for (int k = 0; k < n; ++k) {
        const auto& e = *caps[static_cast<std::size_t>(k)];
        const int column = nodes + amps + k;
        if (e.a > 0) {
            M(e.a - 1, column) += 1.0; // leaves a
            M(column, e.a - 1) += 1.0;
        }
        if (e.b > 0) {
            M(e.b - 1, column) -= 1.0; // enters b
            M(column, e.b - 1) -= 1.0;
        }
        // Column k sets capacitor k to 1 V with the other states and the drive at zero.
        rhs(column, k) = 1.0;
    }
    // The current counts as flowing into the node; source.sign is not applied. A drive at ground
    // leaves the column zero, so B and D are zero.
    if (c.source.node > 0)
        rhs(c.source.node - 1, n) = 1.0;
    // Full pivoting reveals the rank, which solve() does not check. Two capacitors in parallel
    // give equal constraint rows, so the rank falls short.
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(M);
    if (lu.rank() < size) {
        why = "the circuit's capacitors form a loop (or a node floats): it has no state-space "
              "model with one state per capacitor";
        return std::nullopt;
    }
    const Eigen::MatrixXd solved = lu.solve(rhs);

    state_space s;
    s.A.resize(n, n);
    s.B.resize(n);
    for (int k = 0; k < n; ++k) {
        // The solved current flows from a to b, the direction that raises Va - Vb, so dividing by
        // C needs no sign change.
        const double C = caps[static_cast<std::size_t>(k)]->value;
        s.A.row(k) = solved.block(nodes + amps + k, 0, 1, n) / C;
        s.B(k) = solved(nodes + amps + k, n) / C;
    }
    // An output at ground keeps this zero row, and D stays 0.
    s.C = Eigen::RowVectorXd::Zero(n);
    if (c.output > 0) {
        s.C = solved.block(c.output - 1, 0, 1, n);
        s.D = solved(c.output - 1, n);
    }
    return s;
}

} // namespace loop_engine
