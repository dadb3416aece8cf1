// The move plan as a linear program: columns, rows and costs, solved by Clp from the kept basis.
#include "control/move_plan.h"

#include <algorithm>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinFinite.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <utility>

#include "control/clp_columns.h"
#include "model/number_text.h"

namespace velmora {
namespace {

constexpr int kMaxIterations = 50000;
// Check points after the last move, spread evenly to the horizon's end.
constexpr int kPointsAfterMoves = 8;

bool Open(double bound) { return std::fabs(bound) >= kPlanOpen; }
double Bound(double b) { return b <= -kPlanOpen ? -COIN_DBL_MAX : b >= kPlanOpen ? COIN_DBL_MAX : b; }

// The span a variable's weights are measured in: its range, else its target's size, else 1.
double Span(double lower, double upper, double target) {
  if (!Open(lower) && !Open(upper) && upper - lower > 1e-8) return upper - lower;
  return std::max(1.0, std::fabs(target));
}

PlanResult Fail(PlanResult r, PlanStatus status, std::string reason) {
  r.status = status;
  r.reason = std::move(reason);
  return r;
}

std::string Num(double v) { return RealToText(v); }

// A reason when the input cannot make a program, else empty.
std::string CheckInput(const PlanInput& in) {
  const HorizonPrediction& p = in.prediction;
  if (p.horizon < 1) return "горизонт меньше одного цикла";
  if (p.horizon > kMaxPlanHorizon)
    return "горизонт " + IntToText(p.horizon) + " больше " + IntToText(kMaxPlanHorizon) + " циклов";
  if (in.blocks < 1) return "число блоков ходов меньше одного";
  if (p.cvs.size() != in.cvs.size() || p.mvs.size() != in.mvs.size()) return "прогноз не совпадает с задачей";
  for (const PlanMV& m : in.mvs) {
    for (double v : {m.current, m.target, m.suppression})
      if (!std::isfinite(v)) return "значения MV " + m.name + " не являются числами";
    if (std::isnan(m.lower) || std::isnan(m.upper) || std::isnan(m.maxUp) || std::isnan(m.maxDown))
      return "пределы MV " + m.name + " не являются числами";
    if (m.lower > m.upper)
      return "у MV " + m.name + " нижняя граница " + Num(m.lower) + " выше верхней " + Num(m.upper);
    if (m.maxUp < 0 || m.maxDown < 0) return "у MV " + m.name + " отрицательный предел хода";
  }
  for (const PlanCV& c : in.cvs) {
    if (!std::isfinite(c.target) || std::isnan(c.lower) || std::isnan(c.upper))
      return "значения CV " + c.name + " не являются числами";
    if (!(c.weight >= 0) || !std::isfinite(c.weight))
      return "вес пределов CV " + c.name + " не является числом";
  }
  for (double v : p.free)
    if (!std::isfinite(v)) return "прогноз не является числом";
  for (double v : p.step)
    if (!std::isfinite(v)) return "переходная характеристика не является числом";
  return {};
}

}  // namespace

std::vector<int> BlockStarts(int control_end, int blocks) {
  blocks = std::max(1, std::min(blocks, control_end));
  std::vector<int> starts(static_cast<std::size_t>(blocks));
  for (int b = 1; b < blocks; ++b) {
    const double r = static_cast<double>(b) / blocks;
    const int t = static_cast<int>(std::lround(control_end * r * r));
    starts[static_cast<std::size_t>(b)] =
        std::clamp(t, starts[static_cast<std::size_t>(b - 1)] + 1, control_end - (blocks - b));
  }
  return starts;
}

std::vector<int> CheckPoints(int horizon, const std::vector<int>& block_starts, int control_end) {
  std::vector<int> points;
  for (std::size_t b = 1; b < block_starts.size(); ++b) points.push_back(block_starts[b] - 1);
  points.push_back(control_end - 1);
  const int rest = horizon - control_end;
  for (int p = 1; p <= kPointsAfterMoves && rest > 0; ++p) {
    const double r = static_cast<double>(p) / kPointsAfterMoves;
    points.push_back(control_end - 1 + static_cast<int>(std::lround(rest * r)));
  }
  points.erase(std::remove_if(points.begin(), points.end(), [&](int j) { return j < 0 || j >= horizon; }),
               points.end());
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

PlanSolver::PlanSolver() = default;
PlanSolver::~PlanSolver() = default;

// The kept program: its shape and coefficients (a plan with the same ones only changes bounds) and
// Clp's model with its basis.
struct PlanSolver::Kept {
  std::vector<CoinBigIndex> start;
  std::vector<int> index;
  std::vector<double> value, cost;
  ClpSimplex model;
};

PlanResult SolveMovePlan(const PlanInput& in, PlanSolver* solver) {
  PlanResult r;
  const HorizonPrediction& pred = in.prediction;
  r.horizon = pred.horizon;
  if (const std::string bad = CheckInput(in); !bad.empty())
    return Fail(std::move(r), PlanStatus::BadData, bad);
  const int H = pred.horizon;
  const int M = static_cast<int>(in.mvs.size());
  const int C = static_cast<int>(in.cvs.size());
  r.controlEnd = std::max(std::min(H, in.blocks), (H + 1) / 2);
  r.blockStart = BlockStarts(r.controlEnd, in.blocks);
  const int B = static_cast<int>(r.blockStart.size());
  const auto block_end = [&](int b) {
    return b + 1 < B ? r.blockStart[static_cast<std::size_t>(b + 1)] : r.controlEnd;
  };
  const auto len_of = [&](int b) { return block_end(b) - r.blockStart[static_cast<std::size_t>(b)]; };
  const std::vector<int> points = CheckPoints(H, r.blockStart, r.controlEnd);

  // Cumulative step responses: S[(c*M+m)*(H+1) + n] = sum of the first n values.
  std::vector<double> S(static_cast<std::size_t>(C) * M * (H + 1), 0.0);
  for (int c = 0; c < C; ++c)
    for (int m = 0; m < M; ++m) {
      double* s = &S[(static_cast<std::size_t>(c) * M + m) * (H + 1)];
      for (int j = 0; j < H; ++j) s[j + 1] = s[j] + pred.Step(c, m, j);
    }
  // Effect on CV c at cycle j of a move of one unit per cycle of MV m over block b.
  const auto effect = [&](int c, int m, int b, int j) {
    const int t = r.blockStart[static_cast<std::size_t>(b)];
    if (j < t) return 0.0;
    const int e = std::min(block_end(b) - 1, j);
    const double* s = &S[(static_cast<std::size_t>(c) * M + m) * (H + 1)];
    return s[j - t + 1] - s[j - e];
  };

  ClpProgram prog;
  // The move of MV m in block b, per cycle, within its move limits; its size costs through a row of
  // its own: move - up + down = 0.
  std::vector<int> move(static_cast<std::size_t>(M) * B);
  const auto add_moves = [&](int row, int m, int b, double a) {
    prog.Set(move[static_cast<std::size_t>(m) * B + b], row, a);
  };
  for (int m = 0; m < M; ++m) {
    const PlanMV& mv = in.mvs[static_cast<std::size_t>(m)];
    const double span = Span(mv.lower, mv.upper, mv.target);
    const double suppression = kMoveWeight3 * std::max(0.0, mv.suppression) / span;
    for (int b = 0; b < B; ++b) {
      const int d = prog.Column(Bound(-mv.maxDown), Bound(mv.maxUp));
      move[static_cast<std::size_t>(m) * B + b] = d;
      const int row = prog.Row(0, 0);
      prog.Set(d, row, 1);
      prog.Set(prog.Column(0, COIN_DBL_MAX, suppression * len_of(b)), row, -1);
      prog.Set(prog.Column(0, COIN_DBL_MAX, suppression * len_of(b)), row, 1);
    }
    // At each block's end the MV's distance from its target, weighted by the block's length, within
    // its range: value - above + below = target. A range the MV stands outside of now is reached as
    // fast as its move limits allow.
    double cycles = 0;
    for (int b = 0; b < B; ++b) {
      cycles += len_of(b);
      double lower = mv.lower, upper = mv.upper;
      if (!Open(lower) && !Open(mv.maxUp)) lower = std::min(lower, mv.current + mv.maxUp * cycles);
      if (!Open(upper) && !Open(mv.maxDown)) upper = std::max(upper, mv.current - mv.maxDown * cycles);
      const double target =
          std::clamp(mv.target, Open(lower) ? mv.target : lower, Open(upper) ? mv.target : upper);
      const double weight = kMVTrackWeight * len_of(b) / span;
      const int row = prog.Row(target - mv.current, target - mv.current);
      prog.Set(prog.Column(0, Open(upper) ? COIN_DBL_MAX : upper - target, weight), row, -1);
      prog.Set(prog.Column(0, Open(lower) ? COIN_DBL_MAX : target - lower, weight), row, 1);
      for (int k = 0; k <= b; ++k) add_moves(row, m, k, len_of(k));
    }
  }
  // Each CV at the check points within its limits up to violations that cost their weight per unit:
  // lower - free <= effect of the moves + below - above <= upper - free.
  for (int c = 0; c < C; ++c) {
    const PlanCV& cv = in.cvs[static_cast<std::size_t>(c)];
    if (Open(cv.lower) && Open(cv.upper)) continue;
    const double w = kLimitWeight * cv.weight;
    for (int j : points) {
      const double f = pred.Free(c, j);
      const int row = prog.Row(Open(cv.lower) ? -COIN_DBL_MAX : cv.lower - f,
                               Open(cv.upper) ? COIN_DBL_MAX : cv.upper - f);
      if (!Open(cv.lower)) prog.Set(prog.Column(0, COIN_DBL_MAX, w), row, 1);
      if (!Open(cv.upper)) prog.Set(prog.Column(0, COIN_DBL_MAX, w), row, -1);
      for (int m = 0; m < M; ++m)
        for (int b = 0; b < B; ++b)
          if (const double a = effect(c, m, b, j); a != 0) add_moves(row, m, b, a);
    }
  }

  // To Clp: a program of the kept shape and coefficients only takes its new bounds and starts from
  // the kept basis.
  const int cols = static_cast<int>(prog.columns.size());
  const int rows = static_cast<int>(prog.rowLower.size());
  auto [start, index, value] = PackColumns(prog.columns);
  PlanSolver local;
  PlanSolver& use = solver ? *solver : local;
  if (!use.kept) use.kept = std::make_unique<PlanSolver::Kept>();
  PlanSolver::Kept& kept = *use.kept;
  ClpSimplex& model = kept.model;
  const bool same = kept.start == start && kept.index == index && kept.value == value &&
                    kept.cost == prog.cost && model.numberRows() == rows && model.numberColumns() == cols;
  if (same) {
    std::copy(prog.colLower.begin(), prog.colLower.end(), model.columnLower());
    std::copy(prog.colUpper.begin(), prog.colUpper.end(), model.columnUpper());
    std::copy(prog.rowLower.begin(), prog.rowLower.end(), model.rowLower());
    std::copy(prog.rowUpper.begin(), prog.rowUpper.end(), model.rowUpper());
  } else {
    model.setLogLevel(0);
    model.loadProblem(cols, rows, start.data(), index.data(), value.data(), prog.colLower.data(),
                      prog.colUpper.data(), prog.cost.data(), prog.rowLower.data(), prog.rowUpper.data());
    model.setMaximumIterations(kMaxIterations);
    kept.start = std::move(start);
    kept.index = std::move(index);
    kept.value = std::move(value);
    kept.cost = prog.cost;
  }
  model.dual();
  // The dual simplex may stop without a proof either way; the primal one then decides.
  if (!model.isProvenOptimal() && !model.isProvenPrimalInfeasible() && !model.isProvenDualInfeasible())
    model.primal();
  r.iterations = model.numberIterations();
  r.warm = same;
  if (!model.isProvenOptimal()) {
    use.kept.reset();  // the next plan starts afresh
    return Fail(std::move(r), PlanStatus::SolverFailed,
                "решатель не нашёл оптимум, состояние " + IntToText(model.status()));
  }
  const double* x = model.primalColumnSolution();
  r.moves.assign(static_cast<std::size_t>(M) * B, 0.0);
  for (std::size_t k = 0; k < r.moves.size(); ++k) {
    r.moves[k] = x[move[k]];
    if (!std::isfinite(r.moves[k])) {
      use.kept.reset();
      return Fail(std::move(r), PlanStatus::SolverFailed, "решение не является числом");
    }
  }
  r.objective = model.objectiveValue();

  // Paths over the whole horizon and the limits given up.
  r.mvPath.assign(static_cast<std::size_t>(M) * H, 0.0);
  for (int m = 0; m < M; ++m) {
    double u = in.mvs[static_cast<std::size_t>(m)].current;
    int b = 0;
    for (int j = 0; j < H; ++j) {
      while (b < B && j >= block_end(b)) ++b;
      if (b < B && j >= r.blockStart[static_cast<std::size_t>(b)])
        u += r.moves[static_cast<std::size_t>(m) * B + b];
      r.mvPath[static_cast<std::size_t>(m) * H + j] = u;
    }
  }
  r.cvPath.assign(static_cast<std::size_t>(C) * H, 0.0);
  r.givenUp.assign(static_cast<std::size_t>(C), PlanGivenUp{});
  for (int c = 0; c < C; ++c) {
    const PlanCV& cv = in.cvs[static_cast<std::size_t>(c)];
    PlanGivenUp& g = r.givenUp[static_cast<std::size_t>(c)];
    const double tolerance = 1e-6 * Span(cv.lower, cv.upper, cv.target);
    for (int j = 0; j < H; ++j) {
      double y = pred.Free(c, j);
      for (int m = 0; m < M; ++m)
        for (int b = 0; b < B; ++b) y += effect(c, m, b, j) * r.moves[static_cast<std::size_t>(m) * B + b];
      r.cvPath[static_cast<std::size_t>(c) * H + j] = y;
      if (!Open(cv.lower) && cv.lower - y > std::max(g.below, tolerance)) {
        g.below = cv.lower - y;
        g.belowAt = j + 1;
      }
      if (!Open(cv.upper) && y - cv.upper > std::max(g.above, tolerance)) {
        g.above = y - cv.upper;
        g.aboveAt = j + 1;
      }
    }
  }
  return r;
}

}  // namespace velmora
