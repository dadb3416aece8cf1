// The steady-state linear program of ControlMode 2: built from the optimiser's problem, solved by Clp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/optimiser.h"

namespace velmora {

// Outcome of one run. Only Optimal gives a plan; NoFreeMV has nothing to plan; the others are faults
// whose reason says what is wrong.
enum class LpStatus : uint8_t {
  Optimal,
  NoFreeMV,
  InfeasibleBounds,
  BadData,
  Infeasible,
  Unbounded,
  SolverFailed
};

// The part a variable plays in the program.
enum class LpKind : uint8_t {
  FreeMV,    // an active MV the plan moves: hard-bounded by its range
  Computed,  // a function or model output: a linear function of the other variables plus its bias
};

// Where a variable ended up against its bound, soft range or setpoint.
enum class LpPlace : uint8_t { Inside, AtLower, AtUpper, Below, Above, AtSetpoint, OffSetpoint };

// One unknown of the program, values relative (without Inno) as in OptProblem.
struct LpVariable {
  int var = 0;
  LpKind kind = LpKind::FreeMV;
  double value = 0;
  double lower = -1e20, upper = 1e20;  // range (hard for a free MV, soft for a scored output)
  bool soft = false;                   // a scored output: its range is a soft limit
  bool setpoint = false;               // held at `target` by a two-sided soft limit
  double target = 0;
  double anchor = 0;  // free MV: the plan it starts from (the move penalty's reference)
  int direction = 0;  // the operator's push direction costed: kPushDown, kPushUp or 0
  LpPlace place = LpPlace::Inside;
  double givenUp = 0;  // how far outside its soft range or off its setpoint the plan leaves it
};

struct LpOutcome {
  LpStatus status = LpStatus::Optimal;
  std::string reason;  // the fault, in the log's words
  double cost = 0;     // the whole objective: directions + penalties + moves
  double economic = 0, penalties = 0, moves = 0;
  int iterations = 0;
  std::vector<LpVariable> vars;  // free MVs and computed variables, by number
};

// The program over a problem set up by SetUpProblemArrays:
//  - unknowns: the free MVs (active, role MV, in the problem, not computed), hard-bounded by
//    [Vmin, Vmax]; every variable a function or model computes, tied by an equality row to the
//    linear function of its inputs plus its bias (inputs outside the program are constants: V + Inno,
//    a measured disturbance its SSvalue, the measurement the variable calculation copies there);
//  - soft limits: every computed CV and linear-function output with a range keeps it up to slacks
//    weighted Penalty x 2^(Prior-1) x |Scale|; one whose own direction is SV is held at SV by a
//    two-sided slack of the same weight instead;
//  - costs: the operator's own MIN/MAX direction of a variable is +/-|Scale| per unit (a variable
//    without a range, whose Scale is 1e-20, counts with 1: below the solver's tolerances it would
//    be ignored); each free
//    MV's distance from its current plan costs a little (kMoveWeight per range span) so that plans
//    of equal cost do not alternate from one run to the next.
// On Optimal p.V holds the plan for every unknown; otherwise p.V is unchanged.
LpOutcome SolveSteadyState(OptProblem& p, const TProcessor& proc);

// Cost per full range span of moving a free MV away from its current plan.
inline constexpr double kMoveWeight = 1e-5;

// The run log of one program: status, cost, every unknown with its value, range and what binds,
// the soft limits given up. Values are absolute (with Inno).
void LogSteadyState(const LpOutcome& out, const OptProblem& p, const TProcessor& proc, double cur_time,
                    OptLog& log);

// ControlMode 2: clears the log, sets the problem up, solves, logs and writes the plan where the
// search writes its own (free MVs' CalcValue and SSvalue, computed MVs' and CVs' SSvalue). Without
// a free MV nothing is written. A fault writes nothing and throws std::runtime_error with the
// reason, after logging it.
void OptimiseSteadyState(TProcessor& proc, double cur_time, OptLog& log, const EFEvaluator& evaluate = {});

}  // namespace velmora
