// The controller optimiser: steady-state prediction, problem set-up, plans, trials and the search.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "control/least_squares.h"
#include "control/opt_log.h"
#include "model/application_record.h"

namespace velmora {

// Evaluates an economic function once (the set-up asks for it for each linear function it uses).
using EFEvaluator = std::function<void(TEF&)>;

// The processor's controller calculation. ControlMode 0 predicts the steady states only;
// ControlMode 1 (with variables) clears the log, builds the problem and, when there is a free MV,
// searches a plan and writes it: every MV's CalcValue = V, every MV's and CV's SSvalue = V + Inno.
// ControlMode 2 (with variables) solves the same problem as a linear program instead
// (OptimiseSteadyState, steady_state_lp.h). ControlMode 3 takes that program's targets and plans
// the MVs' moves over a horizon (OptimiseMovePlan, move_plan_run.h). Other values do nothing.
// Clears ctx.FirstCalc afterwards. cur_time is the application's CurTime, printed in the dump.
// A plan holding a value that is not a finite number is refused: nothing is written and
// std::runtime_error is thrown for the cycle's guard to log.
void Optimise(TContext& ctx, TProcessor& proc, double cur_time, OptLog& log,
              const EFEvaluator& evaluate = {});

// SSvalue of every column variable of the processor's first model = its innovation + the sum of
// the steady outputs of its linked cells for their row variables' SSvalue. No model: nothing.
// A sum that is not finite leaves every SSvalue as it was and throws std::runtime_error.
void PredictSteadyState(TProcessor& proc);

// Push directions and optimisation modes.
enum : int { kPushNone = 0, kPushDown = 1, kPushUp = 2, kHoldAtSetpoint = 4 };

// One row of a plan table: the variables it holds (ascending) and its weight.
struct OptPlan {
  std::vector<int> members;
  double weight = 0;
};

// Capacity of each plan table.
inline constexpr int kMaxPlans = 100;

// Working arrays of one run, for variables 1..N (entry 0 unused).
struct OptProblem {
  int N = 0;
  std::vector<double> V, Inno, Vmin, Vmax, Vur, Scale, Penalty;
  std::vector<int> OptMode, Prior, InCalc, Ctrl, CtrlCV, Out;
  std::vector<double> Kmatr;   // gain [k][i] from variable k to variable i, (N+1) x (N+1)
  std::vector<uint8_t> CtrlM;  // control-link flag [k][i]
  std::vector<uint8_t> Taken;  // 1 for a variable some function or model column computes
  std::vector<int> MVList, CVList;
  std::vector<OptPlan> PlanMV, PlanCV;
  // The nonzero gains into each variable i: entries ColStart[i] .. ColStart[i+1]-1.
  std::vector<int> ColStart, ColRow;
  std::vector<double> ColGain;
  std::vector<double> Abs;  // scratch of Propagate: V + Inno before the step
  std::vector<double> Start, Best;
  double StartCost = 0;
  double BestCost = 0;
  int FirstOut = 0;
  int Trials = 0;  // trials made by the search, discarded ones included

  double K(int k, int i) const { return Kmatr[static_cast<std::size_t>(k) * (N + 1) + i]; }
  double& K(int k, int i) { return Kmatr[static_cast<std::size_t>(k) * (N + 1) + i]; }
  uint8_t& M(int k, int i) { return CtrlM[static_cast<std::size_t>(k) * (N + 1) + i]; }
  uint8_t M(int k, int i) const { return CtrlM[static_cast<std::size_t>(k) * (N + 1) + i]; }
};

// Weight of a priority: 2^(prior - 1), 1 below 2 (the exponent is held at 1000 at most).
double PriorWeight(int prior);

// Builds the whole problem of a processor (set-up steps 1 to 12, plans included). The processor
// changes only where the set-up says so: a linear function's direction copied to its output
// variable when its use flag is set, and whatever `evaluate` does.
OptProblem SetUpProblem(TProcessor& proc, const EFEvaluator& evaluate = {});
// The same without the plans (steps 1 to 11): the steady-state program makes its own lists.
OptProblem SetUpProblemArrays(TProcessor& proc, const EFEvaluator& evaluate = {});

// Rebuilds the gain index (ColStart, ColRow, ColGain) from Kmatr.
void IndexGains(OptProblem& p);

// The MV list (free MVs in the problem), the CV list (active measured CVs in the problem with an
// optimisation mode; CtrlCV set for them) and both plan tables.
void BuildPlans(OptProblem& p, const TProcessor& proc);
// Plan rows of a list in search order: MV plans lightest first, CV plans heaviest first. At most
// 100 rows; a longer list keeps its full set where the search expects it (last MV plan, first CV
// plan) and the subsets the search reaches first.
std::vector<OptPlan> MakePlans(const std::vector<int>& list, const std::vector<int>& prior,
                               bool heaviest_first);

// One substitution step: every variable in the problem that is not a free MV takes the sum of its
// gains times the absolute values of its inputs (a variable no function computes keeps V).
void Propagate(OptProblem& p);
// The penalty cost of the current V.
double Cost(const OptProblem& p);
// Range checks of the scored CVs; true when none is outside. Set Out and FirstOut.
bool StrictCheck(OptProblem& p);
bool TolerantCheck(OptProblem& p);

// Free MVs raised to Vmin, then lowered to Vmax.
void CutFreeMVs(OptProblem& p);

// Work space of the trials: the least-squares solver and its buffers, reused between trials.
struct TrialWork {
  LeastSquaresSolver solver;
  std::vector<double> At, d, x, saved;
  std::vector<uint8_t> inM;
};

// Outcome of a trial.
enum class TrialResult { Done, Discarded };

// Solves for the MVs of MV plan j from CV plan c (1-based) and writes them into V: the least-squares
// solution that brings the plan's CVs to Vur, with the smallest move from the MVs' current V where
// it is not unique. Returns false (V unchanged) when the solution is not finite.
bool SolvePlan(OptProblem& p, int j, int c, TrialWork& work);

// A full trial: solve, cut, propagate, cost; the state becomes the best when its cost is lower.
// A state or cost that is not finite is discarded: V returns to what it was before the trial.
TrialResult Trial(OptProblem& p, int j, int c, TrialWork& work, double* cost = nullptr);

// The search (dump, checks, optimisation or constraint branch, relaxation, "Itog:"). Returns true
// when the plan in V is to be written.
bool Search(OptProblem& p, const TProcessor& proc, bool first_run, double cur_time, OptLog& log);

}  // namespace velmora
