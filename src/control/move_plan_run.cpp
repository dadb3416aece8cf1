// A ControlMode 3 run: targets, prediction, plan, log and the state the model step reads.
#include "control/move_plan_run.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "control/steady_state_lp.h"
#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// Values kept of each variable's past for the console's chart.
constexpr std::size_t kPastKept = 120;

std::string Num(double v) { return RealToText(v); }

// Walks PlanMoveOrder for the variable's Order and returns the weight at the same index. A match
// whose index lies past PlanMoveWeight is passed over and the scan goes on. With no usable match
// the MV gets kDefaultMoveSuppression.
double Suppression(const TProcessor& proc, const TVar& v) {
  for (std::size_t i = 0; i < proc.PlanMoveOrder.size(); ++i)
    if (proc.PlanMoveOrder[i] == v.Order && i < proc.PlanMoveWeight.size()) return proc.PlanMoveWeight[i];
  return kDefaultMoveSuppression;
}

// The CVs the plan keeps: active CVs some model column computes.
std::vector<int> PlannedCVs(const TProcessor& proc) {
  std::vector<int> cvs;
  // Every model's computed columns are scanned. A CV computed by several models is kept once,
  // found by a linear search of the list so far.
  for (const TTuning& m : proc.models)
    for (int c = 1; c <= ModelCols(m); ++c) {
      const int v = ColVar(m, c);
      const TVar* cv = proc.vars.find(v);
      if (cv && cv->role == kCV && cv->ActMode != kModeInactive &&
          std::find(cvs.begin(), cvs.end(), v) == cvs.end())
        cvs.push_back(v);
    }
  // Sorted by variable number, so the CVs' order, which in.prediction and the plan's cvPath share
  // by position, does not depend on the order of the models.
  std::sort(cvs.begin(), cvs.end());
  return cvs;
}

// A track of the plan: the past it had with the latest measurement appended, the n-th of the plan's
// paths over the horizon, the limits and the target.
template <class Var>
TPlanTrack Track(const std::vector<TPlanTrack>& before, const TVar& v, const Var& planned, double now,
                 const std::vector<double>& paths, std::size_t n, int horizon) {
  TPlanTrack t;
  // The chart's past is carried over from the previous run's track of the same variable; a
  // variable new to the plan starts with an empty past.
  for (const TPlanTrack& old : before)
    if (old.var == planned.var) t.past = old.past;
  t.var = planned.var;
  t.name = v.name;
  t.past.push_back(now);
  // Keeps the newest kPastKept values: with 121 after the append, the oldest one is erased.
  if (t.past.size() > kPastKept) t.past.erase(t.past.begin(), t.past.end() - kPastKept);
  const auto H = static_cast<std::size_t>(horizon);
  // Paths are flat, horizon values per variable: with n = 2 and a horizon of 30 the future is
  // elements 60 to 89.
  t.future.assign(paths.begin() + static_cast<std::ptrdiff_t>(n * H),
                  paths.begin() + static_cast<std::ptrdiff_t>((n + 1) * H));
  t.lower = planned.lower;
  t.upper = planned.upper;
  t.target = planned.target;
  return t;
}

// No plan this cycle: the MVs hold, or follow the steady state after several faults in a row.
void Failed(TProcessor& proc, const std::string& reason, OptLog& log) {
  TMovePlan& plan = proc.plan;
  // Clearing next and pending leaves the model step no move to apply from this run.
  plan.next.clear();
  plan.pending = false;
  plan.reason = reason;
  // failures counts runs in a row; only a successful plan resets it.
  ++plan.failures;
  // With kPlanFailuresBeforeFallback at 3, the first two faults in a row hold and throw. The third
  // switches to the fall-back and throws once. Later ones return silently because fallbackSaid is
  // set.
  const bool fallback = plan.failures >= kPlanFailuresBeforeFallback;
  plan.state = fallback ? PlanState::Fallback : PlanState::Hold;
  log.Line("План ходов не применён: " + reason);
  if (!fallback) {
    log.Line("MV стоят на месте.");
    throw std::runtime_error("план ходов не применён: " + reason + "; MV стоят на месте");
  }
  log.Line("MV идут к установившемуся режиму, как в ControlMode 2.");
  if (plan.fallbackSaid) return;
  plan.fallbackSaid = true;
  throw std::runtime_error("план ходов не применён " + IntToText(plan.failures) + " циклов подряд: " +
                           reason + "; MV идут к установившемуся режиму, как в ControlMode 2");
}

}  // namespace

void OptimiseMovePlan(TProcessor& proc, double cur_time, double T, OptLog& log, const EFEvaluator& evaluate) {
  log.Clear();
  // The MVs where they stand, before the targets are written over their CalcValue.
  std::vector<double> now(static_cast<std::size_t>(proc.PVN()) + 1, 0.0);
  for (int i = 1; i <= proc.PVN(); ++i) now[static_cast<std::size_t>(i)] = proc.var(i).CorrValue;

  OptProblem p = SetUpProblemArrays(proc, evaluate);
  const LpOutcome out = SolveSteadyState(p, proc);
  LogSteadyState(out, p, proc, cur_time, log);
  // Without a free MV the MVs hold, but this is not a fault: the failure count is left as it was
  // and nothing is thrown.
  if (out.status == LpStatus::NoFreeMV) {
    proc.plan.next.clear();
    proc.plan.state = PlanState::Hold;
    return;
  }
  if (out.status != LpStatus::Optimal) return Failed(proc, "установившийся режим: " + out.reason, log);
  // Every result is checked before any is written, so a non-finite value leaves all variables as
  // they were.
  for (const LpVariable& u : out.vars) {
    const TVar& v = proc.var(u.var);
    if ((v.role == kMV || v.role == kCV) && !std::isfinite(u.value + p.Inno[u.var]))
      return Failed(proc, "значение переменной " + v.name + " не является числом", log);
  }
  for (const LpVariable& u : out.vars) {
    TVar& v = proc.var(u.var);
    // Only free MVs take the steady-state value as CalcValue. The SSvalue of MVs and CVs is made
    // absolute by adding Inno.
    if (v.role == kMV && u.kind == LpKind::FreeMV) v.CalcValue = u.value;
    if (v.role == kMV || v.role == kCV) v.SSvalue = u.value + p.Inno[u.var];
  }

  PlanInput in;
  in.blocks = proc.PlanBlocks;
  std::vector<int> mvs;
  // The plan's MVs are the steady state's free MVs, in its order; mvs lists the same variables in
  // the same order for the prediction.
  for (const LpVariable& u : out.vars) {
    if (u.kind != LpKind::FreeMV) continue;
    const TVar& v = proc.var(u.var);
    PlanMV m;
    m.var = u.var;
    m.name = v.name;
    m.current = now[static_cast<std::size_t>(u.var)];
    m.target = v.SSvalue;
    m.lower = v.ControlMin;
    m.upper = v.ControlMax;
    // Without MoveControl the move limits stay at their open default of 1e20.
    if (v.MoveControl) {
      m.maxUp = v.MaxMoveUp;
      m.maxDown = v.MaxMoveDown;
    }
    m.suppression = Suppression(proc, v);
    in.mvs.push_back(m);
    mvs.push_back(u.var);
  }
  // Checked here, after the MVs are gathered, and counted as a failure like the faults below.
  if (proc.PlanBlocks < 1)
    return Failed(proc, "число блоков ходов " + IntToText(proc.PlanBlocks) + " меньше одного", log);
  // A PlanHorizon of zero or less asks DefaultHorizon for a horizon from the period T.
  const int horizon = proc.PlanHorizon > 0 ? proc.PlanHorizon : DefaultHorizon(proc, T);
  if (horizon > kMaxPlanHorizon)
    return Failed(
        proc, "горизонт " + IntToText(horizon) + " больше " + IntToText(kMaxPlanHorizon) + " циклов", log);
  const std::vector<int> cvs = PlannedCVs(proc);
  std::string reason;
  if (!PredictHorizon(proc, cvs, mvs, horizon, in.prediction, reason)) return Failed(proc, reason, log);
  for (std::size_t c = 0; c < cvs.size(); ++c) {
    const int i = cvs[c];
    const TVar& v = proc.var(i);
    PlanCV cv;
    cv.var = i;
    cv.name = v.name;
    // The target is shifted by the CV's prediction bias, so it compares with the predicted path
    // rather than the unbiased model value.
    cv.target = v.SSvalue + in.prediction.bias[c];
    // A CV that is not limited keeps the open ±1e20 limits.
    if (v.limited) {
      cv.lower = v.ControlMin;
      cv.upper = v.ControlMax;
    }
    // A Scale under 1e-15 in magnitude counts as 1. A negative Penalty counts as 0, which makes
    // that CV's violations cost nothing.
    const double scale = std::fabs(p.Scale[i]) >= 1e-15 ? std::fabs(p.Scale[i]) : 1.0;
    cv.weight = std::max(0.0, v.Penalty) * PriorWeight(p.Prior[i]) * scale;
    in.cvs.push_back(cv);
  }
  // The kept solver is reused when the processor's runtime is a PlanSolver. Anything else is
  // replaced by a fresh one, whose first plan starts without a kept basis.
  auto* solver = dynamic_cast<PlanSolver*>(proc.planSolver.get());
  if (!solver) {
    proc.planSolver = std::make_unique<PlanSolver>();
    solver = static_cast<PlanSolver*>(proc.planSolver.get());
  }
  const PlanResult plan = SolveMovePlan(in, solver);
  if (plan.status != PlanStatus::Optimal) return Failed(proc, plan.reason, log);
  LogMovePlan(in, plan, cur_time, log);

  TMovePlan& kept = proc.plan;
  // A success resets the failure run and the once-only fall-back message, so a later fault is
  // reported again.
  kept.state = PlanState::Apply;
  kept.pending = true;
  kept.failures = 0;
  kept.fallbackSaid = false;
  kept.reason.clear();
  kept.madeAt = cur_time;
  kept.next.clear();
  std::vector<TPlanTrack> tracks;
  for (std::size_t m = 0; m < in.mvs.size(); ++m) {
    const PlanMV& mv = in.mvs[m];
    // The next value for the model step is the current value plus the plan's first move, the move
    // per cycle of the MV's first block.
    kept.next.emplace_back(mv.var, mv.current + plan.FirstMove(static_cast<int>(m)));
    // An MV's latest point on its chart is its value at the start of this run.
    tracks.push_back(Track(kept.mvs, proc.var(mv.var), mv, mv.current, plan.mvPath, m, plan.horizon));
  }
  // Tracks are rebuilt, not merged: a variable no longer planned loses its past.
  kept.mvs = std::move(tracks);
  tracks.clear();
  for (std::size_t c = 0; c < in.cvs.size(); ++c) {
    const PlanCV& cv = in.cvs[c];
    const TVar& v = proc.var(cv.var);
    // A CV's latest point is its ProcValue when its io kind is kKindB, and its CorrValue
    // otherwise.
    tracks.push_back(
        Track(kept.cvs, v, cv, v.io == kKindB ? v.ProcValue : v.CorrValue, plan.cvPath, c, plan.horizon));
  }
  kept.cvs = std::move(tracks);
}

void LogMovePlan(const PlanInput& in, const PlanResult& plan, double cur_time, OptLog& log) {
  // Everything below only builds log text, so a log that keeps nothing skips it all.
  if (!log.Kept()) return;
  const int H = plan.horizon;
  log.Line("============ " + Num(cur_time) + " ПЛАН");
  log.Line("Горизонт " + IntToText(H) + " циклов, блоков ходов " +
           IntToText(static_cast<int>(plan.blockStart.size())) + ", ходы до цикла " +
           IntToText(plan.controlEnd) + ", стоимость " + Num(plan.objective) + ", итераций " +
           IntToText(plan.iterations));
  for (std::size_t m = 0; m < in.mvs.size(); ++m) {
    const PlanMV& mv = in.mvs[m];
    const double move = plan.FirstMove(static_cast<int>(m));
    // The MV's value at the horizon's last cycle.
    const double last = plan.mvPath[(m + 1) * static_cast<std::size_t>(H) - 1];
    std::string s = "MV " + mv.name + ": " + Num(mv.current) + " -> " + Num(mv.current + move) + " (ход " +
                    Num(move) + "), к концу плана " + Num(last) + ", цель " + Num(mv.target);
    // A move within a tolerance relative to the MV's size counts as none: at a current value of
    // 500 the tolerance is 5e-5. Only the first of the three cases that fits is named.
    const double tol = 1e-7 * std::max(1.0, std::fabs(mv.current));
    std::string why;
    if (std::fabs(move) <= tol) {
      why = "не движется";
    } else if (move >= mv.maxUp - tol) {
      why = "ход на пределе вверх " + Num(mv.maxUp);
    } else if (-move >= mv.maxDown - tol) {
      why = "ход на пределе вниз " + Num(mv.maxDown);
    }
    // The range includes the current value, so a limit the MV already stands on is reported.
    double lowest = mv.current, highest = mv.current;
    for (int j = 0; j < H; ++j) {
      lowest = std::min(lowest, plan.mvPath[m * static_cast<std::size_t>(H) + static_cast<std::size_t>(j)]);
      highest = std::max(highest, plan.mvPath[m * static_cast<std::size_t>(H) + static_cast<std::size_t>(j)]);
    }
    // Reaching a limit is judged within a millionth of the range, so [0; 100] gives 1e-4. Open
    // limits are never reported.
    const double rtol = 1e-6 * std::max(1.0, std::fabs(mv.upper - mv.lower));
    if (std::fabs(mv.lower) < kPlanOpen && lowest <= mv.lower + rtol)
      why += (why.empty() ? "" : ", ") + std::string("доходит до нижней границы ") + Num(mv.lower);
    if (std::fabs(mv.upper) < kPlanOpen && highest >= mv.upper - rtol)
      why += (why.empty() ? "" : ", ") + std::string("доходит до верхней границы ") + Num(mv.upper);
    // A miss of the target is reported beyond a thousandth of the range (0.1 for [0; 100]), and
    // only when the range's span is below kPlanOpen.
    if (std::fabs(last - mv.target) > 1e-3 * std::max(1.0, std::fabs(mv.upper - mv.lower)) &&
        std::fabs(mv.upper - mv.lower) < kPlanOpen)
      why += (why.empty() ? "" : ", ") + std::string("до цели не доходит за горизонт");
    if (!why.empty()) s += "; " + why;
    log.Line(s);
  }
  bool all_kept = true;
  for (std::size_t c = 0; c < in.cvs.size(); ++c) {
    const PlanCV& cv = in.cvs[c];
    const PlanGivenUp& g = plan.givenUp[c];
    const double first = plan.cvPath[c * static_cast<std::size_t>(H)];
    const double last = plan.cvPath[(c + 1) * static_cast<std::size_t>(H) - 1];
    std::string s =
        "CV " + cv.name + ": прогноз " + Num(first) + " -> " + Num(last) + ", цель " + Num(cv.target);
    // The limits are shown when either of them is finite.
    if (std::fabs(cv.lower) < kPlanOpen || std::fabs(cv.upper) < kPlanOpen)
      s += " [" + Num(cv.lower) + "; " + Num(cv.upper) + "]";
    if (in.prediction.bias[c] != 0) s += ", ошибка прогноза " + Num(in.prediction.bias[c]);
    log.Line(s);
    // A cycle of 0 means the limit holds. Any violation marks the plan as not keeping all limits.
    if (g.belowAt > 0) {
      all_kept = false;
      log.Line("Не выдержан предел: " + cv.name + " ниже " + Num(cv.lower) + " на " + Num(g.below) +
               " в цикле " + IntToText(g.belowAt));
    }
    if (g.aboveAt > 0) {
      all_kept = false;
      log.Line("Не выдержан предел: " + cv.name + " выше " + Num(cv.upper) + " на " + Num(g.above) +
               " в цикле " + IntToText(g.aboveAt));
    }
  }
  if (all_kept) log.Line("Все пределы выдержаны на горизонте.");
}

}  // namespace velmora
