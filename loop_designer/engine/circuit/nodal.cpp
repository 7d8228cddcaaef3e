#include "engine/circuit/nodal.h"

namespace loop_engine::circuits {

namespace {

constexpr double two_pi = 6.283185307179586;

// Stamps an admittance y between nodes a and b (ground rows and columns are
// left out: row i of the matrix is node i + 1).
void stamp(Eigen::MatrixXd& m, int a, int b, double y) {
    if (a > 0)
        m(a - 1, a - 1) += y;
    if (b > 0)
        m(b - 1, b - 1) += y;
    if (a > 0 && b > 0) {
        m(a - 1, b - 1) -= y;
        m(b - 1, a - 1) -= y;
    }
}

} // namespace

nodal_solver::nodal_solver(const circuit& c)
    : nodes_(c.node_count()), first_amp_(c.node_count() - 1), drive_node_(c.source.node),
      drive_sign_(c.source.sign), output_(c.output), amps_(static_cast<int>(c.opamps.size())) {
    const bool voltage = c.source.kind == drive_kind::voltage && c.source.node > 0;
    const int size = nodes_ - 1 + amps_ + (voltage ? 1 : 0);
    G_ = Eigen::MatrixXd::Zero(size, size);
    C_ = Eigen::MatrixXd::Zero(size, size);
    for (const auto& e : c.elements) {
        if (e.kind == element_kind::resistor)
            stamp(G_, e.a, e.b, 1.0 / e.value);
        else
            stamp(C_, e.a, e.b, e.value);
    }
    int row = first_amp_;
    for (const auto& o : c.opamps) {
        if (o.out > 0)
            G_(o.out - 1, row) += 1.0; // the output current leaves node out
        if (o.plus > 0)
            G_(row, o.plus - 1) += 1.0;
        if (o.minus > 0)
            G_(row, o.minus - 1) -= 1.0;
        ++row;
    }
    if (voltage) {
        drive_row_ = row;
        G_(drive_node_ - 1, row) += 1.0;
        G_(row, drive_node_ - 1) += 1.0;
    }
    lu_.resize(size, size);
    pivots_.resize(size);
    unit_ = Eigen::VectorXcd::Zero(size);
    if (output_ > 0)
        unit_(output_ - 1) = 1.0;
}

void nodal_solver::at(double f, output_transfers& out) {
    // v_out = e_out' Y^-1 b for any source vector b, so y = Y^-T e_out holds
    // the output's transfer from every source position at once.
    //
    // The steps of Eigen's PartialPivLU (the same in-place factorisation and
    // triangular solves, so the same numbers), without what a sweep of a
    // thousand frequencies cannot afford: the decomposition's allocations
    // and its L1 norm, which only serves a condition estimate nobody reads.
    const double w = two_pi * f;
    lu_.real() = G_.transpose();
    lu_.imag() = w * C_.transpose();
    Eigen::Transpositions<Eigen::Dynamic, Eigen::Dynamic, int>::StorageIndex swaps = 0;
    Eigen::internal::partial_lu_inplace(lu_, pivots_, swaps);
    y_ = pivots_ * unit_;
    lu_.triangularView<Eigen::UnitLower>().solveInPlace(y_);
    lu_.triangularView<Eigen::Upper>().solveInPlace(y_);
    const Eigen::VectorXcd& y = y_;

    out.node.assign(static_cast<std::size_t>(nodes_), cplx(0.0));
    for (int i = 1; i < nodes_; ++i)
        out.node[static_cast<std::size_t>(i)] = y(i - 1);
    out.opamp_offset.resize(static_cast<std::size_t>(amps_));
    for (int k = 0; k < amps_; ++k)
        out.opamp_offset[static_cast<std::size_t>(k)] = y(first_amp_ + k);
    if (drive_row_ >= 0)
        out.drive = drive_sign_ * y(drive_row_);
    else if (drive_node_ > 0)
        out.drive = drive_sign_ * y(drive_node_ - 1);
    else
        out.drive = 0.0;
}

} // namespace loop_engine::circuits
