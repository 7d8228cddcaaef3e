#pragma once

// The loop filter as a linear time-invariant system driven by the pump:
// dx/dt = A x + B i, v = C x + D i, with x the capacitor voltages, i the
// current (A) into the pump's node and v the voltage (V) at the output.
#include <Eigen/Dense>

#include <optional>
#include <string>

namespace loop_engine {

struct state_space {
    Eigen::MatrixXd A;
    Eigen::VectorXd B;
    Eigen::RowVectorXd C;
    double D = 0.0;
};

namespace circuits {
struct circuit;
}

// The model of a current-driven circuit, derived from its description by
// nodal analysis: each capacitor stands for a source of its voltage (the
// states), the resistive network with its ideal op-amps is solved once for
// each state and for the drive, and each capacitor's current over its value
// is its voltage's rate of change. x holds the capacitors in the order of
// the circuit's elements, each the voltage of its node a against node b.
// Empty, with the reason in why, for a voltage drive, a circuit without
// capacitors, or one whose capacitors form a loop (no state for each).
std::optional<state_space> state_space_of(const circuits::circuit& c, std::string& why);

} // namespace loop_engine
