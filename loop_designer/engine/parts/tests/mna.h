#pragma once

// A small modified nodal analysis of linear circuits at one complex
// frequency: resistors, capacitors, a current or voltage source into a node,
// and ideal op-amps (output current unknown, inputs at equal voltage). Node 0
// is ground. The tests check the parts against the loop with it: the circuit
// equations solved directly, with none of the closed forms of the code.
#include <Eigen/Dense>

#include <complex>
#include <vector>

namespace loop_engine::parts::testing {

class mna {
  public:
    using cplx = std::complex<double>;

    void resistor(int a, int b, double R) { admittances_.push_back({a, b, 1.0 / R, 0.0}); }
    void capacitor(int a, int b, double C) { admittances_.push_back({a, b, 0.0, C}); }
    // 1 A into node a, or node a held at 1 V.
    void current_source(int a) { current_node_ = a; }
    void voltage_source(int a) { voltage_node_ = a; }
    // Ideal op-amp: V(plus) = V(minus), output current free.
    void opamp(int plus, int minus, int out) { opamps_.push_back({plus, minus, out}); }

    // The voltage at node out.
    cplx solve(cplx s, int out) const {
        int nodes = std::max({current_node_, voltage_node_, out});
        for (const auto& y : admittances_)
            nodes = std::max({nodes, y.a, y.b});
        for (const auto& o : opamps_)
            nodes = std::max({nodes, o.plus, o.minus, o.out});
        const int extra = static_cast<int>(opamps_.size()) + (voltage_node_ > 0 ? 1 : 0);
        const int size = nodes + extra;
        Eigen::MatrixXcd m = Eigen::MatrixXcd::Zero(size, size);
        Eigen::VectorXcd rhs = Eigen::VectorXcd::Zero(size);
        const auto at = [&](int r, int c) -> cplx& { return m(r - 1, c - 1); };
        for (const auto& y : admittances_) {
            const cplx g = y.g + s * y.c;
            if (y.a)
                at(y.a, y.a) += g;
            if (y.b)
                at(y.b, y.b) += g;
            if (y.a && y.b) {
                at(y.a, y.b) -= g;
                at(y.b, y.a) -= g;
            }
        }
        int row = nodes + 1;
        for (const auto& o : opamps_) {
            at(o.out, row) += 1.0; // the output's current leaves node out
            if (o.plus)
                at(row, o.plus) += 1.0;
            if (o.minus)
                at(row, o.minus) -= 1.0;
            ++row;
        }
        if (voltage_node_ > 0) {
            at(voltage_node_, row) += 1.0;
            at(row, voltage_node_) += 1.0;
            rhs(row - 1) = 1.0;
        }
        if (current_node_ > 0)
            rhs(current_node_ - 1) = 1.0;
        const Eigen::VectorXcd v = m.fullPivLu().solve(rhs);
        return v(out - 1);
    }

  private:
    struct admittance {
        int a, b;
        double g, c;
    };
    struct amp {
        int plus, minus, out;
    };
    std::vector<admittance> admittances_;
    std::vector<amp> opamps_;
    int current_node_ = 0;
    int voltage_node_ = 0;
};

} // namespace loop_engine::parts::testing
