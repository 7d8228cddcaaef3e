#pragma once

// Modified nodal analysis of a circuit at one frequency, solved for the
// output: one complex solve of the transposed system gives the output's
// transfer from every place a source can sit (a current into any node, a
// voltage in series with any op-amp's input, the drive), which is all the
// noise analysis and the loop need.
#include "engine/circuit/circuit.h"

#include <Eigen/Dense>

#include <complex>
#include <vector>

namespace loop_engine::circuits {

using cplx = std::complex<double>;

// V at the output per unit of each source, at one frequency.
struct output_transfers {
    cplx drive;                     // per A (or V) of the drive, its sign included
    std::vector<cplx> node;         // per A into node i; node[0] (ground) is 0
    std::vector<cplx> opamp_offset; // per V in series with op-amp k's plus input
};

// The circuit's equations Y(s) = G + s C, laid out once; at() solves them at
// one frequency. The unknowns are the node voltages 1..n-1, then each
// op-amp's output current, then the voltage drive's current.
class nodal_solver {
  public:
    explicit nodal_solver(const circuit& c);

    // The transfers at f (Hz, > 0). A circuit that is singular there (a node
    // with no path to anything) gives non-finite values.
    void at(double f, output_transfers& out);
    output_transfers at(double f) {
        output_transfers t;
        at(f, t);
        return t;
    }

  private:
    int nodes_ = 0;      // including ground
    int first_amp_ = 0;  // row of op-amp 0's constraint
    int drive_row_ = -1; // the voltage drive's row, or -1
    int drive_node_ = 0;
    double drive_sign_ = 1.0;
    int output_ = 0;
    int amps_ = 0;
    Eigen::MatrixXd G_;
    Eigen::MatrixXd C_;
    // Y transposed, factorised in place at each frequency. Kept between
    // calls so that a sweep over a grid allocates nothing per frequency.
    Eigen::Matrix<cplx, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> lu_;
    Eigen::Transpositions<Eigen::Dynamic, Eigen::Dynamic, int> pivots_;
    Eigen::VectorXcd unit_;
    Eigen::VectorXcd y_;
};

} // namespace loop_engine::circuits
