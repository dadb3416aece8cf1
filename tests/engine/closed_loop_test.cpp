// The controller in closed loop through the engine, without a plant: the CVs are the model's predictions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "control/opt_log.h"
#include "control/variable_calculation.h"
#include "engine/auto_activation.h"
#include "plant_fixture.h"

namespace velmora {
namespace {

// How close a CV comes to its plan to count as there: it approaches a plan on its limit from either side.
constexpr double kSettled = 1e-6;

// A 2 x 2 controller as an engineer sets it up, loaded and brought into service by requests: feed
// FIC (maximised: throughput earns) and steam FIS move quality QI and temperature TI through lags
// and dead times. The CVs have no measurement, so they are not calibrated.
class ClosedLoopTest : public ::testing::Test, public testing::StationPlant {
 protected:
  ClosedLoopTest() {
    app->timeStep = 1;
    proc->ControlMode = 1;
    feed = Mv("FIC", 10, 0, 20, 0.5, 0.4);
    steam = Mv("FIS", 20, 5, 40, 0.3, 0.6);
    quality = Cv("QI", 5, 0, 10);
    temp = Cv("TI", 40, 30, 50);
    V(feed).OptimizationDirect = kOptMax;

    const int set = Set({feed, steam, quality, temp});
    TTuning& m = Model(set, {feed, steam}, {quality, temp});
    m.AssociatedVSOrder = S(set).order;
    m.CorrectorOn = true;
    Cell(m, 1, 1, 1.0, "3 1", 1);
    Cell(m, 1, 2, 0.5, "2 1");
    Cell(m, 2, 1, -0.4, "4 1", 2);
    Cell(m, 2, 2, 1.5, "2 1");
    steps.optlog = &optlog;

    // As opening the project leaves it: initialised, reset to the initial values (the CVs' biases
    // make the model reproduce 5 and 40), everything Inactive, initialisation and first calculation due.
    InitialiseApplication(station, *app);
    ResetProcessorToInitial(station, *proc);
    app->ActMode = app->ReqMode = proc->ActMode = proc->ReqMode = kModeInactive;
    for (TVarSet& s : proc->varsets) s.ActMode = s.ReqMode = kModeInactive;
    for (TVar& v : proc->vars) v.ActMode = v.ReqMode = kModeInactive;
    app->NeedsInit = true;
    ctx.FirstCalc = true;
  }

  int Mv(const std::string& name, double value, double lo, double hi, double up, double down) {
    const int n = Var(kMV);
    TVar& v = V(n);
    v.name = name;
    v.InitValue = value;
    v.ControlMin = lo;
    v.ControlMax = hi;
    v.LimitMin = 0;
    v.LimitMax = 100;
    v.MoveControl = true;
    v.MaxMoveUp = up;
    v.MaxMoveDown = down;
    return n;
  }
  int Cv(const std::string& name, double value, double lo, double hi) {
    const int n = Var(kCV);
    TVar& v = V(n);
    v.name = name;
    v.InitValue = v.ProcValue = value;
    v.ControlMin = lo;
    v.ControlMax = hi;
    v.LimitMin = -100;
    v.LimitMax = 100;
    v.CalibrationStatus = kCalibNone;
    return n;
  }
  void Cell(TTuning& m, int r, int c, double k, const char* denum, double delay = 0) {
    Link(m, r, c, 1, kCellTransfer);
    TTransferFunction& cell = m.cells.at(r, c);
    cell.inputOrder = V(m.HVID[r - 1]).Order;
    cell.OutputOrder = V(m.VVID[c - 1]).Order;
    cell.k = k;
    cell.num = "1";
    cell.denum = denum;
    cell.timeDelay = delay;
  }

  // One tick, with the requests of a person bringing everything into service; checks that no MV
  // steps further than its move limits or leaves its control range. An MV's ProcValue is where the
  // cycle moved it (what the write stage sends); its CalcValue may hold a plan the optimiser just wrote.
  void Tick() {
    const double before[] = {V(feed).ProcValue, V(steam).ProcValue};
    activation.BeforeTick(ctx);
    velmora::Tick(station);
    int i = 0;
    for (int mv : {feed, steam}) {
      const TVar& v = V(mv);
      const double step = v.ProcValue - before[i++];
      EXPECT_LE(step, v.MaxMoveUp + 1e-12) << v.name << " at tick " << ticks;
      EXPECT_GE(step, -v.MaxMoveDown - 1e-12) << v.name << " at tick " << ticks;
      EXPECT_GE(v.ProcValue, v.ControlMin) << v.name << " at tick " << ticks;
      EXPECT_LE(v.ProcValue, v.ControlMax) << v.name << " at tick " << ticks;
    }
    ++ticks;
  }

  // Ticks until both plans are inside their control ranges, both CVs there and the MVs at their
  // plans, no re-optimisation asked; returns the ticks taken, or `limit` when that never happens.
  int Settle(int limit) {
    for (int n = 0; n < limit; ++n) {
      Tick();
      bool done = ctx.ReOptimiseRequest == 0;
      for (int cv : {quality, temp}) {
        const TVar& v = V(cv);
        done = done && v.SSvalue >= v.ControlMin && v.SSvalue <= v.ControlMax &&
               std::fabs(v.CorrValue - v.SSvalue) <= kSettled;
      }
      for (int mv : {feed, steam}) done = done && V(mv).ProcValue == V(mv).SSvalue;
      if (done) return n + 1;
    }
    return limit;
  }

  std::string Trace() const { return ::testing::PrintToString(Logged()) + "\n" + optlog.Text(); }

  AutoActivation activation;
  StringOptLog optlog;
  int feed = 0, steam = 0, quality = 0, temp = 0;
  int ticks = 0;
};

TEST_F(ClosedLoopTest, BroughtIntoServiceItPlansAndWalksToItsFirstSteadyState) {
  for (int i = 0; i < 8; ++i) Tick();
  for (int v : {feed, steam, quality, temp}) EXPECT_EQ(V(v).ActMode, kModeActive) << V(v).name;
  // Feed maximised: both CVs are planned at their high limits, and no MV's range binds.
  EXPECT_NEAR(V(quality).SSvalue, 10, kSettled);
  EXPECT_NEAR(V(temp).SSvalue, 50, kSettled);
  EXPECT_NE(optlog.Text().find("Itog:"), std::string::npos);

  const int taken = Settle(200);
  ASSERT_LT(taken, 200) << Trace();
  EXPECT_GT(taken, 8);  // the move limits spread the feed's 6.8 over 14 cycles
  EXPECT_NEAR(V(quality).CorrValue, 10, kSettled);
  EXPECT_NEAR(V(temp).CorrValue, 50, kSettled);
  EXPECT_TRUE(Logged().empty()) << Trace();
  EXPECT_TRUE(notifier.messages.empty()) << ::testing::PrintToString(notifier.messages);
}

// The operator lowers a CV's high limit below its plan, at rest or while the MVs still move.
struct LimitMove {
  const char* what;
  int settle;        // ticks after the load before the operator acts
  bool temperature;  // TI, else QI
  double high;
  double other;  // where the other CV's plan stays (its own high limit)
};

void PrintTo(const LimitMove& c, std::ostream* os) { *os << c.what; }

class ClosedLoopLimitTest : public ClosedLoopTest, public ::testing::WithParamInterface<LimitMove> {};

TEST_P(ClosedLoopLimitTest, ReplansAndTheMVsWalkWithinTheirMoveLimitsUntilBothCVsAreInside) {
  const LimitMove& c = GetParam();
  for (int i = 0; i < c.settle; ++i) Tick();
  const int moved = c.temperature ? temp : quality;
  const int other = c.temperature ? quality : temp;
  const double plan[] = {V(feed).SSvalue, V(steam).SSvalue};

  V(moved).ControlMax = c.high;
  Tick();
  EXPECT_EQ(ctx.ReOptimiseRequest, V(moved).Order) << "the plan left the range: re-optimisation is asked";

  const int taken = Settle(300);
  ASSERT_LT(taken, 300) << Trace();
  EXPECT_NE(V(feed).SSvalue, plan[0]);  // re-planned
  EXPECT_NE(V(steam).SSvalue, plan[1]);
  EXPECT_GT(taken, 3);  // the MVs take several cycles to get there
  EXPECT_NEAR(V(moved).SSvalue, c.high, kSettled);
  EXPECT_NEAR(V(other).SSvalue, c.other, kSettled);
  for (int cv : {quality, temp}) {
    EXPECT_GE(V(cv).CorrValue, V(cv).ControlMin - kSettled) << V(cv).name;
    EXPECT_LE(V(cv).CorrValue, V(cv).ControlMax + kSettled) << V(cv).name;
  }
  EXPECT_NE(optlog.Text().find("Itog:"), std::string::npos);
  EXPECT_TRUE(Logged().empty()) << Trace();
  EXPECT_TRUE(notifier.messages.empty()) << ::testing::PrintToString(notifier.messages);
}

INSTANTIATE_TEST_SUITE_P(Operator, ClosedLoopLimitTest,
                         ::testing::Values(LimitMove{"TemperatureAtRest", 100, true, 45, 10},
                                           LimitMove{"QualityAtRest", 100, false, 8, 50},
                                           LimitMove{"TemperatureWhileMoving", 12, true, 46, 10}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace velmora
