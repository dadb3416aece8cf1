// The move plan of ControlMode 3: MV moves over a horizon as a linear program solved by Clp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/horizon_prediction.h"
#include "model/processor_record.h"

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
  double target = 0;                   // its steady-state target, as the prediction sees it (shown)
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
  bool warm = false;  // started from the kept program's basis

  double FirstMove(int m) const { return moves[static_cast<std::size_t>(m) * blockStart.size()]; }
};

// The first cycle (0-based) of each of `blocks` move blocks over the cycles [0, controlEnd): the
// first block one cycle long, later ones longer.
std::vector<int> BlockStarts(int controlEnd, int blocks);
// The cycles (0-based) at which the CVs' limits and targets are checked: the last cycle of every
// block (where an MV's ramp may turn), then eight more spread to the horizon's end.
std::vector<int> CheckPoints(int horizon, const std::vector<int>& block_starts, int control_end);

// The solver kept between the plans of one processor: the last program and Clp's model with its
// basis. A plan of the same shape and coefficients (the usual case: only the prediction and the
// bounds move) changes the bounds and starts from that basis.
class PlanSolver final : public ProcessorRuntime {
 public:
  PlanSolver();
  ~PlanSolver() override;
  struct Kept;
  std::unique_ptr<Kept> kept;
};

// Solves the plan as a linear program (Clp's dual simplex): per MV and block a move per cycle within
// its move limits (two columns, up and down, each costing kMoveWeight3 x suppression per unit of the
// MV's span and cycle); at every block's end the MV within its range and its distance from its target
// costing kMVTrackWeight per unit of span and cycle of the block; per CV and check point its limits,
// a violation costing kLimitWeight x weight per unit. With `solver`, the program is kept there for
// the next plan.
PlanResult SolveMovePlan(const PlanInput& in, PlanSolver* solver = nullptr);

inline constexpr double kMVTrackWeight = 1;
inline constexpr double kMoveWeight3 = 0.05;
inline constexpr double kLimitWeight = 100;

}  // namespace velmora
