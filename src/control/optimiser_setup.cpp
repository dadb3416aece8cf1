// Optimiser problem set-up: values, gains from functions and models, ranges, push directions,
// free MVs, targets and the regulator links.
#include <algorithm>
#include <cmath>

#include "control/model_cell.h"
#include "control/optimiser.h"
#include "model/coded_values.h"
#include "model/processor_vars.h"

namespace velmora {
namespace {

// An open range end; SetRanges gives a variable that is not limited ±1e20, so its Scale becomes
// about 1e-20.
constexpr double kUnbounded = 1e20;
// A range end smaller than this in magnitude is not used to form a scale, avoiding division by a
// near-zero value.
constexpr double kZero = 1e-8;
// A summed signed gain must exceed this in magnitude before it sets a direction; smaller sums
// leave the direction unchanged.
constexpr double kPushThreshold = 1e-4;
// Half-width of the range that a setpoint imposes around its target.
constexpr double kSetpointBand = 2e-4;

// Sizes every array for variables 1..n, with entry 0 unused. The identity diagonal makes a
// variable that nothing computes its own only input; AddFunctions and AddModels clear it for the
// outputs they claim.
void Clear(OptProblem& p, int n) {
  p = OptProblem{};
  p.N = n;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  for (auto* v : {&p.V, &p.Inno, &p.Vur, &p.Scale, &p.Penalty}) v->assign(size, 0.0);
  p.Vmin.assign(size, -kUnbounded);
  p.Vmax.assign(size, kUnbounded);
  for (auto* v : {&p.OptMode, &p.Prior, &p.InCalc, &p.Ctrl, &p.CtrlCV, &p.Out}) v->assign(size, 0);
  p.Taken.assign(size, 0);
  p.Kmatr.assign(size * size, 0.0);
  p.CtrlM.assign(size * size, 0);
  for (int i = 1; i <= n; ++i) p.K(i, i) = 1;
}

bool Active(const TVar& v) { return v.ActMode != kModeInactive; }

// Step 2: linear economic functions.
void AddFunctions(OptProblem& p, TProcessor& proc, const EFEvaluator& evaluate) {
  const int n = p.N;
  for (TEF& ef : proc.efs) {
    if (ef.typ != kEFLinear) continue;
    const int o = ef.outputID;
    // Only the first function or model column to claim an output counts. A function with no inputs
    // still adds its constant but does not set Taken, so a later one may claim the same output.
    if (o < 1 || o > n || !Active(proc.var(o)) || p.Taken[o]) continue;
    p.InCalc[o] = 1;
    p.K(o, o) = 0;
    for (int t = 0; t < ef.PVNum(); ++t) {
      const int x = ef.PVID[t];
      if (x < 1 || x > n) continue;
      p.InCalc[x] = 1;
      // Gains are stored as [input][output]. Function inputs get priority 1 (weight 1), which a
      // later model column may overwrite with the variable's own priority.
      p.K(x, o) = ef.K[t];
      p.M(x, o) = ef.Ctrl[t];
      p.Prior[x] = 1;
    }
    if (ef.DirectionInUse) proc.var(o).OptimizationDirect = ef.OptimizationDirect;
    // The constant c is read after `evaluate` runs, so whatever it sets there is what Inno
    // receives.
    if (evaluate) evaluate(ef);
    p.Inno[o] += ef.c;
    if (ef.PVNum() > 0) p.Taken[o] = 1;
  }
}

// Step 3: model columns. Only linked cells (kind other than "no link", flag non-zero) count, as in
// the model's own steady-state prediction.
void AddModels(OptProblem& p, TProcessor& proc) {
  const int n = p.N;
  ProcessorVars vars(proc);
  for (TTuning& model : proc.models) {
    const int rows = ModelRows(model), cols = ModelCols(model);
    // A gain matrix smaller than the model leaves linked cells with gain 0, but they still bring
    // their inputs into the calculation and keep their control flags.
    const bool has_gains = model.Kmodel.rows() >= rows && model.Kmodel.cols() >= cols;
    for (int col = 1; col <= cols; ++col) {
      const int o = ColVar(model, col);
      if (o < 1 || o > n || !Active(proc.var(o)) || p.Taken[o]) continue;
      p.InCalc[o] = 1;
      p.K(o, o) = 0;
      p.Prior[o] = proc.var(o).priority;
      for (int row = 1; row <= rows; ++row) {
        const TTransferFunction& cell = model.cells.at(row, col);
        const uint8_t flag = model.Ctrl.at(row, col);
        if (cell.typ == kCellNoLink || cell.typ == 4 || flag == 0) continue;
        const int x = RowVar(model, row);
        if (x < 1 || x > n) continue;
        p.InCalc[x] = 1;
        p.K(x, o) = has_gains ? model.Kmodel.at(row, col) : 0.0;
        p.M(x, o) = flag;
        p.Prior[x] = proc.var(x).priority;
        // Each linked cell adds its offset to the output's innovation.
        p.Inno[o] += CellOffset(cell);
      }
      // The column is claimed even when none of its cells is linked.
      p.Taken[o] = 1;
    }
  }
}

// Step 4: relative control ranges and the scales of the cost.
void SetRanges(OptProblem& p, const TProcessor& proc) {
  for (int i = 1; i <= p.N; ++i) {
    const TVar& v = proc.var(i);
    p.Penalty[i] = v.Penalty;
    if (v.limited) {
      // Ranges are relative to the innovation. For example, ControlMax 50 with Inno 10 gives Vmax
      // 40 and Scale 1/40 = 0.025.
      p.Vmin[i] = v.ControlMin - p.Inno[i];
      p.Vmax[i] = v.ControlMax - p.Inno[i];
    } else {
      p.Vmin[i] = -kUnbounded;
      p.Vmax[i] = kUnbounded;
    }
    // The scale is taken from Vmax first. With Vmax 0 and Vmin -5 it becomes -0.2; with both ends
    // near zero it is 1.
    if (std::fabs(p.Vmax[i]) >= kZero)
      p.Scale[i] = 1 / p.Vmax[i];
    else if (std::fabs(p.Vmin[i]) >= kZero)
      p.Scale[i] = 1 / p.Vmin[i];
    else
      p.Scale[i] = 1;
  }
}

// Steps 5 to 8: the operator's directions spread backwards to the inputs that act on the pushed
// variables, then forwards to the outputs of pushed inputs.
void SetDirections(OptProblem& p, const TProcessor& proc) {
  const int n = p.N;
  std::vector<int> d(n + 1, 0);
  std::vector<char> active(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const TVar& v = proc.var(i);
    active[i] = Active(v);
    if (active[i] && v.OptimizationDirect != kOptNone && v.OptimizationDirect != kOptLim)
      d[i] = v.OptimizationDirect;
  }
  std::vector<double> g(n + 1, 0.0);
  // The accumulated g is not reset between passes, so pushed variables add their gains again on
  // each pass. For example, an output pushed down with gain 2 from x gives g[x] = 2 after one
  // pass, so x is pushed down; a negative gain pushes x up.
  for (int pass = 0; pass < n; ++pass) {
    for (int a = 1; a <= n; ++a) {
      if (!active[a] || (d[a] != kPushDown && d[a] != kPushUp)) continue;
      const double sign = d[a] == kPushDown ? 1.0 : -1.0;
      for (int e = p.ColStart[a]; e < p.ColStart[a + 1]; ++e) g[p.ColRow[e]] += sign * p.ColGain[e];
    }
    for (int k = 1; k <= n; ++k) {
      if (g[k] > kPushThreshold)
        d[k] = kPushDown;
      else if (g[k] < -kPushThreshold)
        d[k] = kPushUp;
    }
  }
  // Only active variables that still have no direction are given one. For example, an input pushed
  // up with gain 3 makes s = -3, so the output is pushed up.
  for (int pass = 0; pass < n; ++pass) {
    for (int a = 1; a <= n; ++a) {
      if (!active[a] || d[a] != kPushNone) continue;
      double s = 0;
      for (int e = p.ColStart[a]; e < p.ColStart[a + 1]; ++e) {
        const int k = p.ColRow[e];
        if (d[k] == kPushDown)
          s += p.ColGain[e];
        else if (d[k] == kPushUp)
          s -= p.ColGain[e];
      }
      g[a] = s;
      if (s > kPushThreshold)
        d[a] = kPushDown;
      else if (s < -kPushThreshold)
        d[a] = kPushUp;
    }
  }
  // Variables that were never re-pushed keep the operator's own code, which SetTargets then reads.
  for (int i = 1; i <= n; ++i) p.OptMode[i] = d[i];
}

// Step 9: free MVs are inputs of a control link that are not themselves its outputs.
void SetFreeMVs(OptProblem& p) {
  // Only a flag equal to 1 counts. For links x→o and o→y, x is free while o is cleared because it
  // is a link output.
  const int n = p.N;
  for (int x = 1; x <= n; ++x)
    for (int o = 1; o <= n; ++o)
      if (p.M(x, o) == 1) {
        p.Ctrl[x] = 1;
        break;
      }
  for (int o = 1; o <= n; ++o)
    for (int x = 1; x <= n; ++x)
      if (p.M(x, o) == 1) {
        p.Ctrl[o] = 0;
        break;
      }
}

// Step 10: targets by optimisation mode; a setpoint narrows the range around it.
void SetTargets(OptProblem& p, const TProcessor& proc) {
  for (int i = 1; i <= p.N; ++i) {
    switch (p.OptMode[i]) {
      case kPushDown:
        p.Vur[i] = p.Vmin[i];
        break;
      case kPushUp:
        p.Vur[i] = p.Vmax[i];
        break;
      case kHoldAtSetpoint:
        // The setpoint is made relative like the range. The narrow band replaces the range after
        // Scale has been computed from the original ends.
        p.Vur[i] = proc.var(i).SV - p.Inno[i];
        p.Vmin[i] = p.Vur[i] - kSetpointBand;
        p.Vmax[i] = p.Vur[i] + kSetpointBand;
        break;
      default:
        break;
    }
  }
}

// Step 11: both ends of a regulator link in force leave the problem.
void DropRegulatorLinks(OptProblem& p, const TProcessor& proc) {
  for (const TTuning& model : proc.models)
    for (const TRegulatorLink& link : model.regulators) {
      // A link counts when its typ is 2, or when its typ is 1 and the model's IRegulatorOn is set.
      if (link.typ != 2 && !(link.typ == 1 && model.IRegulatorOn)) continue;
      // Done after targets are set, so these variables keep their ranges and modes but BuildPlans
      // and the program skip them.
      if (link.InputID >= 1 && link.InputID <= p.N) p.InCalc[link.InputID] = 0;
      if (link.OutputID >= 1 && link.OutputID <= p.N) p.InCalc[link.OutputID] = 0;
    }
}

}  // namespace

// For example, prior 3 gives 4, and prior 1 or below gives 1. Clamping the exponent at 1000 keeps
// the result within the range of a double.
double PriorWeight(int prior) {
  if (prior < 2) return 1;
  return std::ldexp(1.0, std::min(prior, 1000) - 1);
}

// Stores the nonzero gains column by column. ColStart has n+2 entries so that ColStart[n+1] closes
// the last column, and the diagonal 1 of uncomputed variables is included.
void IndexGains(OptProblem& p) {
  const int n = p.N;
  p.ColStart.assign(static_cast<std::size_t>(n) + 2, 0);
  p.ColRow.clear();
  p.ColGain.clear();
  for (int i = 1; i <= n; ++i) {
    p.ColStart[i] = static_cast<int>(p.ColRow.size());
    for (int k = 1; k <= n; ++k)
      if (p.K(k, i) != 0) {
        p.ColRow.push_back(k);
        p.ColGain.push_back(p.K(k, i));
      }
  }
  p.ColStart[n + 1] = static_cast<int>(p.ColRow.size());
}

OptProblem SetUpProblemArrays(TProcessor& proc, const EFEvaluator& evaluate) {
  OptProblem p;
  const int n = proc.PVN();
  Clear(p, n);
  for (int i = 1; i <= n; ++i) {
    p.V[i] = proc.var(i).CalcValue;
    p.Inno[i] = proc.var(i).innovation;
  }
  // The order of these steps matters: functions claim outputs before models do, IndexGains must
  // run before SetDirections reads it, and SetRanges must run before SetTargets uses Vmin and
  // Vmax.
  AddFunctions(p, proc, evaluate);
  AddModels(p, proc);
  IndexGains(p);
  SetRanges(p, proc);
  SetDirections(p, proc);
  SetFreeMVs(p);
  SetTargets(p, proc);
  DropRegulatorLinks(p, proc);
  return p;
}

OptProblem SetUpProblem(TProcessor& proc, const EFEvaluator& evaluate) {
  OptProblem p = SetUpProblemArrays(proc, evaluate);
  BuildPlans(p, proc);
  return p;
}

}  // namespace velmora
