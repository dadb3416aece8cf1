// ControlMode 3 in closed loop on the plant simulator: a 3 x 3 plant with dead times, a fast path
// that the steady-state modes drive far past a limit, and a measured disturbance; and the faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/move_plan_run.h"
#include "control/opt_log.h"
#include "control/variable_calculation.h"
#include "model/number_text.h"
#include "plant_fixture.h"

namespace velmora {
namespace {

// U1 raises the end point Y1 slowly (and the feed D with it) and the temperature Y3 at once; U3 brings
// Y3 back only slowly and moves Y2, which U2 keeps in its narrow band. U1 is maximised: at steady
// state U1 = 2 with Y1 at its limit and U3 near 2 to hold Y3. D rises by 1 at 200 s.
constexpr const char* kPlant = R"(
*=plant
step=1
seed=5
*=tag
name=U1.SP
*=tag
name=U2.SP
*=tag
name=U3.SP
*=tag
name=D.PV
*=tag
name=Y1.PV
noise=0,001
*=tag
name=Y2.PV
noise=0,001
*=tag
name=Y3.PV
noise=0,001
*=response
from=U1.SP
to=Y1.PV
gain=1
tau=10
dead=2
*=response
from=D.PV
to=Y1.PV
gain=1
tau=10
dead=2
*=response
from=U2.SP
to=Y2.PV
gain=1
tau=5
dead=2
*=response
from=U3.SP
to=Y2.PV
gain=0,5
tau=5
dead=2
*=response
from=U1.SP
to=Y3.PV
gain=2
tau=1
*=response
from=U3.SP
to=Y3.PV
gain=-2
tau=8
dead=2
*=event
at=200
action=add
tag=D.PV
value=1
)";

struct Cell {
  int row, col;  // rows U1 U2 U3 D, columns Y1 Y2 Y3
  double gain, tau, dead;
};
constexpr Cell kCells[] = {{1, 1, 1, 10, 2},  {4, 1, 1, 10, 2}, {2, 2, 1, 5, 2},
                           {3, 2, 0.5, 5, 2}, {1, 3, 2, 1, 0},  {3, 3, -2, 8, 2}};
constexpr double kBand[3][2] = {{-10, 2}, {-0.3, 0.3}, {-0.5, 0.5}};

class MovePlanLoop : public ::testing::Test, public testing::StationPlant {
 protected:
  void Build(int mode) {
    std::ofstream(dir_ / "three.plant") << kPlant;
    app->FilePath = (dir_ / "three.flt").string();
    app->timeStep = 1;
    proc->ControlMode = static_cast<uint8_t>(mode);
    AddServer(*proc, 1).name = "sim:three";
    for (int j = 0; j < 3; ++j) {
      const std::string name = "U" + std::to_string(j + 1);
      mvs[j] = Variable(kMV, name, -5, 5);
      TVar& v = V(mvs[j]);
      v.MoveControl = true;
      v.MaxMoveUp = v.MaxMoveDown = 0.1;
      TagLink(mvs[j], name + ".SP", kLinkWriteTag, "Value");
    }
    V(mvs[0]).OptimizationDirect = kOptMax;
    dv = Variable(kDV, "D", -100, 100);
    V(dv).limited = false;
    TagLink(dv, "D.PV", kLinkReadTag, "Value");
    TagLink(dv, "D.PV", kLinkReadTag, "CorrValue");
    for (int c = 0; c < 3; ++c) {
      const std::string name = "Y" + std::to_string(c + 1);
      cvs[c] = Variable(kCV, name, kBand[c][0], kBand[c][1]);
      TVar& v = V(cvs[c]);
      v.Penalty = 100;
      v.CalibrationStatus = kCalibAverage;
      v.calibrationHiLimit = v.calibrationLoLimit = 0.01;
      TagLink(cvs[c], name + ".PV", kLinkReadTag, "Value");
    }
    const int set = Set({mvs[0], mvs[1], mvs[2], dv, cvs[0], cvs[1], cvs[2]});
    TTuning& m = Model(set, {mvs[0], mvs[1], mvs[2], dv}, {cvs[0], cvs[1], cvs[2]});
    m.AssociatedVSOrder = S(set).order;
    for (const Cell& k : kCells) {
      Link(m, k.row, k.col, k.row < 4 ? 1 : 2, kCellTransfer);
      TTransferFunction& cell = m.cells.at(k.row, k.col);
      cell.inputOrder = V(m.HVID[k.row - 1]).Order;
      cell.OutputOrder = V(m.VVID[k.col - 1]).Order;
      cell.k = k.gain;
      cell.num = "1";
      cell.denum = RealToText(k.tau) + " 1";
      cell.timeDelay = k.dead;
    }
    steps.optlog = &optlog;
    InitialiseApplication(station, *app);
    ResetProcessorToInitial(station, *proc);
    ctx.FirstCalc = true;
  }
  int Variable(uint8_t role, const std::string& name, double lo, double hi) {
    const int n = Var(role);
    TVar& v = V(n);
    v.name = name;
    v.ControlMin = lo;
    v.ControlMax = hi;
    return n;
  }
  void TagLink(int var, const std::string& tag, uint8_t dir, const char* attr) {
    TVarLink& l = AddLink(*proc, proc->LinkN() + 1);
    l.VarID = var;
    l.VarOrder = V(var).Order;
    l.ServerID = 1;
    l.Tag = tag;
    l.LinkDir = dir;
    l.Attr = attr;
  }
  void Tick() {
    clock_.Advance(std::chrono::seconds(1));
    station.Tick();
  }
  // Runs n ticks; the lowest and highest measurement of each CV, and the averages of the last 30.
  struct Run {
    std::array<double, 3> low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9}, cv{}, mv{};
  };
  Run Ticks(int n) {
    Run r;
    for (int i = 0; i < n; ++i) {
      Tick();
      for (int c = 0; c < 3; ++c) {
        const double y = V(cvs[c]).ProcValue;
        r.low[c] = std::min(r.low[c], y);
        r.high[c] = std::max(r.high[c], y);
        if (i >= n - 30) r.cv[c] += y / 30;
      }
      for (int j = 0; j < 3; ++j)
        if (i >= n - 30) r.mv[j] += V(mvs[j]).ProcValue / 30;
    }
    return r;
  }

  StringOptLog optlog;
  std::array<int, 3> mvs{}, cvs{};
  int dv = 0;
};

TEST_F(MovePlanLoop, TheSteadyStateModeDrivesTheFastPathFarPastItsLimit) {
  Build(2);
  const Run r = Ticks(150);
  EXPECT_GT(r.high[2], 1.0) << "Y3 against its limit 0,5: what the move plan is for";
}

TEST_F(MovePlanLoop, ThePlanKeepsEveryLimitOnTheWayAndAfterTheDisturbance) {
  Build(3);
  const Run start = Ticks(199);
  EXPECT_NEAR(start.mv[0], 2, 0.1) << "U1 as high as Y1 allows";
  EXPECT_NEAR(start.cv[0], 2, 0.05);
  const Run after = Ticks(200);  // D rises by 1 at 200 s: U1 has to give 1 back
  EXPECT_NEAR(after.mv[0], 1, 0.1);
  EXPECT_NEAR(after.cv[0], 2, 0.05);
  // On the way up every CV keeps its band within what the measurement noise and the model's
  // discretisation leave; the steady-state mode takes Y3 past 1.
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(start.low[c], kBand[c][0] - 0.08) << "Y" << c + 1;
    EXPECT_LE(start.high[c], kBand[c][1] + 0.08) << "Y" << c + 1;
  }
  // The disturbance is seen 2 s before it reaches Y1, which rises 1 in 10 s while U1 can give back only
  // 0,1 a second: Y1 goes past its limit by 0,3 or so, Y3 (through U1's fast path) only a little.
  EXPECT_LE(after.high[0], 2.4);
  EXPECT_GE(after.low[2], -0.6);
  EXPECT_LE(after.high[2], 0.58);
  EXPECT_GE(after.low[1], -0.35);
  EXPECT_LE(after.high[1], 0.35);
  EXPECT_NE(optlog.Text().find(" ПЛАН\n"), std::string::npos) << optlog.Text();
  EXPECT_EQ(proc->plan.state, PlanState::Apply);
  EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
}

// One MV and one CV through a gain of 2 at once; the MV maximised, the CV kept under 12.
class MovePlanCycleTest : public ::testing::Test, public testing::StationPlant {
 protected:
  MovePlanCycleTest() {
    proc->ControlMode = 3;
    mv = Var(kMV);
    cv = Var(kCV);
    V(mv).name = "U";
    V(cv).name = "Y";
    V(mv).ControlMin = 0;
    V(mv).ControlMax = 10;
    V(mv).MoveControl = true;
    V(mv).MaxMoveUp = V(mv).MaxMoveDown = 1;
    V(mv).OptimizationDirect = kOptMax;
    V(cv).ControlMin = 0;
    V(cv).ControlMax = 12;
    V(cv).CalibrationStatus = kCalibNone;
    V(cv).io = kKindCalc;
    const int set = Set({mv, cv});
    TTuning& m = Model(set, {mv}, {cv});
    m.AssociatedVSOrder = S(set).order;
    Link(m, 1, 1);
    m.cells.at(1, 1).k = 2;
    m.cells.at(1, 1).inputOrder = V(mv).Order;
    m.cells.at(1, 1).OutputOrder = V(cv).Order;
    steps.optlog = &log;
    InitialiseApplication(station, *app);
  }
  // Lines of the message list that speak of the move plan.
  std::vector<std::string> PlanMessages() const {
    std::vector<std::string> out;
    for (const std::string& line : notifier.message_list)
      if (line.find("план ходов") != std::string::npos) out.push_back(line);
    return out;
  }

  std::ostringstream runs;
  StreamOptLog log{runs};
  int mv = 0, cv = 0;
};

TEST_F(MovePlanCycleTest, EachCycleAppliesTheFirstMoveOfAFreshPlan) {
  Ticks(3);
  EXPECT_NEAR(V(mv).SSvalue, 6, 1e-9) << "the steady-state program's target";
  EXPECT_NEAR(V(mv).ProcValue, 2, 1e-9) << "two plans applied, each one move of 1";
  EXPECT_EQ(proc->plan.state, PlanState::Apply);
  ASSERT_EQ(proc->plan.mvs.size(), 1u);
  EXPECT_NEAR(proc->plan.mvs[0].future.back(), 6, 1e-6);
  ASSERT_EQ(proc->plan.cvs.size(), 1u);
  EXPECT_NEAR(proc->plan.cvs[0].future.back(), 12, 1e-6);
  EXPECT_EQ(proc->plan.cvs[0].upper, 12);
  EXPECT_NE(runs.str().find("MV U: 2 -> 3 (ход 1), к концу плана 6, цель 6; ход на пределе вверх 1"),
            std::string::npos)
      << runs.str();
  Ticks(5);
  EXPECT_NEAR(V(mv).ProcValue, 6, 1e-9);
  EXPECT_NEAR(V(cv).CorrValue, 12, 1e-9);
  EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
}

TEST_F(MovePlanCycleTest, APlanIsAppliedOnceAndAProcessorNoLongerPlanningHolds) {
  Ticks(2);
  ASSERT_NEAR(V(mv).ProcValue, 1, 1e-9);
  proc->ReqMode = kModeStandby;
  Ticks(4);
  EXPECT_EQ(proc->ActMode, kModeStandby);
  EXPECT_NEAR(V(mv).ProcValue, 2, 1e-9) << "the plan made before the switch, and nothing after";
  EXPECT_FALSE(proc->plan.pending);
}

TEST_F(MovePlanCycleTest, FaultsHoldTheMVsThenFallBackToTheSteadyStateSaidOnce) {
  Ticks(2);
  const double held = V(mv).ProcValue;
  proc->PlanHorizon = 400;
  Ticks(3);  // the plan made in the second tick still applies in the third
  EXPECT_NEAR(V(mv).ProcValue, held + 1, 1e-9) << "held after the move the last plan made";
  EXPECT_EQ(proc->plan.state, PlanState::Fallback);
  Ticks(3);
  EXPECT_GT(V(mv).ProcValue, held + 1)
      << "in the fall-back the MV goes to its steady state as in ControlMode 2";
  const std::vector<std::string> messages = PlanMessages();
  ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(notifier.message_list);
  EXPECT_NE(messages[0].find("план ходов не применён: горизонт 400 больше 300 циклов; MV стоят на месте"),
            std::string::npos)
      << messages[0];
  EXPECT_NE(
      messages[2].find("план ходов не применён 3 циклов подряд: горизонт 400 больше 300 циклов; MV идут к "
                       "установившемуся режиму, как в ControlMode 2"),
      std::string::npos)
      << messages[2];
  EXPECT_NE(runs.str().find("План ходов не применён: горизонт 400 больше 300 циклов"), std::string::npos);

  proc->PlanHorizon = 0;
  Ticks(1);
  EXPECT_EQ(proc->plan.state, PlanState::Apply);
  EXPECT_EQ(proc->plan.failures, 0);
  EXPECT_EQ(PlanMessages().size(), 3u);
}

}  // namespace
}  // namespace velmora
