// Optimiser: set-up, directions, plans, cost, trials, the search and its log, the control modes.
#include "control/optimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "model/coded_values.h"
#include "optimiser_fixture.h"

namespace velmora {
namespace {

using Plant = testing_support::OptimiserPlant;

// --- Set-up --------------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  bool limited;
  // ControlMin, ControlMax, innovation and SV of the one CV under test.
  double cmin, cmax, innovation, sv;
  uint8_t direct;
  uint8_t act_mode;
  // Expected Vmin, Vmax, Scale, Vur and OptMode after SetUpProblem.
  double vmin, vmax, scale, vur;
  int opt_mode;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeTable : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeTable, RangesScalesTargetsAndModes) {
  const RangeCase& c = GetParam();
  Plant plant;
  const int v = plant.Var("CV", kCV, 0, c.cmin, c.cmax);
  plant[v].limited = c.limited;
  plant[v].innovation = c.innovation;
  plant[v].SV = c.sv;
  plant[v].OptimizationDirect = c.direct;
  plant[v].ActMode = c.act_mode;
  const OptProblem p = SetUpProblem(plant.proc);
  EXPECT_NEAR(p.Vmin[v], c.vmin, 1e-12);
  EXPECT_NEAR(p.Vmax[v], c.vmax, 1e-12);
  EXPECT_DOUBLE_EQ(p.Scale[v], c.scale);
  EXPECT_NEAR(p.Vur[v], c.vur, 1e-12);
  EXPECT_EQ(p.OptMode[v], c.opt_mode);
}

// A limited range is the control range minus the innovation (2..8 less 1 is 1..7). Scale is
// 1/Vmax, 1/Vmin when Vmax is 0 (−4..1 less 1 gives 1/−5 = −0.2), and 1 when both are 0. An
// unlimited variable gets ±1e20. A setpoint CV gets a band of ±0.0002 around SV minus the
// innovation (50 − 2 = 48), while its scale still comes from the shifted range −2..98. Minimise
// and maximise target the range's bottom or top. A limit-only or inactive variable gets no
// direction and Vur 0.
INSTANTIATE_TEST_SUITE_P(
    Variables, RangeTable,
    testing::Values(
        RangeCase{"LimitedRelativeToInnovation", true, 2, 8, 1, 0, kOptNone, kModeActive, 1, 7, 1.0 / 7, 0,
                  0},
        RangeCase{"UnlimitedIsUnbounded", false, 2, 8, 1, 0, kOptNone, kModeActive, -1e20, 1e20, 1e-20, 0, 0},
        RangeCase{"ZeroTopScalesByBottom", true, -4, 1, 1, 0, kOptNone, kModeActive, -5, 0, -0.2, 0, 0},
        RangeCase{"ZeroRangeScalesByOne", true, 1, 1, 1, 0, kOptNone, kModeActive, 0, 0, 1, 0, 0},
        RangeCase{"SetpointTargetAndBand", true, 0, 100, 2, 50, kOptSV, kModeActive, 47.9998, 48.0002,
                  1.0 / 98, 48, kHoldAtSetpoint},
        RangeCase{"MinimiseTargetsBottom", true, 2, 8, 0, 0, kOptMin, kModeActive, 2, 8, 1.0 / 8, 2,
                  kPushDown},
        RangeCase{"MaximiseTargetsTop", true, 2, 8, 0, 0, kOptMax, kModeActive, 2, 8, 1.0 / 8, 8, kPushUp},
        RangeCase{"LimOnlyIsNoDirection", true, 2, 8, 0, 0, kOptLim, kModeActive, 2, 8, 1.0 / 8, 0, 0},
        RangeCase{"InactiveHasNoDirection", true, 2, 8, 0, 0, kOptMax, kModeInactive, 2, 8, 1.0 / 8, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(SetUp, ModelColumnsGiveGainsOffsetsAndFreeMVs) {
  Plant plant;
  const int mv = plant.Var("MV", kMV, 3);
  const int dv = plant.Var("DV", kDV, 1);
  const int cv = plant.Var("CV", kCV, 0);
  plant[mv].priority = 3;
  plant[cv].priority = 2;
  // Model rows are the inputs (MV, DV) and columns the outputs; K(input, output) takes the cell
  // gain.
  TTuning& m = plant.Model({mv, dv}, {cv});
  Plant::Link(m, 1, 1, 2, 0.5);
  Plant::Link(m, 2, 1, -1, 0.25, 2);  // prediction only
  plant[cv].innovation = 1;
  const OptProblem p = SetUpProblem(plant.proc);
  EXPECT_EQ(p.K(mv, cv), 2);
  EXPECT_EQ(p.K(dv, cv), -1);
  EXPECT_EQ(p.K(cv, cv), 0);
  // An MV's own diagonal entry is 1 while a CV's is 0.
  EXPECT_EQ(p.K(mv, mv), 1);
  // The innovation plus the offsets of both cells: 1 + 0.5 + 0.25 = 1.75. The prediction-only cell
  // counts as well.
  EXPECT_DOUBLE_EQ(p.Inno[cv], 1.75);
  EXPECT_EQ(p.Ctrl[mv], 1);
  EXPECT_EQ(p.Ctrl[dv], 0);
  EXPECT_EQ(p.Prior[mv], 3);
  EXPECT_EQ(p.Prior[cv], 2);
  EXPECT_EQ(p.MVList, std::vector<int>({mv}));
  EXPECT_EQ(p.CVList, std::vector<int>{}) << "a CV without a direction is not scored";
}

TEST(SetUp, LinkOffOrNoCellLeavesTheRowOut) {
  Plant plant;
  const int mv = plant.Var("MV", kMV, 3);
  const int cv = plant.Var("CV", kCV, 0);
  TTuning& m = plant.Model({mv}, {cv});
  Plant::Link(m, 1, 1, 2, 0.5, 0);  // a cell whose link is switched off
  // With its only link off, the MV drops out of the calculation while the CV stays in.
  const OptProblem p = SetUpProblem(plant.proc);
  EXPECT_EQ(p.InCalc[mv], 0);
  EXPECT_EQ(p.InCalc[cv], 1);
  EXPECT_EQ(p.Inno[cv], 0) << "the offset of an unlinked cell is not part of the steady state";
}

TEST(SetUp, EconomicFunctionTakesItsOutputBeforeTheModels) {
  Plant plant;
  const int x1 = plant.Var("X1", kMV, 0);
  const int x2 = plant.Var("X2", kMV, 0);
  const int o = plant.Var("O", kPOV, 0);
  TEF& ef = AddEF(plant.proc, 1);
  ResizeTerms(ef, 2);
  ef.PVID = {x1, x2};
  ef.K = {2, -3};
  ef.Ctrl = {1, 0};
  ef.c = 4;
  ef.outputID = o;
  ef.OptimizationDirect = kOptMax;
  ef.DirectionInUse = true;
  TTuning& m = plant.Model({x1}, {o});  // the same output from a model: already taken
  Plant::Link(m, 1, 1, 100);
  int evaluated = 0;
  // The callback is run once for the function itself; the model's gain of 100 onto the same output
  // is not used, because the function supplies that output first.
  const OptProblem p = SetUpProblem(plant.proc, [&](TEF& f) {
    EXPECT_EQ(&f, &ef);
    ++evaluated;
  });
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(plant[o].OptimizationDirect, kOptMax) << "the function's direction is copied to its output";
  EXPECT_EQ(p.K(x1, o), 2);
  EXPECT_EQ(p.K(x2, o), -3);
  // The output's offset is the function's constant term 4.
  EXPECT_EQ(p.Inno[o], 4);
  // A priority that was never set reads 1.
  EXPECT_EQ(p.Prior[x1], 1);
  EXPECT_EQ(p.Ctrl[x1], 1);
  EXPECT_EQ(p.Ctrl[x2], 0);
  // Maximising o = 2·x1 − 3·x2 pushes x1 up and x2 down.
  EXPECT_EQ(p.OptMode[o], kPushUp);
  EXPECT_EQ(p.OptMode[x1], kPushUp);
  EXPECT_EQ(p.OptMode[x2], kPushDown);
}

// CV1 is minimised and the MV raises it with gain 2, so the MV is pushed down. Gain −5 means that
// move raises CV2, which is then pushed up and scored even though it has no direction of its own.
TEST(SetUp, DirectionsSpreadForwardToOtherOutputs) {
  Plant plant;
  const int mv = plant.Var("MV", kMV, 0);
  const int cv1 = plant.Var("CV1", kCV, 0);
  const int cv2 = plant.Var("CV2", kCV, 0);
  plant[cv1].OptimizationDirect = kOptMin;
  TTuning& m = plant.Model({mv}, {cv1, cv2});
  Plant::Link(m, 1, 1, 2);
  Plant::Link(m, 1, 2, -5);
  const OptProblem p = SetUpProblem(plant.proc);
  EXPECT_EQ(p.OptMode[mv], kPushDown);
  EXPECT_EQ(p.OptMode[cv2], kPushUp) << "lowering the MV raises CV2";
  EXPECT_EQ(p.CVList, std::vector<int>({cv1, cv2}));
  EXPECT_EQ(p.CtrlCV[cv2], 1);
}

TEST(SetUp, RegulatorLinksTakeBothEndsOut) {
  Plant plant;
  const int mv = plant.Var("MV", kMV, 0);
  const int cv = plant.Var("CV", kCV, 0);
  plant[cv].OptimizationDirect = kOptSV;
  TTuning& m = plant.Model({mv}, {cv});
  Plant::Link(m, 1, 1, 2.1e9);
  // The regulator link pairs the CV with the MV; both ends leave the calculation, so no plans are
  // built.
  m.regulators.push_back({cv, mv, 0, 0, 1, 2});
  m.regulators.push_back({999, -4, 0, 0, 1, 2});  // numbers that match nothing are ignored
  const OptProblem p = SetUpProblem(plant.proc);
  EXPECT_EQ(p.InCalc[mv], 0);
  EXPECT_EQ(p.InCalc[cv], 0);
  EXPECT_EQ(p.Ctrl[mv], 1) << "still a free MV";
  EXPECT_TRUE(p.PlanMV.empty());
  EXPECT_TRUE(p.PlanCV.empty());
}

// --- Plans ---------------------------------------------------------------------------------------

TEST(Plans, WeightsOneFourFive) {
  Plant plant;
  const int mv1 = plant.Var("MV1", kMV, 0);
  const int mv2 = plant.Var("MV2", kMV, 0);
  const int cv = plant.Var("CV", kCV, 0);
  plant[mv1].priority = 1;
  plant[mv2].priority = 3;
  plant[cv].OptimizationDirect = kOptMax;
  TTuning& m = plant.Model({mv1, mv2}, {cv});
  Plant::Link(m, 1, 1, 1);
  Plant::Link(m, 2, 1, 1);
  const OptProblem p = SetUpProblem(plant.proc);
  ASSERT_EQ(p.PlanMV.size(), 3u);
  EXPECT_EQ(p.PlanMV[0].members, std::vector<int>({mv1}));
  EXPECT_EQ(p.PlanMV[1].members, std::vector<int>({mv2}));
  EXPECT_EQ(p.PlanMV[2].members, std::vector<int>({mv1, mv2}));
  EXPECT_EQ(p.PlanMV[0].weight, 1);
  EXPECT_EQ(p.PlanMV[1].weight, 4);
  EXPECT_EQ(p.PlanMV[2].weight, 5);
}

struct PlanCase {
  const char* name;
  std::vector<int> priorities;  // of list members 1..n
  bool heaviest_first;
  std::vector<std::vector<int>> expected;  // members of each plan (empty: only sizes checked)
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PlanTable : public testing::TestWithParam<PlanCase> {};

// List members are numbered 1..n and prior is indexed by member number, with slot 0 unused.
TEST_P(PlanTable, RowsInSearchOrder) {
  const PlanCase& c = GetParam();
  const int n = static_cast<int>(c.priorities.size());
  std::vector<int> list(n), prior(n + 1, 0);
  std::iota(list.begin(), list.end(), 1);
  for (int k = 0; k < n; ++k) prior[k + 1] = c.priorities[k];
  const std::vector<OptPlan> plans = MakePlans(list, prior, c.heaviest_first);
  std::vector<std::vector<int>> members;
  for (const OptPlan& plan : plans) members.push_back(plan.members);
  EXPECT_EQ(members, c.expected);
}

// MV plans run from the lightest subset to the full list, and CV plans from the full list down.
// With priorities 2, 1, 1 the weights are 2, 1, 1, so members 2 and 3 alone (weight 1) come first
// and the full list (weight 4) last. For the CV case the weights 2 and 1 give 3, 2, 1. Ties are
// ordered as these rows list them.
INSTANTIATE_TEST_SUITE_P(Lists, PlanTable,
                         testing::Values(PlanCase{"EmptyListNoPlans", {}, false, {}},
                                         PlanCase{"MVLightestFirst",
                                                  {2, 1, 1},
                                                  false,
                                                  {{2}, {3}, {1}, {2, 3}, {1, 3}, {1, 2}, {1, 2, 3}}},
                                         PlanCase{"CVHeaviestFirst", {2, 1}, true, {{1, 2}, {1}, {2}}},
                                         PlanCase{"EqualWeightsExchangeSort",
                                                  {1, 1, 1},
                                                  false,
                                                  {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}}}),
                         [](const auto& info) { return info.param.name; });

// All subsets of list positions 0..n-1 by (weight, plan number), lightest first.
std::vector<uint32_t> BruteForceOrder(const std::vector<double>& w) {
  const int n = static_cast<int>(w.size());
  std::vector<uint32_t> masks;
  // Bit k of a mask is list position k; mask 0, the empty set, is skipped and the full set is 2^n
  // − 1.
  for (uint32_t m = 1; m < (1u << n); ++m) masks.push_back(m);
  auto weight = [&](uint32_t m) {
    double s = 0;
    for (int k = 0; k < n; ++k)
      if ((m >> k) & 1) s += w[k];
    return s;
  };
  // A stable sort keeps ascending mask order among subsets of equal weight.
  std::stable_sort(masks.begin(), masks.end(), [&](uint32_t a, uint32_t b) { return weight(a) < weight(b); });
  return masks;
}

std::vector<int> MembersOf(uint32_t m, int n) {
  std::vector<int> out;
  for (int k = 0; k < n; ++k)
    if ((m >> k) & 1) out.push_back(k + 1);
  return out;
}

// Ten members have 1023 subsets, but only 100 plans are kept.
TEST(Plans, LongListsKeepTheFullListAndTheFirstSubsetsTried) {
  const std::vector<int> priorities = {2, 1, 3, 1, 1, 2, 1, 4, 1, 2};
  const int n = static_cast<int>(priorities.size());
  std::vector<int> list(n), prior(n + 1, 0);
  std::vector<double> w(n);
  std::iota(list.begin(), list.end(), 1);
  for (int k = 0; k < n; ++k) {
    prior[k + 1] = priorities[k];
    w[k] = PriorWeight(priorities[k]);
  }
  const std::vector<uint32_t> order = BruteForceOrder(w);
  const uint32_t full = (1u << n) - 1;

  // MV plans are the 99 lightest subsets, followed by the full list.
  const std::vector<OptPlan> mv = MakePlans(list, prior, false);
  ASSERT_EQ(mv.size(), 100u);
  for (int j = 0; j < 99; ++j) EXPECT_EQ(mv[j].members, MembersOf(order[j], n)) << "MV plan " << j + 1;
  EXPECT_EQ(mv[99].members, MembersOf(full, n)) << "the last MV plan is the full list";

  // CV plans start with the full list, and each later plan leaves out the next lightest subset.
  // Their weights therefore never rise.
  const std::vector<OptPlan> cv = MakePlans(list, prior, true);
  ASSERT_EQ(cv.size(), 100u);
  EXPECT_EQ(cv[0].members, MembersOf(full, n)) << "the first CV plan is the full list";
  for (int c = 1; c < 100; ++c) {
    EXPECT_EQ(cv[c].members, MembersOf(full & ~order[c - 1], n)) << "CV plan " << c + 1;
    EXPECT_LE(cv[c].weight, cv[c - 1].weight);
  }
}

// With 40 members the subsets cannot be listed one by one; the result must still be 100 distinct
// rows, with the full list last for MVs and first for CVs.
TEST(Plans, FortyMembersGiveAHundredDistinctRows) {
  std::vector<int> list(40), prior(41, 1);
  std::iota(list.begin(), list.end(), 1);
  for (int k = 1; k <= 40; ++k) prior[k] = 1 + k % 3;
  for (bool heaviest : {false, true}) {
    const std::vector<OptPlan> plans = MakePlans(list, prior, heaviest);
    ASSERT_EQ(plans.size(), 100u);
    std::vector<std::vector<int>> rows;
    for (const OptPlan& plan : plans) rows.push_back(plan.members);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_EQ(plans[heaviest ? 0 : 99].members.size(), 40u);
  }
}

// --- Cost and checks ---------------------------------------------------------------------------

struct CostCase {
  const char* name;
  int opt_mode, prior, scored;
  double v, vmin, vmax, scale, penalty;
  double cost;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class CostTable : public testing::TestWithParam<CostCase> {};

// Variables are numbered from 1, so each vector holds an unused slot 0 before variable 1.
OptProblem OneVariable(const CostCase& c) {
  OptProblem p;
  p.N = 1;
  p.V = {0, c.v};
  p.Vmin = {0, c.vmin};
  p.Vmax = {0, c.vmax};
  p.Scale = {0, c.scale};
  p.Penalty = {0, c.penalty};
  p.OptMode = {0, c.opt_mode};
  p.Prior = {0, c.prior};
  p.CtrlCV = {0, c.scored};
  p.Out = {0, 0};
  return p;
}

TEST_P(CostTable, SquareOfTheScaledSum) {
  const CostCase& c = GetParam();
  EXPECT_NEAR(Cost(OneVariable(c)), c.cost, 1e-12);
}

// Each term is scale times the value, corrected by the weighted penalty beyond a limit, and the
// sum is squared. Inside the range, 5 costs (0.1·5)² = 0.25. At 12, over a top of 10, the term is
// 0.1·(12 − 10·2) = −0.8, costing 0.64. Priority 3 weighs 4: at −1 below 0 the term is 0.1·(−1 +
// 4·10·1) = 3.9. Held at 5 with the band around 4, the term is 0.1·(1 + 10·0.9998). A row that is
// not scored costs 0.
INSTANTIATE_TEST_SUITE_P(
    OneCV, CostTable,
    testing::Values(CostCase{"MaximisedInside", kPushUp, 1, 1, 5, 0, 10, 0.1, 10, 0.25},
                    CostCase{"MaximisedInsideHigherCostsMore", kPushUp, 1, 1, 8, 0, 10, 0.1, 10, 0.64},
                    CostCase{"MinimisedInside", kPushDown, 1, 1, 5, 0, 10, 0.1, 10, 0.25},
                    CostCase{"AboveWithPenalty", kPushUp, 1, 1, 12, 0, 10, 0.1, 10, 0.64},
                    CostCase{"BelowWeightedByPriorityThree", kPushDown, 3, 1, -1, 0, 10, 0.1, 10, 3.9 * 3.9},
                    CostCase{"HeldAboveBand", kHoldAtSetpoint, 1, 1, 5, 3.9998, 4.0002, 0.1, 10,
                             1.0998 * 1.0998},
                    CostCase{"NotScored", kPushUp, 1, 0, 5, 0, 10, 0.1, 10, 0}),
    [](const auto& info) { return info.param.name; });

// 10.00005 fails the strict check, which records variable 1 as the first one out. The tolerant
// check accepts it and resets FirstOut to 0, but not 10.0002.
TEST(Checks, StrictAndTolerantRanges) {
  OptProblem p = OneVariable({"", kPushUp, 1, 1, 10.00005, 0, 10, 0.1, 10, 0});
  EXPECT_FALSE(StrictCheck(p));
  EXPECT_EQ(p.FirstOut, 1);
  EXPECT_EQ(p.Out[1], 1);
  EXPECT_TRUE(TolerantCheck(p));
  EXPECT_EQ(p.FirstOut, 0);
  p.V[1] = 10.0002;
  EXPECT_FALSE(TolerantCheck(p));
}

TEST(Propagation, OutputsTakeAbsoluteInputsOthersKeepTheirValue) {
  Plant plant;
  const int mv = plant.Var("MV", kMV, 3);
  const int pv = plant.Var("PV", kCV, 2);  // a measured term of the function, with a bias
  const int o = plant.Var("O", kPOV, 0);
  plant[pv].innovation = 0.5;
  TEF& ef = AddEF(plant.proc, 1);
  ResizeTerms(ef, 2);
  ef.PVID = {mv, pv};
  ef.K = {2, 10};
  ef.Ctrl = {1, 0};
  ef.outputID = o;
  OptProblem p = SetUpProblem(plant.proc);
  // The output takes the function of absolute inputs: the measured term counts at its value plus
  // its innovation, so O = 2·3 + 10·(2 + 0.5).
  Propagate(p);
  EXPECT_DOUBLE_EQ(p.V[o], 2 * 3 + 10 * 2.5);
  EXPECT_DOUBLE_EQ(p.V[pv], 2) << "no drift by its own bias";
  EXPECT_DOUBLE_EQ(p.V[mv], 3);
  // A second call gives the same values, so the bias is not added again.
  Propagate(p);
  EXPECT_DOUBLE_EQ(p.V[pv], 2);
}

// --- Search --------------------------------------------------------------------------------------

// One MV (range 0..10) acting with gain 2 on one CV held at setpoint 0, starting at 5 and 10.
struct HeldCV : Plant {
  int mv, cv;
  HeldCV() {
    // With SV left at 0, the CV's band is ±0.0002 around 0, and 10 is out of it; CV = 2·MV, so MV
    // 0 brings the CV there.
    mv = Var("MV1", kMV, 5, 0, 10);
    cv = Var("CV1", kCV, 10, 0, 10);
    proc.var(cv).OptimizationDirect = kOptSV;
    TTuning& m = Model({mv}, {cv});
    Link(m, 1, 1, 2);
  }
};

TEST(Search, ConstraintBranchLogsTheExactRun) {
  HeldCV plant;
  plant.log.Line("an earlier run");
  // FirstCalc clears the earlier line before the dump, so the log starts with the run's header.
  plant.ctx.FirstCalc = true;
  plant.Run(12);
  // Numbers are written with comma decimals. The trial line shows plan 1 reaching cost 0 with MV
  // and CV both at 0, and the final line repeats the values written back.
  const std::string expected =
      "============ 12\n"
      "Kmatr:\n1 2 \n0 0 \n"
      "Ctrl:\n1 0 \n"
      "CtrlCV:\n0 1 \n"
      "InCalc:\n1 1 \n"
      "CtrlM:\n0 1 \n0 0 \n"
      "PlanMV:\n1 0 \n"
      "PlanCV:\n0 1 \n"
      "OptMode:\n0 4 \n"
      "    V:5 10 \n"
      "Vmin:\n0 -0,0002 \n"
      "Vmax:\n10 0,0002 \n"
      "Vur:\n0 0 \n"
      "Scale:\n0,1 0,1 \n"
      "Inno:\n0 0 \n"
      "Prior:\n1 1 \n"
      "Не требуется оптимизация\n"
      "Проблема: Переменная CV1 вышла за пределы!\n"
      "1 cost=0 bestcost=0 First Out Lim=0  V:0 0 \n"
      "Itog:   V:0 0 \n";
  EXPECT_EQ(plant.log.Text(), expected);
  EXPECT_EQ(plant[plant.mv].CalcValue, 0);
  EXPECT_EQ(plant[plant.mv].SSvalue, 0);
  EXPECT_EQ(plant[plant.cv].SSvalue, 0);
  // Writing a plan clears both marks.
  EXPECT_FALSE(plant.proc.OptFirstRun);
  EXPECT_FALSE(plant.ctx.FirstCalc);
}

// A log that keeps nothing gets no dump and no trial line, and the run writes the same plan.
TEST(Search, RunWithoutAKeptLogWritesTheSamePlan) {
  // Kept() false makes the run skip the matrix dump and the trial lines, so only three lines reach
  // this log.
  struct CountingLog final : OptLog {
    void Clear() override {}
    void Line(std::string_view) override { ++lines; }
    bool Kept() const override { return false; }
    int lines = 0;
  };
  // Two identical plants, one per log, to compare what each run writes back.
  HeldCV kept, dropped;
  kept.Run(12);
  CountingLog log;
  Optimise(dropped.ctx, dropped.proc, 12, log);
  EXPECT_EQ(log.lines, 3);  // "Не требуется оптимизация", "Проблема: ...", "Itog: ..."
  for (int v : {kept.mv, kept.cv}) {
    EXPECT_EQ(dropped[v].CalcValue, kept[v].CalcValue);
    EXPECT_EQ(dropped[v].SSvalue, kept[v].SSvalue);
  }
}

TEST(Search, NothingToChangeWhenInsideAndNoDirection) {
  HeldCV plant;
  // The CV at 0 lies inside its band and has no direction beyond holding, so nothing is searched
  // and no values are written.
  plant[plant.cv].CalcValue = 0;
  plant[plant.cv].SSvalue = 7;
  plant[plant.mv].SSvalue = 3;
  plant.Run();
  EXPECT_TRUE(plant.Logged("Не требуется оптимизация"));
  EXPECT_TRUE(plant.Logged("Не стоит ничего менять."));
  EXPECT_FALSE(plant.Logged("Itog:   V:5 0 "));
  EXPECT_EQ(plant[plant.mv].CalcValue, 5);
  EXPECT_EQ(plant[plant.mv].SSvalue, 3);
  EXPECT_EQ(plant[plant.cv].SSvalue, 7);
  // The run writes no plan, so the first-run mark stays set.
  EXPECT_TRUE(plant.proc.OptFirstRun) << "only a written plan clears the mark";
}

// One MV (range 0..30) with gain 2 on a maximised CV (range 0..100).
struct MaximisedCV : Plant {
  int mv, cv;
  MaximisedCV() {
    mv = Var("MV", kMV, 10, 0, 30);
    cv = Var("CV", kCV, 20, 0, 100);
    proc.var(cv).OptimizationDirect = kOptMax;
    TTuning& m = Model({mv}, {cv});
    Link(m, 1, 1, 2);
  }
};

// The CV is 2·MV with no offset, so pushing the MV to the top of its range gives 2·30 = 60.
TEST(Search, OptimisesOnTheFirstRunOnly) {
  MaximisedCV plant;
  plant.Run();
  EXPECT_TRUE(plant.Logged("Требуется оптимизация"));
  EXPECT_TRUE(plant.Logged("Itog:   V:30 60 "));
  EXPECT_EQ(plant[plant.mv].CalcValue, 30) << "the MV's cut to its range";
  EXPECT_EQ(plant[plant.cv].SSvalue, 60);

  // The first run cleared OptFirstRun; with the MV back at 10, the next run finds nothing worth
  // changing and leaves it.
  plant[plant.mv].CalcValue = 10;
  plant.Run();
  EXPECT_TRUE(plant.Logged("Не стоит ничего менять."));
  EXPECT_EQ(plant[plant.mv].CalcValue, 10);
}

TEST(Search, RelaxationOfTheOptimisationStartsFromItsState) {
  // CV1 maximised to 100 and CV2 held at 5 cannot both hold with one MV (gain 1 on each): the
  // full plan lands between them; dropping CV1 (CV plan 2) meets CV2 and costs less.
  Plant plant;
  // With gain 1 on both CVs and no offsets, each CV's steady value equals the MV's.
  const int mv = plant.Var("MV", kMV, 0, -200, 200);
  const int cv1 = plant.Var("CV1", kCV, 0, 0, 100);
  const int cv2 = plant.Var("CV2", kCV, 0, 0, 10);
  plant[cv1].OptimizationDirect = kOptMax;
  plant[cv2].OptimizationDirect = kOptSV;
  plant[cv2].SV = 5;
  TTuning& m = plant.Model({mv}, {cv1, cv2});
  Plant::Link(m, 1, 1, 1);
  Plant::Link(m, 1, 2, 1);
  plant.Run();
  EXPECT_NEAR(plant[mv].CalcValue, 5, 1e-9);
  EXPECT_NEAR(plant[cv2].SSvalue, 5, 1e-9);
  // The plan from CV plan 2 is the final one: MV 5, CV1 5, CV2 5.
  EXPECT_TRUE(plant.Logged("Itog:   V:5 5 5 "));
}

// Two CVs that one MV (range -200..200, gain 1 on each) cannot both bring to their setpoints.
// Trials that drop a CV never pass the range check, so the lowest cost decides: a CV's overshoot
// costs Scale·2^(priority - 1)·Penalty per unit, its distance from the setpoint Scale per unit.
struct ConflictCV {
  double sv;
  int priority;
  double penalty;
  // Set on the variable as priorityCV; the last table row shows it does not weigh in the search.
  int priority_cv = 1;
};

struct ConflictCase {
  const char* name;
  ConflictCV cv1, cv2;
  double mv;  // the plan: 20 keeps CV1 at its setpoint, 60 CV2, 40 meets both halfway
};

void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }

class ConflictTable : public testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTable, PriorityDecidesWhichSetpointIsGivenUp) {
  const ConflictCase& c = GetParam();
  Plant plant;
  const int mv = plant.Var("MV", kMV, 0, -200, 200);
  const int cv1 = plant.Var("CV1", kCV, 0, 0, 100);
  const int cv2 = plant.Var("CV2", kCV, 0, 0, 100);
  // Both CVs are held at their setpoints with the row's priority and penalty.
  for (const auto& [n, spec] : {std::pair{cv1, c.cv1}, std::pair{cv2, c.cv2}}) {
    plant[n].OptimizationDirect = kOptSV;
    plant[n].SV = spec.sv;
    plant[n].priority = spec.priority;
    plant[n].Penalty = spec.penalty;
    plant[n].priorityCV = spec.priority_cv;
  }
  TTuning& m = plant.Model({mv}, {cv1, cv2});
  Plant::Link(m, 1, 1, 1);
  Plant::Link(m, 1, 2, 1);
  plant.Run();
  EXPECT_TRUE(plant.Logged("Проблема: Переменная CV1 вышла за пределы!"));
  // Each CV's steady value equals the MV's (gain 1, no offset), so all three land on the chosen
  // plan.
  EXPECT_NEAR(plant[mv].CalcValue, c.mv, 1e-9);
  EXPECT_NEAR(plant[cv1].SSvalue, c.mv, 1e-9);
  EXPECT_NEAR(plant[cv2].SSvalue, c.mv, 1e-9);
  EXPECT_FALSE(plant.proc.OptFirstRun);
}

INSTANTIATE_TEST_SUITE_P(
    TwoHeldCVs, ConflictTable,
    testing::Values(
        // Equal weights: the full plan's split (cost 0.4·Penalty·0.99999 + 0.4) is just below
        // either one-sided plan's (0.4·Penalty·0.999995 + 0.4), so both are missed by half.
        ConflictCase{"EqualPrioritiesMeetHalfway", {20, 1, 10}, {60, 1, 10}, 40},
        ConflictCase{"HigherPriorityFirstIsKept", {20, 3, 10}, {60, 1, 10}, 20},
        ConflictCase{"HigherPrioritySecondIsKept", {20, 1, 10}, {60, 3, 10}, 60},
        // 2^(3-1)·1 = 4 outweighs 1·3.5; a weight of 3 (the priority itself) would not.
        ConflictCase{"WeightIsTwoToThePriorityLessOne", {20, 3, 1}, {60, 1, 3.5}, 20},
        // A priority below 2 weighs 1, not 2^-1: 1·1.5 outweighs 1·1.
        ConflictCase{"PriorityBelowTwoWeighsOne", {20, 0, 1.5}, {60, 1, 1}, 20},
        ConflictCase{"EqualPrioritiesHigherPenaltyIsKept", {20, 2, 1}, {60, 2, 10}, 60},
        // The weight is the variable's priority; priorityCV takes no part in the search.
        ConflictCase{"PriorityCVIsNotTheWeight", {20, 3, 10, 1}, {60, 1, 10, 9}, 20}),
    [](const auto& info) { return info.param.name; });

// To raise the CV from 6 to its top of 10, the two MVs with gain split the 4 evenly, +2 each; the
// MV with zero gain keeps 7.
TEST(Search, MoreMVsThanCVsMoveLeastAndAnMVWithoutGainStays) {
  Plant plant;
  const int mv1 = plant.Var("MV1", kMV, 2);
  const int mv2 = plant.Var("MV2", kMV, 4);
  const int mv3 = plant.Var("MV3", kMV, 7);
  const int cv = plant.Var("CV", kCV, 6, 0, 10);
  plant[cv].OptimizationDirect = kOptMax;
  TTuning& m = plant.Model({mv1, mv2, mv3}, {cv});
  Plant::Link(m, 1, 1, 1);
  Plant::Link(m, 2, 1, 1);
  Plant::Link(m, 3, 1, 0);  // linked, but without gain
  plant.Run();
  EXPECT_NEAR(plant[mv1].CalcValue, 4, 1e-9);
  EXPECT_NEAR(plant[mv2].CalcValue, 6, 1e-9);
  EXPECT_NEAR(plant[mv3].CalcValue, 7, 1e-9);
  EXPECT_NEAR(plant[cv].SSvalue, 10, 1e-9);
}

TEST(Search, TrialThatOverflowsIsDiscarded) {
  // The MV has no limits; reaching CV1 needs 1e151, cut to 1e20, and CV2 (gain 1e300) overflows.
  Plant plant;
  const int mv = plant.Var("MV", kMV, 0);
  const int cv1 = plant.Var("CV1", kCV, 0, 0, 20);
  const int cv2 = plant.Var("CV2", kCV, 0);
  plant[mv].limited = false;
  plant[cv1].OptimizationDirect = kOptSV;
  plant[cv1].SV = 10;
  TTuning& m = plant.Model({mv}, {cv1, cv2});
  Plant::Link(m, 1, 1, 1e-150);
  Plant::Link(m, 1, 2, 1e300);
  // The overflowing trial is logged and dropped, and the MV stays at 0 with no other plan written.
  plant.Run();
  EXPECT_TRUE(plant.Logged("План MV 1, план CV 1: решение отброшено, значение не является числом"));
  EXPECT_EQ(plant[mv].CalcValue, 0);
  EXPECT_EQ(plant[cv2].SSvalue, 0);
  EXPECT_TRUE(std::isfinite(plant[cv1].SSvalue));
}

// A NaN current MV value makes the result not a number: the run throws after logging the final
// values.
TEST(Search, ResultThatIsNotANumberIsRefused) {
  HeldCV plant;
  plant[plant.mv].CalcValue = std::numeric_limits<double>::quiet_NaN();
  plant[plant.cv].SSvalue = 7;
  EXPECT_THROW(plant.Run(), std::runtime_error);
  // Nothing is written back, and the first-run mark stays.
  EXPECT_EQ(plant[plant.cv].SSvalue, 7);
  EXPECT_TRUE(plant.Logged("Itog:   V:NaN NaN "));
  EXPECT_TRUE(plant.proc.OptFirstRun);
}

TEST(Search, FreeMVsTiedByRegulatorLinksEndWithoutPlans) {
  HeldCV plant;
  // The regulator link ties the only free MV to CV1, so no plans are left.
  plant.proc.models[1].regulators.push_back({plant.cv, plant.mv, 0, 0, 1, 2});
  const int cv2 = plant.Var("CV2", kCV, 10, 0, 10);  // held at 0, out of range, only the tied MV acts on it
  plant[cv2].OptimizationDirect = kOptSV;
  TTuning& m = plant.Model({plant.mv}, {cv2});
  Plant::Link(m, 1, 1, 1);
  plant.Run();
  EXPECT_TRUE(plant.Logged("Проблема: Переменная CV2 вышла за пределы!"));
  // CV2's steady value is its gain 1 times the MV's unchanged 5, with no offset.
  EXPECT_TRUE(plant.Logged("Itog:   V:5 10 5 "));
  EXPECT_EQ(plant[plant.mv].CalcValue, 5);
  EXPECT_EQ(plant[cv2].SSvalue, 5);
}

// Seven MVs have 127 subsets, but the search stops after 100 trials, each logged with " cost=".
TEST(Search, SevenFreeMVsSearchAHundredPlans) {
  Plant plant;
  std::vector<int> mvs;
  for (int k = 0; k < 7; ++k) mvs.push_back(plant.Var("MV", kMV, 0, 0, 1));
  const int cv = plant.Var("CV", kCV, 0, 0, 100);
  plant[cv].OptimizationDirect = kOptSV;
  plant[cv].SV = 50;  // out of reach: 7 MVs of at most 1 with gain 1
  TTuning& m = plant.Model(mvs, {cv});
  for (int k = 1; k <= 7; ++k) Plant::Link(m, k, 1, 1);
  plant.Run();
  int trials = 0;
  for (const std::string& line : plant.Lines())
    if (line.find(" cost=") != std::string::npos) ++trials;
  EXPECT_EQ(trials, 100);
  // All seven MVs at their top of 1 still leave the CV at 7, far short of 50. The CV is variable
  // 8, the one named as out.
  EXPECT_TRUE(plant.Logged("100 cost=22,37 bestcost=22,37 First Out Lim=8  V:1 1 1 1 1 1 1 7 "));
  EXPECT_EQ(plant[cv].SSvalue, 7);
}

// --- Control modes -------------------------------------------------------------------------------

TEST(ControlModes, ModeZeroOnlyPredictsFromTheFirstModel) {
  Plant plant;
  plant.proc.ControlMode = 0;
  const int mv = plant.Var("MV", kMV, 3);
  const int cv1 = plant.Var("CV1", kCV, 0);
  const int cv2 = plant.Var("CV2", kCV, 0);
  plant[mv].SSvalue = 4;
  plant[cv1].innovation = 1;
  plant[cv2].innovation = 0.5;
  plant[cv2].ActMode = kModeInactive;  // no activity test here
  TTuning& m = plant.Model({mv}, {cv1, cv2});
  Plant::Link(m, 1, 1, 2, 3);
  Plant::Link(m, 1, 2, 2, 3, 2);
  TTuning& second = plant.Model({mv}, {cv1});
  Plant::Link(second, 1, 1, 100);
  plant[cv1].OptimizationDirect = kOptMax;
  plant.log.Line("kept");
  plant.ctx.FirstCalc = true;
  plant.Run();
  EXPECT_EQ(plant[cv1].SSvalue, 1 + 2 * 4 + 3);
  EXPECT_EQ(plant[cv2].SSvalue, 0.5 + 2 * 4 + 3);
  EXPECT_EQ(plant[mv].CalcValue, 3);
  EXPECT_EQ(plant[mv].SSvalue, 4);
  // FirstCalc is set, yet this mode leaves the log as it was while still clearing the mark.
  EXPECT_EQ(plant.log.Text(), "kept\n");
  EXPECT_FALSE(plant.ctx.FirstCalc);
}

// Without a model, mode 0 leaves the steady value as it was.
TEST(ControlModes, ModeZeroWithoutModelChangesNothing) {
  Plant plant;
  plant.proc.ControlMode = 0;
  const int cv = plant.Var("CV", kCV, 0);
  plant[cv].SSvalue = 9;
  plant.Run();
  EXPECT_EQ(plant[cv].SSvalue, 9);
}

TEST(ControlModes, PredictionThatOverflowsLeavesEverySteadyState) {
  Plant plant;
  plant.proc.ControlMode = 0;
  const int mv = plant.Var("MV", kMV, 0);
  const int cv1 = plant.Var("CV1", kCV, 0);
  const int cv2 = plant.Var("CV2", kCV, 0);
  plant[mv].SSvalue = 1e300;
  plant[cv1].SSvalue = 1;
  plant[cv2].SSvalue = 2;
  TTuning& m = plant.Model({mv}, {cv1, cv2});
  Plant::Link(m, 1, 1, 1);
  Plant::Link(m, 1, 2, 1e300);
  // CV1's prediction, 1e300, is finite, but CV2's overflows. The throw leaves both old values, so
  // nothing is written unless every prediction is a number.
  EXPECT_THROW(PredictSteadyState(plant.proc), std::runtime_error);
  EXPECT_EQ(plant[cv1].SSvalue, 1);
  EXPECT_EQ(plant[cv2].SSvalue, 2);
}

// In mode 1 with no free MV, the run clears the log and writes nothing else.
TEST(ControlModes, ModeOneWithoutFreeMVsOnlyClearsTheLog) {
  Plant plant;
  const int cv = plant.Var("CV", kCV, 0);
  plant[cv].SSvalue = 9;
  plant.log.Line("earlier");
  plant.Run();
  EXPECT_EQ(plant.log.Text(), "");
  EXPECT_EQ(plant[cv].SSvalue, 9);
}

}  // namespace
}  // namespace velmora
