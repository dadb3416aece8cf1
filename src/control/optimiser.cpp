// The optimiser's run: propagation, cost, range checks, trials, the search with its log, the
// entry by control mode (2 hands over to the steady-state program) and the steady-state prediction.
#include "control/optimiser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "control/controller_model.h"
#include "control/model_cell.h"
#include "control/move_plan_run.h"
#include "control/steady_state_lp.h"
#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/processor_vars.h"

namespace velmora {
namespace {

// Slack that TolerantCheck allows beyond each scored CV's range.
constexpr double kTolerance = 1e-4;
// Starting best cost that a finite trial cost is expected to beat; it also stands in for a
// non-finite cost.
constexpr double kInitialBestCost = 1e32;

// Arrays are indexed from 1 to N; slot 0 is ignored.
bool AllFinite(const OptProblem& p) {
  for (int i = 1; i <= p.N; ++i)
    if (!std::isfinite(p.V[i])) return false;
  return true;
}

// Only scored CVs (CtrlCV 1) are checked and have their Out flags rewritten; other variables keep
// whatever Out held. FirstOut ends as the lowest-numbered CV outside.
bool Check(OptProblem& p, double tolerance) {
  p.FirstOut = 0;
  for (int i = 1; i <= p.N; ++i) {
    if (p.CtrlCV[i] != 1) continue;
    // With Vmin 10 and V 9.99995, the tolerant check passes and the strict one fails.
    const bool out = p.V[i] < p.Vmin[i] - tolerance || p.V[i] > p.Vmax[i] + tolerance;
    p.Out[i] = out ? 1 : 0;
    if (out && p.FirstOut == 0) p.FirstOut = i;
  }
  return p.FirstOut == 0;
}

// --- Run log ---------------------------------------------------------------------------------

std::string Num(double v) { return RealToText(v); }

std::string ValuesLine(const OptProblem& p, const std::string& prefix) {
  std::string s = prefix + "  V:";
  for (int i = 1; i <= p.N; ++i) s += Num(p.V[i]) + ' ';
  return s;
}

std::string RealLine(const std::vector<double>& v, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += Num(v[i]) + ' ';
  return s;
}

std::string IntLine(const std::vector<int>& v, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += IntToText(v[i]) + ' ';
  return s;
}

// A 0/1 row over variables 1..N with 1 for each member; slot 0 is not printed.
std::string PlanRow(const OptPlan& plan, int n) {
  std::vector<int> row(n + 1, 0);
  for (int m : plan.members) row[m] = 1;
  return IntLine(row, n);
}

// Search calls this only when the log keeps text, since it prints the whole problem with N lines
// per matrix.
void Dump(const OptProblem& p, double cur_time, OptLog& log) {
  const int n = p.N;
  log.Line("============ " + Num(cur_time));
  log.Line("Kmatr:");
  for (int k = 1; k <= n; ++k) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += Num(p.K(k, i)) + ' ';
    log.Line(s);
  }
  log.Line("Ctrl:");
  log.Line(IntLine(p.Ctrl, n));
  log.Line("CtrlCV:");
  log.Line(IntLine(p.CtrlCV, n));
  log.Line("InCalc:");
  log.Line(IntLine(p.InCalc, n));
  log.Line("CtrlM:");
  for (int k = 1; k <= n; ++k) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += IntToText(p.M(k, i)) + ' ';
    log.Line(s);
  }
  log.Line("PlanMV:");
  for (const OptPlan& plan : p.PlanMV) log.Line(PlanRow(plan, n));
  log.Line("PlanCV:");
  for (const OptPlan& plan : p.PlanCV) log.Line(PlanRow(plan, n));
  log.Line("OptMode:");
  log.Line(IntLine(p.OptMode, n));
  log.Line(ValuesLine(p, "  "));
  const std::pair<const char*, const std::vector<double>*> reals[] = {
      {"Vmin:", &p.Vmin}, {"Vmax:", &p.Vmax}, {"Vur:", &p.Vur}, {"Scale:", &p.Scale}, {"Inno:", &p.Inno}};
  for (const auto& [caption, values] : reals) {
    log.Line(caption);
    log.Line(RealLine(*values, n));
  }
  log.Line("Prior:");
  log.Line(IntLine(p.Prior, n));
}

std::string TrialLine(const OptProblem& p, int j, double cost) {
  return ValuesLine(p, IntToText(j) + " cost=" + Num(cost) + " bestcost=" + Num(p.BestCost) +
                           " First Out Lim=" + IntToText(p.FirstOut));
}

void LogDiscarded(OptLog& log, int j, int c) {
  log.Line("План MV " + IntToText(j) + ", план CV " + IntToText(c) +
           ": решение отброшено, значение не является числом");
}

// Every trial of CV plan c over the MV plans from the saved start, until one passes the tolerant
// check. Returns whether one passed.
bool TryMVPlans(OptProblem& p, int c, TrialWork& work, OptLog& log, bool log_trials) {
  // Each trial restarts from Start, so trials do not build on one another. The first passing plan
  // ends the loop. Best keeps the lowest cost among the trials tried, which need not be the
  // passing one, and p.V is left as the last trial made it.
  const int plans = static_cast<int>(p.PlanMV.size());
  for (int j = 1; j <= plans; ++j) {
    p.V = p.Start;
    double cost = 0;
    if (Trial(p, j, c, work, &cost) == TrialResult::Discarded) {
      LogDiscarded(log, j, c);
      continue;
    }
    const bool pass = TolerantCheck(p);
    if (log_trials && log.Kept()) log.Line(TrialLine(p, j, cost));
    if (pass) return true;
  }
  return false;
}

// Optimisation branch: the full plan toward the targets, cut and propagated. Its state becomes
// the start and the best of the relaxation, with its cost.
void OptimiseAllPlans(OptProblem& p, TrialWork& work, OptLog& log) {
  // Uses the last MV plan with CV plan 1. With no plans the solve is skipped, and the state is
  // only cut and propagated.
  const std::vector<double> before = p.V;
  const int j = static_cast<int>(p.PlanMV.size());
  const bool plans = j > 0 && !p.PlanCV.empty();
  bool solved = plans && SolvePlan(p, j, 1, work);
  CutFreeMVs(p);
  Propagate(p);
  double cost = Cost(p);
  // A non-finite outcome undoes the solve: V returns to its state before it and is cut and
  // propagated again.
  if (solved && (!AllFinite(p) || !std::isfinite(cost))) {
    solved = false;
    p.V = before;
    CutFreeMVs(p);
    Propagate(p);
    cost = Cost(p);
  }
  if (plans && !solved) LogDiscarded(log, j, 1);
  // The result, solved or not, becomes both the start and the best for Relax.
  p.Start = p.Best = p.V;
  p.StartCost = p.BestCost = std::isfinite(cost) ? cost : kInitialBestCost;
}

// Constraint branch: the lightest MV plans first against every scored CV, until one is feasible.
void FindFeasible(OptProblem& p, TrialWork& work, OptLog& log) {
  // Start is the propagated state with its cost. BestCost starts at the sentinel so the first
  // finite trial becomes Best.
  Propagate(p);
  p.StartCost = Cost(p);
  p.Start = p.Best = p.V;
  p.BestCost = kInitialBestCost;
  if (!p.PlanCV.empty()) TryMVPlans(p, 1, work, log, true);
  // With no trial, Best is still the start.
  p.V = p.Best;
}

// Relaxation: fewer CVs (CV plans 2, 3, ...) while the state is not feasible.
void Relax(OptProblem& p, TrialWork& work, OptLog& log) {
  const int plans = static_cast<int>(p.PlanCV.size());
  // There is nothing to relax when the state already passes or only one CV plan exists.
  if (TolerantCheck(p) || plans < 2) return;
  // Each further CV plan keeps fewer CVs. Trials restart from Start, not from the current best.
  for (int c = 2; c <= plans; ++c)
    if (TryMVPlans(p, c, work, log, false)) break;
  // V becomes the lowest-cost state from any stage, whether it passes or not.
  p.V = p.Best;
}

}  // namespace

// --- Problem steps ---------------------------------------------------------------------------

void Propagate(OptProblem& p) {
  // ColStart, ColRow and ColGain hold the gains compressed by column: column i's entries run from
  // ColStart[i] to ColStart[i + 1] - 1.
  const int n = p.N;
  p.Abs.resize(static_cast<std::size_t>(n) + 1);
  // Absolute values are taken once before the pass, so a column reads its inputs as they were
  // before this pass, even inputs computed earlier in the same pass.
  for (int k = 1; k <= n; ++k) p.Abs[k] = p.V[k] + p.Inno[k];
  for (int i = 1; i <= n; ++i) {
    // Free MVs and variables outside the calculation keep their values.
    if (p.Ctrl[i] == 1 || p.InCalc[i] != 1) continue;
    double s = 0;
    for (int e = p.ColStart[i]; e < p.ColStart[i + 1]; ++e) {
      const int k = p.ColRow[e];
      // The identity gain of a variable nothing computes keeps its own relative value.
      s += p.ColGain[e] * (k == i ? p.V[i] : p.Abs[k]);
    }
    p.V[i] = s;
  }
}

// For each scored CV, each unit outside its range costs PriorWeight x Scale x Penalty, plus a push
// or setpoint term, and the result is the square of the sum. Example: Scale 1, Penalty 10, weight
// 1, V 12, Vmax 10 and kPushDown give 20 + 12 = 32, so the cost is 1024.
double Cost(const OptProblem& p) {
  double s = 0;
  for (int i = 1; i <= p.N; ++i) {
    if (p.CtrlCV[i] != 1) continue;
    const double w = PriorWeight(p.Prior[i]);
    const double v = p.V[i];
    const double below = v < p.Vmin[i] ? w * (p.Vmin[i] - v) : 0.0;
    const double above = v > p.Vmax[i] ? w * (v - p.Vmax[i]) : 0.0;
    s += p.Scale[i] * (below + above) * p.Penalty[i];
    switch (p.OptMode[i]) {
      case kPushDown:
        s += p.Scale[i] * v;
        break;
      case kPushUp:
        s -= p.Scale[i] * v;
        break;
      case kHoldAtSetpoint:
        // Distance from the middle of the range.
        s += p.Scale[i] * std::fabs(v - 0.5 * p.Vmin[i] - 0.5 * p.Vmax[i]);
        break;
      default:
        break;
    }
  }
  return s * s;
}

bool StrictCheck(OptProblem& p) { return Check(p, 0.0); }
bool TolerantCheck(OptProblem& p) { return Check(p, kTolerance); }

// Only free MVs are clamped to [Vmin; Vmax]; computed variables may stay outside their ranges.
void CutFreeMVs(OptProblem& p) {
  for (int i = 1; i <= p.N; ++i) {
    if (p.Ctrl[i] != 1) continue;
    if (p.V[i] < p.Vmin[i]) p.V[i] = p.Vmin[i];
    if (p.V[i] > p.Vmax[i]) p.V[i] = p.Vmax[i];
  }
}

// j and c count plans from 1. at throws std::out_of_range for a plan that does not exist.
bool SolvePlan(OptProblem& p, int j, int c, TrialWork& work) {
  const std::vector<int>& mvs = p.PlanMV.at(static_cast<std::size_t>(j) - 1).members;
  const std::vector<int>& cvs = p.PlanCV.at(static_cast<std::size_t>(c) - 1).members;
  const int rows = static_cast<int>(cvs.size());
  const int cols = static_cast<int>(mvs.size());
  // Each CV's shortfall from its target with the MVs where they are: the propagated value is
  // Σ gain·(V + Inno) over its inputs (its own identity gain on V).
  work.d.resize(rows);
  for (int r = 0; r < rows; ++r) {
    const int cv = cvs[r];
    double s = 0;
    for (int e = p.ColStart[cv]; e < p.ColStart[cv + 1]; ++e) {
      const int k = p.ColRow[e];
      s += p.ColGain[e] * (k == cv ? p.V[k] : p.V[k] + p.Inno[k]);
    }
    // For example, Vur 50 and a propagated 45 give d = 5.
    work.d[r] = p.Vur[cv] - s;
  }
  // Gains of the plan's MVs into its CVs, CV by MV, column by column; solve for the MV moves.
  work.At.resize(static_cast<std::size_t>(rows) * cols);
  // At is column-major, rows x cols: column m holds K(mv, cv) for every CV of the plan.
  for (int m = 0; m < cols; ++m)
    for (int r = 0; r < rows; ++r) work.At[static_cast<std::size_t>(m) * rows + r] = p.K(mvs[m], cvs[r]);
  work.x.assign(cols, 0.0);
  work.solver.Solve(work.At.data(), rows, cols, work.d.data(), work.x.data());
  // Any non-finite move or result rejects the solve before V changes, so a false return leaves V
  // as it was.
  for (int m = 0; m < cols; ++m)
    if (!std::isfinite(work.x[m]) || !std::isfinite(p.V[mvs[m]] + work.x[m])) return false;
  for (int m = 0; m < cols; ++m) p.V[mvs[m]] += work.x[m];
  return true;
}

TrialResult Trial(OptProblem& p, int j, int c, TrialWork& work, double* cost_out) {
  // Counted for every attempt, discarded ones included.
  ++p.Trials;
  work.saved = p.V;
  if (!SolvePlan(p, j, c, work)) return TrialResult::Discarded;
  CutFreeMVs(p);
  Propagate(p);
  const double cost = Cost(p);
  if (!std::isfinite(cost) || !AllFinite(p)) {
    p.V = work.saved;
    return TrialResult::Discarded;
  }
  if (cost_out) *cost_out = cost;
  // Only a strictly lower cost replaces Best, so among equal costs the first one stays.
  if (cost < p.BestCost) {
    p.Best = p.V;
    p.BestCost = cost;
  }
  return TrialResult::Done;
}

bool Search(OptProblem& p, const TProcessor& proc, bool first_run, double cur_time, OptLog& log) {
  if (log.Kept()) Dump(p, cur_time, log);
  bool required = false;
  // Optimisation is required when any variable is pushed up or down.
  for (int i = 1; i <= p.N; ++i)
    if (p.OptMode[i] == kPushDown || p.OptMode[i] == kPushUp) required = true;
  log.Line(required ? "Требуется оптимизация" : "Не требуется оптимизация");

  const bool inside = StrictCheck(p);
  // A state inside every range is left alone unless optimisation is required and this is the
  // processor's first run.
  if (inside && (!required || !first_run)) {
    log.Line("Не стоит ничего менять.");
    return false;
  }
  if (!inside && p.FirstOut > 0)
    log.Line("Проблема: Переменная " + proc.var(p.FirstOut).name + " вышла за пределы!");

  TrialWork work;
  // When required, the search starts from the full plan toward the targets; otherwise it looks for
  // any feasible state. Both go on to relaxation.
  if (required)
    OptimiseAllPlans(p, work, log);
  else
    FindFeasible(p, work, log);
  Relax(p, work, log);
  log.Line(ValuesLine(p, "Itog: "));
  return true;
}

// --- Entries -------------------------------------------------------------------------------------

void Optimise(TContext& ctx, TProcessor& proc, double cur_time, OptLog& log, const EFEvaluator& evaluate) {
  // Mode 0 only predicts steady states; modes 1 to 3 need at least one variable.
  if (proc.ControlMode == 0) {
    PredictSteadyState(proc);
  } else if (proc.ControlMode == 1 && proc.PVN() > 0) {
    log.Clear();
    OptProblem p = SetUpProblem(proc, evaluate);
    bool free_mv = false;
    for (int i = 1; i <= p.N; ++i)
      if (p.Ctrl[i] == 1) free_mv = true;
    // Without a free MV, or when Search changes nothing, nothing is written and OptFirstRun stays
    // set.
    if (free_mv && Search(p, proc, proc.OptFirstRun, cur_time, log)) {
      for (int i = 1; i <= p.N; ++i) {
        const TVar& v = proc.var(i);
        // All values are checked before any is written.
        if ((v.role == kMV || v.role == kCV) && !std::isfinite(p.V[i] + p.Inno[i])) {
          log.Line("Итог не записан: значение переменной " + v.name + " не является числом");
          throw std::runtime_error("optimiser result of variable " + v.name + " is not a finite number");
        }
      }
      for (int i = 1; i <= p.N; ++i) {
        TVar& v = proc.var(i);
        if (v.role == kMV) v.CalcValue = p.V[i];
        if (v.role == kMV || v.role == kCV) v.SSvalue = p.V[i] + p.Inno[i];
      }
      proc.OptFirstRun = false;
    }
  } else if (proc.ControlMode == 2 && proc.PVN() > 0) {
    OptimiseSteadyState(proc, cur_time, log, evaluate);
  } else if (proc.ControlMode == 3 && proc.PVN() > 0) {
    // ControlMode 3 takes the model's time step as the period of the plan's cycles.
    OptimiseMovePlan(proc, cur_time, ctx.ModelTimeStep, log, evaluate);
  }
  // Reached only without a throw, so a fault leaves FirstCalc set.
  ctx.FirstCalc = false;
}

void PredictSteadyState(TProcessor& proc) {
  if (proc.TunN() < 1) return;
  // Only the first model is used; models are numbered from 1.
  TTuning& model = proc.models[1];
  ProcessorVars vars(proc);
  // Columns in order (a later column sees an earlier one's new SSvalue); all undone on a fault.
  std::vector<std::pair<int, double>> written;
  for (int col = 1; col <= ModelCols(model); ++col) {
    const int o = ColVar(model, col);
    // Columns whose variable is not found are skipped.
    if (!proc.vars.find(o)) continue;
    const double s = PlannedSteadyState(model, proc, col, vars);
    if (!std::isfinite(s)) {
      // Undone in reverse, so a variable written by two columns returns to the value it had before
      // the first.
      for (auto it = written.rbegin(); it != written.rend(); ++it) proc.var(it->first).SSvalue = it->second;
      throw std::runtime_error("steady state of variable " + proc.var(o).name + " is not a finite number");
    }
    // The old value is saved before the new one is written, for the undo above.
    written.emplace_back(o, proc.var(o).SSvalue);
    proc.var(o).SSvalue = s;
  }
}

}  // namespace velmora
