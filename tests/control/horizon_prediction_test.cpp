// The CVs' prediction over a horizon: single cells against their analytic step responses, the free
// response after an input step, feedforward of a measured disturbance, the prediction error, faults.
#include "control/horizon_prediction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/controller_model.h"
#include "control/fake_vars.h"
#include "control/model_cell.h"
#include "controller_fixture.h"

namespace velmora {
namespace {

using testing_support::FakeVars;
using testing_support::TestProcessor;

constexpr int kHorizon = 40;

// First-order lag tau with backward differences at T = 1: y_n = 1 - a^(n+1), a = tau/(tau+1), for
// n = 0, 1, ... the cycles after the step.
double FirstOrder(double tau, int n) { return n < 0 ? 0 : 1 - std::pow(tau / (tau + 1), n + 1); }
// Two first-order lags in series (denominator tau1 tau2 s^2 + (tau1 + tau2) s + 1).
double SecondOrder(double tau1, double tau2, int n) {
  if (n < 0) return 0;
  const double a = tau1 / (tau1 + 1), b = tau2 / (tau2 + 1);
  return 1 - (std::pow(a, n + 2) * (1 - b) - std::pow(b, n + 2) * (1 - a)) / (a - b);
}

struct CellCase {
  const char* name;
  std::int32_t typ;
  double k;
  const char* denum;
  double delay;
  std::function<double(int)> expected;  // unit step response at cycle n + 1 (n from 0)
};

class CellResponse : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellResponse, MatchesTheAnalyticStepResponseAndContinuesItWhenFree) {
  const CellCase& c = GetParam();
  FakeVars vars;
  vars.Add("u", 0);
  vars.Add("y", 0);
  TTransferFunction cell;
  cell.typ = c.typ;
  cell.inputOrder = 11;
  cell.OutputOrder = 12;
  cell.k = c.k;
  cell.num = "1";
  cell.denum = c.denum;
  cell.timeDelay = c.delay;
  SetUpCell(cell, true, 1, vars);

  std::vector<double> step;
  ASSERT_TRUE(CellStepResponse(cell, kHorizon, vars, step));
  ASSERT_EQ(step.size(), static_cast<std::size_t>(kHorizon));
  for (int n = 0; n < kHorizon; ++n) EXPECT_NEAR(step[n], c.expected(n), 1e-12) << "cycle " << n + 1;

  // The input rose by 2 five cycles ago: the free response is the rest of that step's response,
  // and the cell itself is left as it was.
  for (int n = 0; n < 5; ++n) StepCell(cell, 2, vars);
  const TTransferFunction before = cell;
  std::vector<double> free;
  ASSERT_TRUE(CellFreeResponse(cell, kHorizon, free));
  for (int j = 0; j < kHorizon; ++j) EXPECT_NEAR(free[j], 2 * c.expected(5 + j), 1e-12) << "cycle " << j + 1;
  EXPECT_EQ(cell.y1, before.y1);
  EXPECT_EQ(cell.deadTime.line, before.deadTime.line);
  EXPECT_EQ(cell.deadTime.position, before.deadTime.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellResponse,
    ::testing::Values(CellCase{"FirstOrderWithDeadTime", kCellTransfer, 1.5, "8 1",
                               2,  // 2 slots: two cycles late
                               [](int n) { return 1.5 * FirstOrder(8, n - 2); }},
                      CellCase{"DeadTimeOfThreeTakesFourSlots", kCellTransfer, 1, "3 1", 3,
                               [](int n) { return FirstOrder(3, n - 4); }},
                      CellCase{"SecondOrder", kCellTransfer, -0.7, "12 7 1", 0,  // (4 s + 1)(3 s + 1)
                               [](int n) { return -0.7 * SecondOrder(4, 3, n); }},
                      CellCase{"PureGain", kCellLinear, 2.5, "", 0, [](int) { return 2.5; }},
                      CellCase{"GainWithoutDynamics", kCellTransfer, 4, "1", 0, [](int) { return 4.0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// MV U and DV D act on CV Y (first order, tau 5, gains 2 and -1, dead times 0 and 1 cycles).
class Prediction : public ::testing::Test {
 protected:
  Prediction() {
    u = p.Var(kMV, 10, "U");
    d = p.Var(kDV, 3, "D");
    y = p.Var(kCV, 0, "Y");
    TTuning& m = p.Model({u, d}, {y});
    p.Cell(m, 1, 1, 2, "5 1");
    p.Cell(m, 2, 1, -1, "5 1", 1.5, 2);
    ConfigureModel(m, p.proc, true, 1);
    for (TVar& v : p.proc.vars) ResetVariable(v);
    ResetModel(m, p.proc);
  }
  void Cycle() { StepModel(p.proc.models[1], p.proc, 1); }

  TestProcessor p;
  int u = 0, d = 0, y = 0;
};

TEST_F(Prediction, AMeasuredDisturbanceAlreadySeenIsInTheFreeResponse) {
  p[y].io = kKindCalc;  // not measured: the model alone
  const double base = p[y].CorrValue;
  p[d].CorrValue = 5;  // D steps by 2
  for (int n = 0; n < 3; ++n) Cycle();
  HorizonPrediction out;
  std::string reason;
  ASSERT_TRUE(PredictHorizon(p.proc, {y}, {u}, kHorizon, out, reason)) << reason;
  for (int j = 0; j < kHorizon; ++j) {
    EXPECT_NEAR(out.Free(0, j), base - 2 * FirstOrder(5, 3 + j - 2), 1e-9) << "cycle " << j + 1;
    EXPECT_NEAR(out.Step(0, 0, j), 2 * FirstOrder(5, j), 1e-12) << "cycle " << j + 1;
  }
  EXPECT_EQ(out.bias[0], 0);
}

TEST_F(Prediction, AMeasuredCVIsMovedByItsPredictionErrorHeldOverTheHorizon) {
  Cycle();
  p[y].ProcValue = p[y].CorrValue + 0.3;
  HorizonPrediction out;
  std::string reason;
  ASSERT_TRUE(PredictHorizon(p.proc, {y}, {u}, kHorizon, out, reason)) << reason;
  EXPECT_NEAR(out.bias[0], 0.3, 1e-12);
  for (int j = 0; j < kHorizon; j += 7) EXPECT_NEAR(out.Free(0, j), p[y].CorrValue + 0.3, 1e-9);
}

TEST_F(Prediction, AnInactiveInputIsLeftOutAndACellThatIsNotFiniteIsAFault) {
  p[d].ActMode = kModeInactive;
  p[d].CorrValue = 100;
  p[y].io = kKindCalc;
  HorizonPrediction out;
  std::string reason;
  ASSERT_TRUE(PredictHorizon(p.proc, {y}, {u}, 5, out, reason)) << reason;
  EXPECT_NEAR(out.Free(0, 4), p[y].CorrValue - p.proc.models[1].cells.at(2, 1).output, 1e-9);

  p.proc.models[1].cells.at(1, 1).d1 = std::nan("");
  EXPECT_FALSE(PredictHorizon(p.proc, {y}, {u}, 5, out, reason));
  EXPECT_NE(reason.find("ячейка [1][1] модели Конфигурация (U -> Y)"), std::string::npos) << reason;
}

TEST_F(Prediction, TheDefaultHorizonIsTheSlowestDeadTimePlusFourTimeConstants) {
  EXPECT_EQ(DefaultHorizon(p.proc, 1), 22);  // 1,5 + 4 x 5
  EXPECT_EQ(DefaultHorizon(p.proc, 0.5), 43);
  p.proc.models[1].cells.at(1, 1).a1 = 1000;
  EXPECT_EQ(DefaultHorizon(p.proc, 1), kMaxPlanHorizon);
  p.proc.models[1].cells.at(1, 1).a1 = 0.1;
  p.proc.models[1].cells.at(2, 1).a1 = 0.1;
  EXPECT_EQ(DefaultHorizon(p.proc, 1), 10) << "at least ten cycles";
}

}  // namespace
}  // namespace velmora
