// The move plan of ControlMode 3: MV moves over a horizon as a quadratic program solved by Clp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/horizon_prediction.h"

namespace velmora {

// A value at or beyond this is no limit (an open range is written -/+1e20).
inline constexpr double kPlanOpen = 5e19;

// One MV whose moves are planned; values absolute.
struct PlanMV {
  int var = 0;
  std::string name;
  double current = 0;                   // its value now
  double target = 0;                    // its steady-state target
  double lower = -1e20, upper = 1e20;   // hard range
  double maxUp = 1e20, maxDown = 1e20;  // hard move limits per cycle
  double suppression = 1;               // weight of its moves
};

// One CV the plan keeps; values absolute.
struct PlanCV {
  int var = 0;
  std::string name;
  double target = 0;                   // its steady-state target, as the prediction sees it
  double lower = -1e20, upper = 1e20;  // soft limits
  double weight = 1;                   // of a violation: Penalty x 2^(Prior-1) x |Scale|
};

struct PlanInput {
  HorizonPrediction prediction;  // its cvs and mvs in the order of `cvs` and `mvs`
  std::vector<PlanMV> mvs;
  std::vector<PlanCV> cvs;
  int blocks = 8;
};

enum class PlanStatus : uint8_t { Optimal, BadData, Infeasible, SolverFailed };

// Where a CV's plan gives up a soft limit the furthest.
struct PlanGivenUp {
  double below = 0, above = 0;   // largest violation of each limit along the horizon
  int belowAt = 0, aboveAt = 0;  // its cycle (1-based), 0 when the limit holds
};

struct PlanResult {
  PlanStatus status = PlanStatus::Optimal;
  std::string reason;
  int horizon = 0;
  std::vector<int> blockStart;       // first cycle (0-based) of each block; the last block ends at controlEnd
  int controlEnd = 0;                // cycles from here on keep the MVs still
  std::vector<double> moves;         // [m * blocks + b]: the move per cycle of MV m in block b
  std::vector<double> mvPath;        // [m * horizon + j]: MV m at cycle j + 1
  std::vector<double> cvPath;        // [c * horizon + j]: CV c at cycle j + 1 with the plan
  std::vector<PlanGivenUp> givenUp;  // per CV
  double objective = 0;
  int iterations = 0;

  double FirstMove(int m) const { return moves[static_cast<std::size_t>(m) * blockStart.size()]; }
};

// The first cycle (0-based) of each of `blocks` move blocks over the cycles [0, controlEnd): the
// first block one cycle long, later ones longer.
std::vector<int> BlockStarts(int controlEnd, int blocks);
// The cycles (0-based) at which the CVs' limits and targets are checked: the last cycle of every
// block (where an MV's ramp may turn), then eight more spread to the horizon's end.
std::vector<int> CheckPoints(int horizon, const std::vector<int>& block_starts, int control_end);

// Solves the plan: per MV and block a move per cycle within its move limits and its range held at
// every block's end; per CV and check point a soft limit below and above (slack weighted
// kLimitWeight x weight per unit and point) and the distance from the target; per MV the distance of
// its final value from its target and the suppression of its moves. Quadratic objective, Clp's
// primal simplex.
PlanResult SolveMovePlan(const PlanInput& in);

// Weights of the objective (per unit of a variable's span, squared): a CV's distance from its
// target at a check point, an MV's final distance from its target, a move per cycle (times the
// MV's suppression), and a unit of a limit's violation at a check point (times the CV's weight).
inline constexpr double kCVTrackWeight = 1;
inline constexpr double kMVTrackWeight = 4;
inline constexpr double kMoveWeight3 = 20;
inline constexpr double kLimitWeight = 100;

}  // namespace velmora
