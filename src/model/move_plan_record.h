// The move plan a processor keeps between cycles (ControlMode 3) for its model step and the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// What the next model step does with the MVs of a processor in ControlMode 3.
enum class PlanState : uint8_t {
  None,      // no plan made yet: the MVs hold
  Apply,     // the first move of a fresh plan is applied
  Hold,      // the last plan run failed: the MVs hold
  Fallback,  // several runs failed in a row: the MVs follow ControlMode 2's steady state
};

// One variable's trajectory over the horizon: values at cycles 1..horizon after the plan was made.
struct TPlanTrack {
  int32_t var = 0;  // variable number
  std::string name;
  std::vector<double> past;    // the last measured values, oldest first, the latest last
  std::vector<double> future;  // planned (MV) or predicted (CV) values, cycle 1 first
  double lower = -1e20, upper = 1e20;
  double target = 0;  // the steady-state target
};

struct TMovePlan {
  PlanState state = PlanState::None;
  int failures = 0;           // plan runs failed in a row
  bool fallbackSaid = false;  // the fall-back to ControlMode 2 has been reported
  std::string reason;         // why the last run made no plan (empty after a plan)
  // The MV values the next model step applies: (variable number, value); pending until it has.
  std::vector<std::pair<int32_t, double>> next;
  bool pending = false;
  double madeAt = 0;  // the application's CurTime of the last plan
  std::vector<TPlanTrack> cvs, mvs;
};

// Defaults of the plan settings: blocks of moves, move suppression of an MV the settings do not
// name, and the longest horizon a plan may have, in cycles.
inline constexpr int kDefaultPlanBlocks = 8;
inline constexpr double kDefaultMoveSuppression = 1;
inline constexpr int kMaxPlanHorizon = 300;

}  // namespace velmora
