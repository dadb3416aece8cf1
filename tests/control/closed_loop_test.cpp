// Closed loop without a plant: the CVs are the model's predictions, the MVs follow hand-set plans.
#include <gtest/gtest.h>

#include <cmath>

#include "control/controller_model.h"
#include "control/economic_function.h"
#include "control/variable_calculation.h"
#include "controller_fixture.h"

namespace velmora {
namespace {

using testing_support::TestProcessor;

// Two MVs and two CVs; the CVs' bias makes the model reproduce their initial values 5 and 40.
class ClosedLoop : public ::testing::Test {
 protected:
  ClosedLoop() {
    p.proc.ControlMode = 1;
    mv1 = p.Var(kMV, 10, "MV1");
    mv2 = p.Var(kMV, 20, "MV2");
    cv1 = p.Var(kCV, 5, "CV1");
    cv2 = p.Var(kCV, 40, "CV2");
    for (int mv : {mv1, mv2}) {
      TVar& v = p[mv];
      v.MoveControl = true;
      v.MaxMoveUp = v.MaxMoveDown = kMove;
      v.ControlMin = 0;
      v.ControlMax = 50;
    }
    p[cv1].ControlMin = 0;
    p[cv1].ControlMax = 10;
    p[cv2].ControlMin = 30;
    p[cv2].ControlMax = 50;
    for (int cv : {cv1, cv2}) p[cv].CalibrationStatus = kCalibNone;  // no plant to calibrate against

    TTuning& m = p.Model({mv1, mv2}, {cv1, cv2});
    p.Cell(m, 1, 1, 1.0, "3 1", 1);
    p.Cell(m, 1, 2, 0.5, "2 1");
    p.Cell(m, 2, 1, -0.4, "4 1", 2);
    p.Cell(m, 2, 2, 1.5, "2 1");
    ConfigureModel(m, p.proc, true, 1);
    for (TVar& v : p.proc.vars) ResetVariable(v);
    ResetModel(m, p.proc);
  }

  // The execute stage of one processor cycle.
  void Cycle() {
    for (TTuning& m : p.proc.models) StepModel(m, p.proc, 1);
    for (TEF& ef : p.proc.efs)
      if (ef.ActMode == kModeActive) EvaluateEF(p.proc, ef, LabPorts{});
    request = 0;
    for (TVar& v : p.proc.vars) CalculateVariable(v, request);
    for (TEF& ef : p.proc.efs)
      if (ef.ActMode == kModeActive && p.proc.vars.valid(ef.outputID)) Calibrate(p[ef.outputID]);
  }

  bool Inside(int cv) {
    const TVar& v = p[cv];
    return v.CorrValue >= v.ControlMin && v.CorrValue <= v.ControlMax && v.SSvalue >= v.ControlMin &&
           v.SSvalue <= v.ControlMax;
  }

  static constexpr double kMove = 0.25;
  TestProcessor p;
  int mv1 = 0, mv2 = 0, cv1 = 0, cv2 = 0;
  int32_t request = 0;
};

TEST_F(ClosedLoop, StandsStillAtItsInitialState) {
  for (int i = 0; i < 20; ++i) Cycle();
  EXPECT_NEAR(p[cv1].CorrValue, 5, 1e-9);
  EXPECT_NEAR(p[cv2].CorrValue, 40, 1e-9);
  EXPECT_NEAR(p[cv2].SSvalue, 40, 1e-9);
  EXPECT_DOUBLE_EQ(p[mv1].CalcValue, 10);
  EXPECT_EQ(request, 0);
}

TEST_F(ClosedLoop, MovedLimitRaisesTheRequestAndTheMVsWalkToTheNewPlan) {
  for (int i = 0; i < 5; ++i) Cycle();

  // The operator lowers CV2's upper control limit below its planned steady state.
  p[cv2].ControlMax = 38;
  Cycle();
  EXPECT_EQ(request, p[cv2].Order);

  // The plan an optimiser would give: CV1 kept at 5, CV2 brought to 36.
  const double d2 = -4 / (1.5 + 0.5 * 0.4), d1 = 0.4 * d2;
  const double plan1 = 10 + d1, plan2 = 20 + d2;
  p[mv1].SSvalue = p[mv1].CalcValue = plan1;
  p[mv2].SSvalue = p[mv2].CalcValue = plan2;

  double last1 = p[mv1].OldCalcValue, last2 = p[mv2].OldCalcValue;
  int cycles = 0;
  for (; cycles < 200; ++cycles) {
    Cycle();
    EXPECT_LE(std::fabs(p[mv1].CalcValue - last1), kMove + 1e-12) << "cycle " << cycles;
    EXPECT_LE(std::fabs(p[mv2].CalcValue - last2), kMove + 1e-12) << "cycle " << cycles;
    last1 = p[mv1].CalcValue;
    last2 = p[mv2].CalcValue;
    if (Inside(cv1) && Inside(cv2) && std::fabs(last1 - plan1) < 1e-9 && std::fabs(last2 - plan2) < 1e-9 &&
        std::fabs(p[cv2].CorrValue - 36) < 1e-6 && std::fabs(p[cv1].CorrValue - 5) < 1e-6)
      break;
  }
  EXPECT_LT(cycles, 200);
  EXPECT_GT(cycles, 5);  // the move limits spread the change over several cycles
  EXPECT_EQ(request, 0);
  EXPECT_NEAR(p[cv1].CorrValue, 5, 1e-6);
  EXPECT_NEAR(p[cv2].SSvalue, 36, 1e-9);
  EXPECT_NEAR(p[cv1].SSvalue, 5, 1e-9);
}

}  // namespace
}  // namespace velmora
