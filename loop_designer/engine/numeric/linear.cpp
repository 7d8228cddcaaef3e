/*
 * Factors the matrix afresh on each call and keeps nothing for reuse.
 */
#include "engine/numeric/linear.h"

#include <Eigen/LU>

namespace loop_engine {

Eigen::VectorXd solve_square(const Eigen::MatrixXd& m, const Eigen::VectorXd& rhs) {
    return m.partialPivLu().solve(rhs);
}

} // namespace loop_engine
