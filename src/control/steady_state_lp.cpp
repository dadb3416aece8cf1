// The steady-state linear program: unknowns, rows and costs from the optimiser's problem; Clp solves it.
#include "control/steady_state_lp.h"

#include <algorithm>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinFinite.hpp>
#include <utility>

#include "control/clp_columns.h"
#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// A range end at or beyond this is no limit (the system writes an open range as -/+1e20).
constexpr double kOpen = 5e19;
// A limit counts as met or binding within this distance (relative to the value's size above 1).
constexpr double kBindTolerance = 1e-6;
constexpr int kMaxIterations = 20000;

bool Open(double bound) { return std::fabs(bound) >= kOpen; }

// The cost scale of a variable: |Scale|. An open range gives a scale near 1e-20, which would put
// its direction and penalties below the solver's tolerances; such a variable is costed with 1.
double CostScale(const OptProblem& p, int i) {
  const double scale = std::fabs(p.Scale[i]);
  return scale >= 1e-15 ? scale : 1.0;
}
double ClpBound(double bound) {
  return bound <= -kOpen ? -COIN_DBL_MAX : bound >= kOpen ? COIN_DBL_MAX : bound;
}
bool Active(const TVar& v) { return v.ActMode != kModeInactive; }
bool Near(double a, double b) { return std::fabs(a - b) <= kBindTolerance * std::max(1.0, std::fabs(b)); }

std::string Num(double v) { return RealToText(v); }

// The absolute value an input outside the program holds. A measured disturbance enters at its
// steady state, which the variable calculation keeps at its measurement, as the model's own
// steady-state prediction takes it (its CalcValue is not kept current); any other at V + Inno.
double ConstantValue(const OptProblem& p, const TProcessor& proc, int k) {
  const TVar& v = proc.var(k);
  return v.role == kDV ? v.SSvalue : p.V[k] + p.Inno[k];
}

// Column and row numbers of one unknown (-1 where it has none).
struct Slots {
  int x = -1;         // its value
  int equality = -1;  // computed: value - inputs = constants
  int move = -1;      // free MV: value - up + down = anchor
  int up = -1, down = -1;
  int soft = -1;  // scored: lower <= value + below - above <= upper (or = target)
  int below = -1, above = -1;
};

// What the program is made of, before Clp sees it.
struct Build {
  LpOutcome out;
  std::vector<int> slot;  // entry in out.vars of each variable, -1 outside the program
  std::vector<Slots> slots;
  ClpProgram prog;
};

bool Fail(LpOutcome& out, LpStatus status, std::string reason) {
  out.status = status;
  out.reason = std::move(reason);
  return false;
}

bool IsLinearOutput(const TProcessor& proc, int i) {
  for (const TEF& ef : proc.efs)
    if (ef.typ == kEFLinear && ef.outputID == i && ef.PVNum() > 0) return true;
  return false;
}

// The unknowns: free MVs first to be found, then every computed variable; each with its range,
// own direction and, when scored, its soft limit. False with the outcome's fault on bad data.
bool ChooseUnknowns(Build& b, const OptProblem& p, const TProcessor& proc) {
  LpOutcome& out = b.out;
  b.slot.assign(static_cast<std::size_t>(p.N) + 1, -1);
  bool free_mv = false;
  for (int i = 1; i <= p.N; ++i) {
    if (p.InCalc[i] != 1) continue;
    const TVar& v = proc.var(i);
    LpVariable u;
    u.var = i;
    if (p.Ctrl[i] == 1) {
      if (v.role != kMV || !Active(v)) continue;  // not the plan's to move: a constant
      u.kind = LpKind::FreeMV;
      free_mv = true;
    } else if (p.Taken[i]) {
      u.kind = LpKind::Computed;
    } else {
      continue;
    }
    u.lower = p.Vmin[i];
    u.upper = p.Vmax[i];
    if (Active(v) && (v.OptimizationDirect == kOptMin || v.OptimizationDirect == kOptMax))
      u.direction = v.OptimizationDirect == kOptMin ? kPushDown : kPushUp;
    if (u.kind == LpKind::Computed && (v.role == kCV || IsLinearOutput(proc, i))) {
      u.setpoint = Active(v) && v.OptimizationDirect == kOptSV;
      u.target = v.SV - p.Inno[i];
      u.soft = u.setpoint || !Open(u.lower) || !Open(u.upper);
    }
    b.slot[i] = static_cast<int>(out.vars.size());
    out.vars.push_back(u);
  }
  if (!free_mv) return Fail(out, LpStatus::NoFreeMV, "нет свободных MV");

  for (LpVariable& u : out.vars) {
    const TVar& v = proc.var(u.var);
    const int i = u.var;
    if (std::isnan(u.lower) || std::isnan(u.upper) || !std::isfinite(p.Inno[i]))
      return Fail(out, LpStatus::BadData, "диапазон переменной " + v.name + " не является числом");
    if (u.kind == LpKind::FreeMV) {
      if (u.lower > u.upper)
        return Fail(out, LpStatus::InfeasibleBounds,
                    "у MV " + v.name + " нижняя граница " + Num(u.lower + p.Inno[i]) + " выше верхней " +
                        Num(u.upper + p.Inno[i]));
      const double plan = v.SSvalue - p.Inno[i];
      u.anchor = std::isfinite(plan) ? plan : p.V[i];
      if (!std::isfinite(u.anchor))
        return Fail(out, LpStatus::BadData, "план MV " + v.name + " не является числом");
    }
    if (u.soft) {
      if (u.setpoint && !std::isfinite(u.target))
        return Fail(out, LpStatus::BadData, "уставка переменной " + v.name + " не является числом");
      if (!(v.Penalty >= 0) || !std::isfinite(v.Penalty))
        return Fail(out, LpStatus::BadData,
                    "штраф переменной " + v.name + " не является неотрицательным числом");
    }
    if ((u.direction != 0 || u.soft) && !std::isfinite(p.Scale[i]))
      return Fail(out, LpStatus::BadData, "масштаб переменной " + v.name + " не является числом");
  }
  return true;
}

// Rows and columns of every unknown. False with the fault when an input of a computed variable has
// a gain or a value that is not a number.
bool Formulate(Build& b, const OptProblem& p, const TProcessor& proc) {
  ClpProgram& prog = b.prog;
  b.slots.assign(b.out.vars.size(), Slots{});
  // Value columns and the rows that belong to one unknown.
  for (std::size_t n = 0; n < b.out.vars.size(); ++n) {
    const LpVariable& u = b.out.vars[n];
    Slots& s = b.slots[n];
    const double scale = CostScale(p, u.var);
    const double c = u.direction == kPushDown ? scale : u.direction == kPushUp ? -scale : 0.0;
    if (u.kind == LpKind::FreeMV) {
      s.x = prog.Column(ClpBound(u.lower), ClpBound(u.upper), c);
      const double span = u.upper - u.lower;
      const double weight =
          !Open(u.lower) && !Open(u.upper) && span > 1e-8 ? kMoveWeight / span : kMoveWeight;
      s.move = prog.Row(u.anchor, u.anchor);
      s.up = prog.Column(0, COIN_DBL_MAX, weight);
      s.down = prog.Column(0, COIN_DBL_MAX, weight);
      prog.Set(s.x, s.move, 1);
      prog.Set(s.up, s.move, -1);
      prog.Set(s.down, s.move, 1);
    } else {
      s.x = prog.Column(-COIN_DBL_MAX, COIN_DBL_MAX, c);
    }
    if (u.soft) {
      const TVar& v = proc.var(u.var);
      const double weight = std::max(0.0, v.Penalty) * PriorWeight(p.Prior[u.var]) * scale;
      if (u.setpoint) {
        s.soft = prog.Row(u.target, u.target);
      } else {
        s.soft = prog.Row(ClpBound(u.lower), ClpBound(u.upper));
      }
      prog.Set(s.x, s.soft, 1);
      if (u.setpoint || !Open(u.lower)) {
        s.below = prog.Column(0, COIN_DBL_MAX, weight);
        prog.Set(s.below, s.soft, 1);
      }
      if (u.setpoint || !Open(u.upper)) {
        s.above = prog.Column(0, COIN_DBL_MAX, weight);
        prog.Set(s.above, s.soft, -1);
      }
    }
  }
  // Equality rows: x_o - sum of gain x_k over unknown inputs = sum of gain (V + Inno) over the
  // constant inputs + sum of gain Inno over the unknown ones.
  for (std::size_t n = 0; n < b.out.vars.size(); ++n) {
    const LpVariable& u = b.out.vars[n];
    if (u.kind != LpKind::Computed) continue;
    const int o = u.var;
    double self = 1;
    double rhs = 0;
    std::vector<std::pair<int, double>> inputs;
    for (int e = p.ColStart[o]; e < p.ColStart[o + 1]; ++e) {
      const int k = p.ColRow[e];
      const double gain = p.ColGain[e];
      if (!std::isfinite(gain))
        return Fail(
            b.out, LpStatus::BadData,
            "коэффициент влияния " + proc.var(k).name + " на " + proc.var(o).name + " не является числом");
      const int in = b.slot[k];
      if (in >= 0) {
        rhs += gain * p.Inno[k];
        if (k == o)
          self -= gain;
        else
          inputs.emplace_back(b.slots[static_cast<std::size_t>(in)].x, -gain);
      } else {
        const double value = ConstantValue(p, proc, k);
        if (!std::isfinite(value))
          return Fail(b.out, LpStatus::BadData,
                      "значение переменной " + proc.var(k).name + " не является числом");
        rhs += gain * value;
      }
    }
    if (!std::isfinite(rhs))
      return Fail(b.out, LpStatus::BadData,
                  "значение переменной " + proc.var(o).name + " не является числом");
    Slots& s = b.slots[n];
    s.equality = prog.Row(rhs, rhs);
    prog.Set(s.x, s.equality, self);
    for (const auto& [col, value] : inputs) prog.Set(col, s.equality, value);
  }
  return true;
}

// Solves the program with Clp; false with the fault when it has no optimum.
bool Solve(Build& b, std::vector<double>& solution) {
  ClpProgram& prog = b.prog;
  const int cols = static_cast<int>(prog.columns.size());
  const int rows = static_cast<int>(prog.rowLower.size());
  auto [start, index, value] = PackColumns(prog.columns);

  ClpSimplex model;
  model.setLogLevel(0);
  model.loadProblem(cols, rows, start.data(), index.data(), value.data(), prog.colLower.data(),
                    prog.colUpper.data(), prog.cost.data(), prog.rowLower.data(), prog.rowUpper.data());
  model.setDualTolerance(1e-9);
  model.setMaximumIterations(kMaxIterations);
  model.dual();
  // The dual simplex may stop without a proof either way; the primal one then decides.
  if (!model.isProvenOptimal() && !model.isProvenPrimalInfeasible() && !model.isProvenDualInfeasible())
    model.primal();
  b.out.iterations = model.numberIterations();
  if (model.isProvenPrimalInfeasible())
    return Fail(b.out, LpStatus::Infeasible,
                "решатель: задача несовместна (функции противоречат друг другу)");
  if (model.isProvenDualInfeasible())
    return Fail(b.out, LpStatus::Unbounded, "решатель: задача не ограничена (направление без предела)");
  if (!model.isProvenOptimal())
    return Fail(b.out, LpStatus::SolverFailed,
                "решатель не нашёл оптимум, состояние " + IntToText(model.status()));
  const double* x = model.primalColumnSolution();
  solution.assign(x, x + cols);
  for (double v : solution)
    if (!std::isfinite(v)) return Fail(b.out, LpStatus::SolverFailed, "решение не является числом");
  b.out.cost = model.objectiveValue();
  return true;
}

// Values, costs and what binds, from the solution.
void Read(Build& b, const std::vector<double>& x) {
  const ClpProgram& prog = b.prog;
  LpOutcome& out = b.out;
  const auto at = [&](int col) { return col >= 0 ? x[static_cast<std::size_t>(col)] : 0.0; };
  for (std::size_t n = 0; n < out.vars.size(); ++n) {
    LpVariable& u = out.vars[n];
    const Slots& s = b.slots[n];
    u.value = at(s.x);
    out.economic += prog.cost[static_cast<std::size_t>(s.x)] * u.value;
    for (int col : {s.up, s.down})
      if (col >= 0) out.moves += prog.cost[static_cast<std::size_t>(col)] * at(col);
    for (int col : {s.below, s.above})
      if (col >= 0) out.penalties += prog.cost[static_cast<std::size_t>(col)] * at(col);
    u.place = LpPlace::Inside;
    u.givenUp = 0;
    if (u.setpoint) {
      const double off = u.value - u.target;
      u.place = Near(u.value, u.target) ? LpPlace::AtSetpoint : LpPlace::OffSetpoint;
      if (u.place == LpPlace::OffSetpoint) u.givenUp = std::fabs(off);
    } else if (u.soft && !Open(u.lower) && u.value < u.lower && !Near(u.value, u.lower)) {
      u.place = LpPlace::Below;
      u.givenUp = u.lower - u.value;
    } else if (u.soft && !Open(u.upper) && u.value > u.upper && !Near(u.value, u.upper)) {
      u.place = LpPlace::Above;
      u.givenUp = u.value - u.upper;
    } else if ((u.soft || u.kind == LpKind::FreeMV) && !Open(u.lower) && Near(u.value, u.lower)) {
      u.place = LpPlace::AtLower;
    } else if ((u.soft || u.kind == LpKind::FreeMV) && !Open(u.upper) && Near(u.value, u.upper)) {
      u.place = LpPlace::AtUpper;
    }
  }
}

}  // namespace

LpOutcome SolveSteadyState(OptProblem& p, const TProcessor& proc) {
  Build b;
  if (!ChooseUnknowns(b, p, proc) || !Formulate(b, p, proc)) return std::move(b.out);
  std::vector<double> x;
  if (!Solve(b, x)) return std::move(b.out);
  Read(b, x);
  for (const LpVariable& u : b.out.vars) p.V[u.var] = u.value;
  return std::move(b.out);
}

}  // namespace velmora
