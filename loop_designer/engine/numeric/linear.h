#pragma once

#include <Eigen/Core>

namespace loop_engine {

// Exact solve of a square system by LU with partial pivoting. A singular
// matrix is not guarded: the result then holds infinities or NaNs, which the
// callers pass on as they are.
Eigen::VectorXd solve_square(const Eigen::MatrixXd& m, const Eigen::VectorXd& rhs);

} // namespace loop_engine
