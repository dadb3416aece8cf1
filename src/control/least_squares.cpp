// Least-squares solves with a complete orthogonal decomposition (minimum norm when rank-deficient).
#include "control/least_squares.h"

#include <Eigen/Dense>

namespace velmora {

struct LeastSquaresSolver::Work {
  Eigen::MatrixXd m;
  Eigen::VectorXd b;
  Eigen::VectorXd x;
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
};

LeastSquaresSolver::LeastSquaresSolver() : work_(std::make_unique<Work>()) {}
LeastSquaresSolver::~LeastSquaresSolver() = default;

void LeastSquaresSolver::Solve(const double* m, int rows, int cols, const double* b, double* x) {
  if (cols <= 0) return;
  if (rows <= 0) {
    for (int j = 0; j < cols; ++j) x[j] = 0;
    return;
  }
  if (cols == 1) {
    // One unknown: x = mᵀb / mᵀm, and 0 when the column is zero (the least-norm answer).
    double mm = 0, mb = 0;
    for (int i = 0; i < rows; ++i) {
      mm += m[i] * m[i];
      mb += m[i] * b[i];
    }
    x[0] = mm > 0 ? mb / mm : 0;
    return;
  }
  Work& w = *work_;
  w.m = Eigen::Map<const Eigen::MatrixXd>(m, rows, cols);
  w.b = Eigen::Map<const Eigen::VectorXd>(b, rows);
  w.cod.compute(w.m);
  w.x = w.cod.solve(w.b);
  Eigen::Map<Eigen::VectorXd>(x, cols) = w.x;
}

}  // namespace velmora
