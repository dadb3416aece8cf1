// ControlMode 2 in closed loop on the plant simulator: a 3 x 3 column whose gains are 10 % off the model,
// with two measured disturbances; and the engine running the program at every cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/opt_log.h"
#include "control/variable_calculation.h"
#include "model/number_text.h"
#include "plant_fixture.h"

namespace velmora {
namespace {

// Reflux FC1, steam FC2 and feed FC3 (the feed earns: maximised) act on top impurity AI1, bottom
// impurity AI2 and differential pressure PD3; feed composition QD1 and temperature TD2 are measured
// disturbances that step at 250 s and 500 s. Gains are the model's times 0,9 or 1,1, time constants
// 10 % longer.
constexpr const char* kColumnPlant = R"(
*=plant
step=1
seed=11
*=tag
name=FC1.SP
value=40
*=tag
name=FC2.SP
value=15
*=tag
name=FC3.SP
value=80
*=tag
name=QD1.PV
value=50
*=tag
name=TD2.PV
value=90
*=tag
name=AI1.PV
value=2
noise=0,001
*=tag
name=AI2.PV
value=1
noise=0,001
*=tag
name=PD3.PV
value=30
noise=0,02
*=response
from=FC1.SP
to=AI1.PV
gain=-0,054
tau=22
dead=2
*=response
from=FC2.SP
to=AI1.PV
gain=0,165
tau=22
dead=2
*=response
from=FC3.SP
to=AI1.PV
gain=0,033
tau=22
dead=2
*=response
from=QD1.PV
to=AI1.PV
gain=0,044
tau=22
dead=2
*=response
from=TD2.PV
to=AI1.PV
gain=0,011
tau=22
dead=2
*=response
from=FC1.SP
to=AI2.PV
gain=0,055
tau=28
dead=3
*=response
from=FC2.SP
to=AI2.PV
gain=-0,18
tau=28
dead=3
*=response
from=FC3.SP
to=AI2.PV
gain=0,022
tau=28
dead=3
*=response
from=QD1.PV
to=AI2.PV
gain=-0,018
tau=28
dead=3
*=response
from=TD2.PV
to=AI2.PV
gain=-0,009
tau=28
dead=3
*=response
from=FC1.SP
to=PD3.PV
gain=0,11
tau=11
dead=1
*=response
from=FC2.SP
to=PD3.PV
gain=0,36
tau=11
dead=1
*=response
from=FC3.SP
to=PD3.PV
gain=0,11
tau=11
dead=1
*=event
at=250
action=add
tag=QD1.PV
value=4
*=event
at=500
action=add
tag=TD2.PV
value=-6
)";

// The model's gains, by CV (AI1, AI2, PD3) and input (FC1, FC2, FC3, QD1, TD2), and the plant's factors.
constexpr double kModel[3][5] = {
    {-0.06, 0.15, 0.03, 0.04, 0.01}, {0.05, -0.2, 0.02, -0.02, -0.01}, {0.1, 0.4, 0.1, 0, 0}};
constexpr double kPlantFactor[3][5] = {
    {0.9, 1.1, 1.1, 1.1, 1.1}, {1.1, 0.9, 1.1, 0.9, 0.9}, {1.1, 0.9, 1.1, 1, 1}};
constexpr double kTau[3] = {20, 25, 10};
constexpr double kDead[3] = {2, 3, 1};
constexpr double kMV0[3] = {40, 15, 80}, kDV0[2] = {50, 90}, kCV0[3] = {2, 1, 30};
constexpr double kMVRange[3][2] = {{30, 60}, {10, 25}, {60, 100}};
constexpr double kBand[3][2] = {{1.5, 2.2}, {0.7, 1.2}, {25, 34}};

// The highest feed the plant's own steady state allows inside every band and MV range, with the
// disturbances at dv: the best vertex of the three-MV program, found by trying every three limits.
double BestFeedOfThePlant(const std::array<double, 2>& dv) {
  struct Limit {
    std::array<double, 3> a;
    double b;
  };
  std::vector<Limit> limits;
  for (int c = 0; c < 3; ++c) {
    std::array<double, 3> a{};
    double at_start = kCV0[c];
    for (int j = 0; j < 3; ++j) {
      a[j] = kModel[c][j] * kPlantFactor[c][j];
      at_start -= a[j] * kMV0[j];
    }
    for (int k = 0; k < 2; ++k) at_start += kModel[c][3 + k] * kPlantFactor[c][3 + k] * (dv[k] - kDV0[k]);
    limits.push_back({a, kBand[c][1] - at_start});
    limits.push_back({{-a[0], -a[1], -a[2]}, at_start - kBand[c][0]});
  }
  for (int j = 0; j < 3; ++j) {
    std::array<double, 3> e{};
    e[j] = 1;
    limits.push_back({e, kMVRange[j][1]});
    e[j] = -1;
    limits.push_back({e, -kMVRange[j][0]});
  }
  const auto det = [](const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  std::optional<double> best;
  const std::size_t n = limits.size();
  for (std::size_t p = 0; p < n; ++p)
    for (std::size_t q = p + 1; q < n; ++q)
      for (std::size_t r = q + 1; r < n; ++r) {
        const std::array<std::array<double, 3>, 3> m{limits[p].a, limits[q].a, limits[r].a};
        const double d = det(m);
        if (std::fabs(d) < 1e-12) continue;
        std::array<double, 3> x{};
        for (int j = 0; j < 3; ++j) {  // Cramer's rule
          auto mj = m;
          const double b[3] = {limits[p].b, limits[q].b, limits[r].b};
          for (int i = 0; i < 3; ++i) mj[i][j] = b[i];
          x[j] = det(mj) / d;
        }
        bool inside = true;
        for (const Limit& l : limits)
          inside = inside && l.a[0] * x[0] + l.a[1] * x[1] + l.a[2] * x[2] <= l.b + 1e-9;
        if (inside && (!best || x[2] > *best)) best = x[2];
      }
  return best.value_or(0);
}

class SteadyStateLoopTest : public ::testing::Test, public testing::StationPlant {
 protected:
  SteadyStateLoopTest() {
    std::ofstream(dir_ / "column.plant") << kColumnPlant;
    app->FilePath = (dir_ / "column.flt").string();
    app->timeStep = 1;
    proc->ControlMode = 2;
    AddServer(*proc, 1).name = "sim:column";
    const char* mv_names[] = {"FC1", "FC2", "FC3"};
    const double moves[] = {0.5, 0.2, 1};
    for (int j = 0; j < 3; ++j) {
      mvs[j] = Variable(kMV, mv_names[j], kMV0[j], kMVRange[j][0], kMVRange[j][1]);
      TVar& v = V(mvs[j]);
      v.MoveControl = true;
      v.MaxMoveUp = v.MaxMoveDown = moves[j];
      TagLink(mvs[j], std::string(mv_names[j]) + ".SP", kLinkWriteTag, "Value");
    }
    V(mvs[2]).OptimizationDirect = kOptMax;
    const char* dv_names[] = {"QD1", "TD2"};
    for (int k = 0; k < 2; ++k) {
      dvs[k] = Variable(kDV, dv_names[k], kDV0[k], 0, 200);
      V(dvs[k]).limited = false;
      // As engineers link a measured disturbance: its value and the corrected value the model reads.
      TagLink(dvs[k], std::string(dv_names[k]) + ".PV", kLinkReadTag, "Value");
      TagLink(dvs[k], std::string(dv_names[k]) + ".PV", kLinkReadTag, "CorrValue");
    }
    const char* cv_names[] = {"AI1", "AI2", "PD3"};
    const char* cv_tags[] = {"AI1.PV", "AI2.PV", "PD3.PV"};
    const double calibration[] = {0.002, 0.002, 0.05};
    for (int c = 0; c < 3; ++c) {
      cvs[c] = Variable(kCV, cv_names[c], kCV0[c], kBand[c][0], kBand[c][1]);
      TVar& v = V(cvs[c]);
      v.Penalty = 100;
      v.CalibrationStatus = kCalibAverage;
      v.calibrationHiLimit = v.calibrationLoLimit = calibration[c];
      TagLink(cvs[c], cv_tags[c], kLinkReadTag, "Value");
    }
    const int set = Set({mvs[0], mvs[1], mvs[2], dvs[0], dvs[1], cvs[0], cvs[1], cvs[2]});
    TTuning& m = Model(set, {mvs[0], mvs[1], mvs[2], dvs[0], dvs[1]}, {cvs[0], cvs[1], cvs[2]});
    m.AssociatedVSOrder = S(set).order;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 5; ++r) {
        if (kModel[c][r] == 0) continue;
        Link(m, r + 1, c + 1, r < 3 ? 1 : 2, kCellTransfer);
        TTransferFunction& cell = m.cells.at(r + 1, c + 1);
        cell.inputOrder = V(m.HVID[r]).Order;
        cell.OutputOrder = V(m.VVID[c]).Order;
        cell.k = kModel[c][r];
        cell.num = "1";
        cell.denum = RealToText(kTau[c]) + " 1";
        cell.timeDelay = kDead[c];
      }
    steps.optlog = &optlog;
    // As opening the project leaves it, but in service: initialised, reset to the initial values
    // (the CVs' biases make the model reproduce them), the first calculation due.
    InitialiseApplication(station, *app);
    ResetProcessorToInitial(station, *proc);
    ctx.FirstCalc = true;
  }

  int Variable(uint8_t role, const char* name, double value, double lo, double hi) {
    const int n = Var(role);
    TVar& v = V(n);
    v.name = name;
    v.InitValue = v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = value;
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

  // One second of plant time and one tick (one processor cycle).
  void Tick() {
    clock_.Advance(std::chrono::seconds(1));
    station.Tick();
  }

  // Averages over the next n ticks of the CVs' measurements and the MVs' values.
  struct Averages {
    std::array<double, 3> cv{}, mv{};
  };
  Averages Run(int n) {
    Averages a;
    for (int i = 0; i < n; ++i) {
      Tick();
      for (int c = 0; c < 3; ++c) a.cv[c] += V(cvs[c]).ProcValue / n;
      for (int j = 0; j < 3; ++j) a.mv[j] += V(mvs[j]).ProcValue / n;
    }
    return a;
  }

  StringOptLog optlog;
  std::array<int, 3> mvs{}, cvs{};
  std::array<int, 2> dvs{};
};

// Each stretch ends with the disturbances where they then stand; averaged over its last 100 s.
struct Stretch {
  int until;
  std::array<double, 2> dv;
};

TEST_F(SteadyStateLoopTest, CVsEndInsideTheirBandsWithTheFeedAtTheBestThePlantAllows) {
  int now = 0;
  for (const Stretch& s : {Stretch{245, {50, 90}}, Stretch{495, {54, 90}}, Stretch{750, {54, 84}}}) {
    Run(s.until - 100 - now);
    const Averages a = Run(100);
    now = s.until;
    const double best = BestFeedOfThePlant(s.dv);
    EXPECT_NEAR(a.mv[2], best, 0.2) << "feed at " << now << " s; the model alone would allow about 93";
    for (int c = 0; c < 3; ++c) {
      const TVar& v = V(cvs[c]);
      const double slack = 0.01 * (kBand[c][1] - kBand[c][0]);
      EXPECT_GE(a.cv[c], v.ControlMin - slack) << v.name << " at " << now << " s";
      EXPECT_LE(a.cv[c], v.ControlMax + slack) << v.name << " at " << now << " s";
    }
    EXPECT_EQ(V(mvs[2]).ActMode, kModeActive);
  }
  EXPECT_NE(optlog.Text().find("Статус: оптимум"), std::string::npos) << optlog.Text();
  EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
}

// One MV and one CV through a gain of 2; every run of the program is appended to `runs`.
class SteadyStateCycleTest : public ::testing::Test, public testing::StationPlant {
 protected:
  SteadyStateCycleTest() {
    proc->ControlMode = 2;
    mv = Var(kMV);
    cv = Var(kCV);
    V(mv).name = "U";
    V(cv).name = "Y";
    V(mv).ControlMin = 0;
    V(mv).ControlMax = 10;
    V(mv).OptimizationDirect = kOptMax;
    V(cv).ControlMin = 0;
    V(cv).ControlMax = 12;
    V(cv).CalibrationStatus = kCalibNone;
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
  int Runs() const {
    const std::string text = runs.str();
    int n = 0;
    for (std::size_t at = text.find(" ЛП\n"); at != std::string::npos; at = text.find(" ЛП\n", at + 1)) ++n;
    return n;
  }

  std::ostringstream runs;
  StreamOptLog log{runs};
  int mv = 0, cv = 0;
};

TEST_F(SteadyStateCycleTest, PlansAtEveryCycleOfAnActiveProcessorOnly) {
  Ticks(3);
  EXPECT_EQ(Runs(), 3);
  EXPECT_NEAR(V(mv).SSvalue, 6, 1e-9);  // Y = 2 U reaches 12
  EXPECT_NEAR(V(cv).SSvalue, 12, 1e-9);

  proc->ProcPeriodSteps = 2;  // due every other tick from now on
  Ticks(4);
  EXPECT_EQ(Runs(), 5);

  proc->ReqMode = kModeStandby;
  Ticks(4);
  EXPECT_EQ(Runs(), 5);
  EXPECT_TRUE(Logged().empty()) << ::testing::PrintToString(Logged());
}

TEST_F(SteadyStateCycleTest, AFaultKeepsThePlanLogsItAndTheTickGoesOn) {
  Ticks(2);
  ASSERT_NEAR(V(mv).SSvalue, 6, 1e-9);
  V(mv).ControlMin = 8;
  V(mv).ControlMax = 3;
  Ticks(3);
  EXPECT_NEAR(V(mv).SSvalue, 6, 1e-9) << "the previous plan stays";
  EXPECT_EQ(Runs(), 5);
  const std::vector<std::string> logged = Logged();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Ошибка просчета процессора:A/P!"), 3)
      << ::testing::PrintToString(logged);
  EXPECT_NE(runs.str().find("План не записан: у MV U нижняя граница 8 выше верхней 3"), std::string::npos);
  EXPECT_EQ(app->CurTime, 5 * app->timeStep) << "every tick ran its application cycle to the end";

  V(mv).ControlMin = 0;
  V(mv).ControlMax = 5;
  Ticks(1);
  EXPECT_NEAR(V(mv).SSvalue, 5, 1e-9) << "a mended range plans again";
}

TEST_F(SteadyStateCycleTest, TheWatchedProcessorKeepsItsLastRunForTheConsole) {
  Ticks(1);
  EXPECT_TRUE(steps.WatchedOptLog().empty()) << "nothing is kept while no processor is watched";
  steps.WatchOptLog(proc->id.value());
  Ticks(2);
  const std::string& panel = steps.WatchedOptLog();
  EXPECT_EQ(panel.find(" ЛП\n"), panel.rfind(" ЛП\n")) << "only the last run: " << panel;
  EXPECT_NE(panel.find("Статус: оптимум"), std::string::npos) << panel;
  EXPECT_EQ(Runs(), 3) << "the file log still gets every run";

  steps.WatchOptLog(proc->id.value() + 1);
  EXPECT_TRUE(steps.WatchedOptLog().empty()) << "another processor starts with an empty panel";
  Ticks(1);
  EXPECT_TRUE(steps.WatchedOptLog().empty());
}

}  // namespace
}  // namespace velmora
