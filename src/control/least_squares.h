// Dense linear algebra of the optimiser: least-squares solves, kept in one unit because its
// decompositions are slow to compile.
#pragma once

#include <memory>

namespace velmora {

// Solves M·x ≈ b in the least-squares sense. Where that has many solutions (M rank-deficient:
// more unknowns than equations, or an unknown no equation depends on) it returns the one of
// least norm, so every unknown gets a value. Reuses its work space between calls.
class LeastSquaresSolver {
 public:
  LeastSquaresSolver();
  ~LeastSquaresSolver();
  LeastSquaresSolver(const LeastSquaresSolver&) = delete;
  LeastSquaresSolver& operator=(const LeastSquaresSolver&) = delete;

  // m holds rows x cols entries column by column; b has rows entries, x receives cols entries.
  // With rows or cols 0 every x is 0.
  void Solve(const double* m, int rows, int cols, const double* b, double* x);

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace velmora
