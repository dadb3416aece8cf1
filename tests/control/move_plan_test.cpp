// The move plan on small problems with known answers: the blocks, a move limit, a limit the fast path
// would cross, priorities between CVs, an MV at its range, the targets reached, and bad input.
#include "control/move_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace velmora {
namespace {

constexpr int kHorizon = 120;

double Lag(double tau, int n) { return 1 - std::pow(tau / (tau + 1), n + 1); }

// A plan of the given MVs and CVs whose step response of CV c to MV m at cycle j + 1 is
// response(c, m, j); every CV's free response stays at `level[c]`.
PlanInput Problem(std::vector<PlanMV> mvs, std::vector<PlanCV> cvs, const std::vector<double>& level,
                  const std::function<double(int, int, int)>& response, int horizon = kHorizon) {
  PlanInput in;
  HorizonPrediction& p = in.prediction;
  p.horizon = horizon;
  for (std::size_t m = 0; m < mvs.size(); ++m) p.mvs.push_back(static_cast<int>(m) + 1);
  for (std::size_t c = 0; c < cvs.size(); ++c) p.cvs.push_back(static_cast<int>(c) + 10);
  p.bias.assign(cvs.size(), 0.0);
  for (std::size_t c = 0; c < cvs.size(); ++c)
    for (int j = 0; j < horizon; ++j) p.free.push_back(level[c]);
  for (std::size_t c = 0; c < cvs.size(); ++c)
    for (std::size_t m = 0; m < mvs.size(); ++m)
      for (int j = 0; j < horizon; ++j)
        p.step.push_back(response(static_cast<int>(c), static_cast<int>(m), j));
  in.mvs = std::move(mvs);
  in.cvs = std::move(cvs);
  return in;
}

PlanMV MV(double current, double target, double lower, double upper, double move) {
  PlanMV m;
  m.name = "U";
  m.current = current;
  m.target = target;
  m.lower = lower;
  m.upper = upper;
  m.maxUp = m.maxDown = move;
  return m;
}
PlanCV CV(const char* name, double target, double lower, double upper, double weight = 1) {
  PlanCV c;
  c.name = name;
  c.target = target;
  c.lower = lower;
  c.upper = upper;
  c.weight = weight;
  return c;
}

double Path(const PlanResult& r, const std::vector<double>& path, int i, int j) {
  return path[static_cast<std::size_t>(i) * r.horizon + j];
}
double Highest(const PlanResult& r, int c) {
  double h = -1e300;
  for (int j = 0; j < r.horizon; ++j) h = std::max(h, Path(r, r.cvPath, c, j));
  return h;
}

TEST(MovePlanBlocks, StartWithOneCycleAndGrowOverTheControlHorizon) {
  const std::vector<int> starts = BlockStarts(60, 8);
  ASSERT_EQ(starts.size(), 8u);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], 1);
  for (std::size_t b = 1; b < starts.size(); ++b) EXPECT_GT(starts[b], starts[b - 1]);
  EXPECT_LT(starts.back(), 60);
  EXPECT_GT(60 - starts.back(), starts[2] - starts[1]) << "later blocks are longer";
  EXPECT_EQ(BlockStarts(3, 8), (std::vector<int>{0, 1, 2})) << "no more blocks than cycles";
  const std::vector<int> points = CheckPoints(kHorizon, starts, 60);
  EXPECT_EQ(points.front(), 0);
  EXPECT_EQ(points.back(), kHorizon - 1);
  EXPECT_EQ(points.size(), 16u);
  for (std::size_t b = 1; b < starts.size(); ++b)
    EXPECT_NE(std::find(points.begin(), points.end(), starts[b] - 1), points.end())
        << "block " << b << " ends";
}

TEST(MovePlan, ReachesItsTargetsWhenNothingBinds) {
  // CV Y = 2 U at once; the MV goes from 0 to its target 3 and Y to 6.
  const PlanResult r = SolveMovePlan(
      Problem({MV(0, 3, -10, 10, 1)}, {CV("Y", 6, -1e20, 1e20)}, {0}, [](int, int, int) { return 2.0; }));
  ASSERT_EQ(r.status, PlanStatus::Optimal) << r.reason;
  EXPECT_NEAR(Path(r, r.mvPath, 0, kHorizon - 1), 3, 1e-5);
  EXPECT_NEAR(Path(r, r.cvPath, 0, kHorizon - 1), 6, 1e-5);
  EXPECT_GT(r.FirstMove(0), 0);
}

TEST(MovePlan, AMoveLimitBindsEveryCycleOfALongWay) {
  const PlanResult r = SolveMovePlan(Problem({MV(0, 10, -20, 20, 0.2)}, {CV("Y", 10, -1e20, 1e20)}, {0},
                                             [](int, int, int j) { return Lag(5, j); }));
  ASSERT_EQ(r.status, PlanStatus::Optimal) << r.reason;
  EXPECT_NEAR(r.FirstMove(0), 0.2, 1e-9);
  EXPECT_NEAR(Path(r, r.mvPath, 0, 9), 2, 1e-6) << "ten cycles at the move limit";
}

TEST(MovePlan, KeepsALimitTheFastPathWouldCross) {
  // U raises A slowly (tau 10) and B only for a while: B = lag(1) - lag(10), gone at steady state.
  // Going at the move limit would take B past 2; the plan keeps it under 0,5 and still gets there.
  const auto response = [](int c, int, int j) { return c == 0 ? 2 * Lag(10, j) : Lag(1, j) - Lag(10, j); };
  const PlanInput in = Problem({MV(0, 5, -10, 10, 1)}, {CV("A", 10, -1e20, 1e20), CV("B", 0, -0.5, 0.5, 10)},
                               {0, 0}, response);
  const PlanResult r = SolveMovePlan(in);
  ASSERT_EQ(r.status, PlanStatus::Optimal) << r.reason;
  for (int j : CheckPoints(kHorizon, r.blockStart, r.controlEnd))
    EXPECT_LE(Path(r, r.cvPath, 1, j), 0.5 + 1e-6) << "kept where it is checked: cycle " << j + 1;
  EXPECT_LT(Highest(r, 1), 0.6) << "and nearly so in between";
  EXPECT_GT(Path(r, r.mvPath, 0, kHorizon - 1), 2.5) << "on its way to 5 (the next plans go on)";

  double fast = 0;  // U at its move limit until it reaches 5
  for (int j = 0; j < kHorizon; ++j) {
    double b = 0;
    for (int m = 0; m < 5 && m <= j; ++m) b += response(1, 0, j - m);
    fast = std::max(fast, b);
  }
  EXPECT_GT(fast, 2);
}

TEST(MovePlan, TheHigherPriorityCVIsKeptAndTheOtherGivesWay) {
  // Y1 = U and Y2 = U at once: Y1 must stay under 5, Y2 above 8; both cannot hold.
  const auto solve = [](double w1, double w2) {
    return SolveMovePlan(Problem({MV(6, 6.5, 0, 20, 1)},
                                 {CV("Y1", 6.5, -1e20, 5, w1), CV("Y2", 6.5, 8, 1e20, w2)}, {6, 6},
                                 [](int, int, int) { return 1.0; }));
  };
  const PlanResult first = solve(8, 1);
  ASSERT_EQ(first.status, PlanStatus::Optimal) << first.reason;
  EXPECT_NEAR(Path(first, first.mvPath, 0, kHorizon - 1), 5, 1e-4);
  EXPECT_EQ(first.givenUp[0].aboveAt, 0);
  EXPECT_NEAR(first.givenUp[1].below, 3, 1e-3);
  EXPECT_EQ(first.givenUp[1].belowAt, 1) << "at its furthest from the first cycle on";

  const PlanResult second = solve(1, 8);
  ASSERT_EQ(second.status, PlanStatus::Optimal) << second.reason;
  EXPECT_NEAR(Path(second, second.mvPath, 0, kHorizon - 1), 8, 1e-4);
  EXPECT_NEAR(second.givenUp[0].above, 3, 1e-3) << "no overshoot on the way";
}

TEST(MovePlan, AnMVAtItsRangeStaysThereAndOneOutsideComesBackAtItsMoveLimit) {
  const auto response = [](int, int, int j) { return Lag(3, j); };
  const PlanResult at =
      SolveMovePlan(Problem({MV(10, 12, 0, 10, 1)}, {CV("Y", 12, -1e20, 1e20)}, {10}, response));
  ASSERT_EQ(at.status, PlanStatus::Optimal) << at.reason;
  EXPECT_NEAR(at.FirstMove(0), 0, 1e-9);
  for (int j = 0; j < kHorizon; ++j) EXPECT_LE(Path(at, at.mvPath, 0, j), 10 + 1e-9);

  const PlanResult outside =
      SolveMovePlan(Problem({MV(13, 8, 0, 10, 1)}, {CV("Y", 8, -1e20, 1e20)}, {13}, response));
  ASSERT_EQ(outside.status, PlanStatus::Optimal) << outside.reason;
  EXPECT_NEAR(outside.FirstMove(0), -1, 1e-9);
  EXPECT_LE(Path(outside, outside.mvPath, 0, 3), 10 + 1e-9) << "inside by the end of its second block";
}

TEST(MovePlan, BadInputIsRefusedWithItsReason) {
  const auto unit = [](int, int, int) { return 1.0; };
  struct Case {
    PlanInput in;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({Problem({MV(0, 0, 5, 1, 1)}, {CV("Y", 0, -1, 1)}, {0}, unit),
                   "у MV U нижняя граница 5 выше верхней 1"});
  cases.push_back(
      {Problem({MV(0, 0, 0, 1, 1)}, {CV("Y", 0, -1, 1)}, {0}, unit, 301), "горизонт 301 больше 300 циклов"});
  cases.push_back({Problem({MV(0, 0, 0, 1, 1)}, {CV("Y", 0, -1, 1)}, {std::nan("")}, unit),
                   "прогноз не является числом"});
  cases.push_back(
      {Problem({MV(0, 0, 0, 1, -1)}, {CV("Y", 0, -1, 1)}, {0}, unit), "у MV U отрицательный предел хода"});
  for (const Case& c : cases) {
    const PlanResult r = SolveMovePlan(c.in);
    EXPECT_EQ(r.status, PlanStatus::BadData) << c.reason;
    EXPECT_EQ(r.reason, c.reason);
  }
}

}  // namespace
}  // namespace velmora
