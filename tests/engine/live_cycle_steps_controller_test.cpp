// The controller steps of LiveCycleSteps inside the engine: initialisation, the cycle and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "control/controller_model.h"
#include "engine/live_cycle_steps.h"
#include "engine/processor_cycle.h"
#include "engine/station_fixture.h"
#include "engine/tick.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

class ControllerStepsTest : public ::testing::Test, protected testing::StationPorts {
 protected:
  ControllerStepsTest()
      : StationPorts("ctl"), steps_(PlantPorts{ctx_, clock_, notifier_}), st_(StationWith(steps_)) {
    CreateApplication(ctx_);
    TApp& app = ctx_.apps[1];
    app.name = "A";
    app.ActMode = app.ReqMode = kModeActive;
    app.timeStep = 2;
    proc_ = &AddProcessor(app, 1);
    proc_->name = "P";
    for (int i = 0; i < 3; ++i) AddVariable(*proc_);
    proc_->var(1).role = kMV;
    proc_->var(2).role = kCV;
    proc_->var(3).role = kPOV;
    TTuning& m = AddModel(*proc_, 1);
    ResizeModel(m, 1, 1);
    m.AssociatedVSOrder = 1;
    m.HVOrder[0] = proc_->var(1).Order;
    m.VVOrder[0] = proc_->var(2).Order;
    TTransferFunction& cell = m.cells.at(1, 1);
    cell.typ = kCellTransfer;
    cell.k = 3;
    cell.num = "1";
    cell.denum = "1 0";  // integrating: G = 2.1e9, so a regulator link with gain 1 / K0
    m.Ctrl.at(1, 1) = 1;
    TEF& ef = AddEF(*proc_, 1);
    ResizeTerms(ef, 1);
    ef.PVorder[0] = proc_->var(2).Order;
    ef.OutputOrder = proc_->var(3).Order;
    ef.ActMode = ef.ReqMode = kModeActive;
    ctx_.FirstCalc = false;
    Select(ctx_, kSelApplication, 1, 0, 1);
  }

  LiveCycleSteps steps_;
  Station& st_;
  TProcessor* proc_ = nullptr;
};

TEST_F(ControllerStepsTest, InitialisationConfiguresModelsAndBindsFunctions) {
  ctx_.apps[1].NeedsInit = true;
  proc_->var(1).CorrValue = 4;
  proc_->var(1).CalcValue = 9;  // a plan not yet applied
  InitialiseApplication(st_, ctx_.apps[1]);
  EXPECT_FALSE(ctx_.apps[1].NeedsInit);
  const TTuning& m = proc_->models[1];
  EXPECT_EQ(m.HVID[0], 1);
  EXPECT_EQ(m.MVI, std::vector<int32_t>{1});
  EXPECT_GT(m.Kmodel.at(1, 1), 2e9);
  ASSERT_EQ(m.regulators.size(), 1u);
  EXPECT_DOUBLE_EQ(m.regulators[0].k, 1);
  EXPECT_EQ(proc_->efs[1].PVID[0], 2);
  EXPECT_EQ(proc_->efs[1].outputID, 3);
  EXPECT_DOUBLE_EQ(proc_->var(1).OldCalcValue, 4);  // not saved: taken from the MV's applied value
}

// Initialised again while it runs (as after a change of an economic function's settings), an MV
// still moves from the value last applied towards the optimiser's plan, within its move limit.
TEST_F(ControllerStepsTest, InitialisingAgainKeepsTheMoveLimitsOfAnMVInService) {
  ctx_.apps[1].NeedsInit = true;
  Tick(st_);
  TVar& mv = proc_->var(1);
  mv.MoveControl = true;
  mv.MaxMoveUp = mv.MaxMoveDown = 1;
  proc_->models[1].cells.at(1, 1).denum = "1 1";  // no regulator link: the MV follows its plan
  InitialiseApplication(st_, ctx_.apps[1]);
  Tick(st_);
  const double applied = mv.CorrValue;
  mv.CalcValue = mv.SSvalue = applied + 20;  // the optimiser's plan
  ctx_.apps[1].NeedsInit = true;
  Tick(st_);
  EXPECT_DOUBLE_EQ(mv.CalcValue, applied + 1);
  EXPECT_DOUBLE_EQ(mv.CorrValue, applied + 1);
}

TEST_F(ControllerStepsTest, ABadCellIsReportedAndTheApplicationStillStarts) {
  proc_->models[1].cells.at(1, 1).denum = "- 1";
  ctx_.apps[1].NeedsInit = true;
  InitialiseApplication(st_, ctx_.apps[1]);
  EXPECT_FALSE(ctx_.apps[1].NeedsInit);
  ASSERT_EQ(notifier_.message_list.size(), 1u);
  EXPECT_NE(notifier_.message_list[0].find("cell [1][1]"), std::string::npos);
  EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(ControllerStepsTest, CycleRunsModelFunctionAndVariables) {
  ctx_.apps[1].NeedsInit = true;
  Tick(st_);
  // The regulator link holds the CV at its setpoint; the function copies the CV into the POV.
  proc_->var(2).SV = 5;
  Tick(st_);
  EXPECT_TRUE(LoggedMessages().empty()) << ::testing::PrintToString(LoggedMessages());
  EXPECT_DOUBLE_EQ(proc_->var(2).SSvalue, 5);
  EXPECT_DOUBLE_EQ(proc_->var(3).CalcValue, proc_->var(2).CorrValue);
  EXPECT_DOUBLE_EQ(proc_->efs[1].output, proc_->var(2).CorrValue);
}

TEST_F(ControllerStepsTest, NonFiniteResultsAreRefusedAndLoggedWithTheStageMessage) {
  ctx_.apps[1].NeedsInit = true;
  Tick(st_);
  const int dv = AddVariable(*proc_);
  proc_->var(dv).role = kDV;
  proc_->var(dv).ProcValue = proc_->var(dv).CorrValue = 1e10;
  proc_->var(dv).Kalman = 1e300;  // its averages overflow
  proc_->efs[1].PVID[0] = dv;
  proc_->efs[1].K[0] = std::numeric_limits<double>::max();  // so does the function
  proc_->var(3).CalcValue = 7;
  Tick(st_);
  const auto logged = LoggedMessages();
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Ошибка при просчете EF процессора:A/P!"), logged.end())
      << ::testing::PrintToString(logged);
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Ошибка при просчете PV процессора:A/P!"), logged.end());
  EXPECT_DOUBLE_EQ(proc_->var(3).CalcValue, 7);
  EXPECT_DOUBLE_EQ(proc_->var(dv).ProcAverage, 0);
  EXPECT_DOUBLE_EQ(proc_->var(dv).CorrValue, 1e10);
}

TEST_F(ControllerStepsTest, FunctionWithoutOutputIsNotCalibrated) {
  ctx_.apps[1].NeedsInit = true;
  proc_->efs[1].OutputOrder = 0;
  Tick(st_);
  Tick(st_);
  EXPECT_TRUE(LoggedMessages().empty()) << ::testing::PrintToString(LoggedMessages());
}

TEST_F(ControllerStepsTest, ResetBringsVariablesAndModelToTheInitialValues) {
  ctx_.apps[1].NeedsInit = true;
  Tick(st_);
  TVarSet& set = AddVarSet(*proc_, 1);
  AddMember(set, 2, proc_->var(2).Order);
  InitProcessorRecords(*proc_);
  proc_->var(2).InitValue = 12;
  proc_->var(2).ProcValue = 99;
  ResetProcessorToInitial(st_, *proc_);
  EXPECT_DOUBLE_EQ(proc_->var(2).ProcValue, 12);
  EXPECT_DOUBLE_EQ(proc_->var(2).CorrValue, 12);
}

}  // namespace
}  // namespace velmora
