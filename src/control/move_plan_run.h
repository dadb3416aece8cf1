// A ControlMode 3 run: steady-state targets, prediction, move plan, its log and the kept plan.
#pragma once

#include "control/move_plan.h"
#include "control/optimiser.h"

namespace velmora {

// Plan runs failed in a row after which the MVs follow ControlMode 2's steady state.
inline constexpr int kPlanFailuresBeforeFallback = 3;

// ControlMode 3. Clears the log; ControlMode 2's steady-state program gives the targets, written
// where it writes them; the free MVs' moves are planned over the horizon (proc.PlanHorizon cycles of
// period T, or DefaultHorizon) and proc.plan holds the first move for the next model step, the
// trajectories and the reasons. Without a free MV nothing is planned. A fault (bad data, a horizon
// above kMaxPlanHorizon, a prediction or a solve that fails) applies no plan: the MVs hold, and
// after kPlanFailuresBeforeFallback runs in a row they follow the steady state as in ControlMode 2.
// The fault is logged and thrown as std::runtime_error for the message list, except while the
// fall-back goes on, which is said once.
void OptimiseMovePlan(TProcessor& proc, double cur_time, double T, OptLog& log,
                      const EFEvaluator& evaluate = {});

// The plan's log: per MV its first move and what binds it, per CV its prediction against its limits
// and the limits given up (by how much, at which cycle).
void LogMovePlan(const PlanInput& in, const PlanResult& plan, double cur_time, OptLog& log);

}  // namespace velmora
