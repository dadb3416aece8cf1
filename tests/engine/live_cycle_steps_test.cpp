// Tests of the process I/O in the processor cycle: a project running against a "sim:" plant.
#include "engine/live_cycle_steps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "engine/processor_cycle.h"
#include "engine/station_fixture.h"
#include "io/opc_objects.h"
#include "io/silent_peer.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

constexpr const char* kPlant = R"(
*=plant
step=1
*=tag
name=FIC101.SP
value=50
*=tag
name=TI201.PV
value=180
*=response
from=FIC101.SP
to=TI201.PV
gain=0,8
*=tag
name=WD.IsAlive
type=integer
*=tag
name=WD.ItIsAlive
type=integer
echo=WD.IsAlive
*=tag
name=WD.Silent
type=integer
*=tag
name=FIC101.WD
type=integer
value=11
*=tag
name=FIC101.REQ
type=integer
value=9
*=tag
name=X.REAL
value=12,5
*=event
at=100
action=unreachable
for=20
)";

// Stands in for the status stage's use of the watchdog values: the MV watchdog step consumes every
// link's Value, the processor watchdog step compares and advances the alive counter.
class StepsWithWatchdogChecks : public LiveCycleSteps {
 public:
  using LiveCycleSteps::LiveCycleSteps;
  std::vector<int> lags;

  void DetermineStatus(TContext&, TProcessor& proc) override {
    if (proc.ActMode == kModeActive)
      for (auto& wd : proc.wdlinks) {
        wd.PrevValue = wd.Value;
        wd.Value = 0;
      }
    if (proc.ActMode == kModeInactive) return;
    if (proc.isAlive != proc.heIsAlive && proc.isAlive > 0)
      proc.status = std::abs(proc.isAlive - proc.heIsAlive) > proc.AliveTime ? 4 : 3;
    lags.push_back(proc.isAlive - proc.heIsAlive);
    proc.isAlive = proc.isAlive >= 99 ? 1 : proc.isAlive + 1;
  }
};

class PlantCycleTest : public ::testing::Test, protected testing::StationPorts {
 protected:
  PlantCycleTest()
      : StationPorts("plant", TimePoint{} + std::chrono::hours(24 * 365 * 30)),
        steps_(PlantPorts{ctx_, clock_, notifier_}),
        st_(StationWith(steps_)) {
    std::ofstream(dir_ / "unit.plant") << kPlant;
    CreateApplication(ctx_);
    TApp& app = ctx_.apps[1];
    app.name = "A";
    app.FilePath = (dir_ / "project.flt").string();
    app.ActMode = app.ReqMode = kModeActive;
    proc_ = &AddProcessor(app, 1);
    proc_->name = "P";
    proc_->ActMode = proc_->ReqMode = kModeActive;
    TServerEntry& s = AddServer(*proc_, 1);
    s.name = "sim:unit";
    s.alias = "Unit";
    mv_ = AddVariable(*proc_);
    cv_ = AddVariable(*proc_);
    proc_->var(mv_).role = kMV;
    proc_->var(cv_).role = kCV;
    for (int v : {mv_, cv_}) proc_->var(v).ActMode = proc_->var(v).ReqMode = kModeActive;
    Link(mv_, "FIC101.SP", kLinkWriteTag);
    Link(cv_, "TI201.PV", kLinkReadTag);
    TWDLink& wd = AddWDLink(*proc_, 1);
    wd.VarID = mv_;
    wd.ServerID = 1;
    wd.Tag = "FIC101.WD";
    wd.TagReqMode = "FIC101.REQ";
    proc_->WDServerID = 1;
    proc_->IsAliveTag = "WD.IsAlive";
    proc_->ItIsAliveTag = "WD.ItIsAlive";
    Select(ctx_, kSelProcessor, 1, 1, 1);
  }

  void Link(int var, const std::string& tag, uint8_t dir) {
    TVarLink& l = AddLink(*proc_, proc_->LinkN() + 1);
    l.VarID = var;
    l.ServerID = 1;
    l.Tag = tag;
    l.LinkDir = dir;
  }

  // One tick's worth of time, then the processor's cycle.
  void Cycle() {
    RunProcessorCycle(st_, 1, 1);
    clock_.Advance(std::chrono::seconds(1));
  }

  double Plant(const char* tag) {
    const auto plant = steps_.plants().Open(dir_ / "unit.plant", clock_.now());
    plant->AdvanceTo(clock_.now());
    return plant->Value(plant->FindTag(tag));
  }

  bool Listed(const std::string& line) const {
    return std::find(notifier_.message_list.begin(), notifier_.message_list.end(), line) !=
           notifier_.message_list.end();
  }

  StepsWithWatchdogChecks steps_;
  Station& st_;
  TProcessor* proc_ = nullptr;
  int mv_ = 0, cv_ = 0;
};

// MVs go to the plant, CVs come back responding to them.
TEST_F(PlantCycleTest, ValuesMoveBothWays) {
  proc_->var(mv_).ProcValue = 55;
  Cycle();
  EXPECT_TRUE(Listed("OPC refresh"));
  EXPECT_TRUE(Listed("Group.connect attempt FIC101.SP 0"));
  EXPECT_FALSE(proc_->OpcRefreshRequest);
  EXPECT_EQ(Plant("FIC101.SP"), 55);
  EXPECT_EQ(proc_->var(cv_).ProcValue, 180);
  Cycle();
  EXPECT_DOUBLE_EQ(proc_->var(cv_).ProcValue, 184);
  EXPECT_EQ(proc_->links[1].ReadText, "184");
  EXPECT_EQ(steps_.LinkValues(), (std::vector<std::string>{"55", "184"}));
  EXPECT_EQ(proc_->wdlinks[0].PrevValue, 11);
  EXPECT_EQ(Plant("FIC101.REQ"), 0);
}

// The server goes away at 100 s for 20 s: reads fail until the refresh request reconnects.
TEST_F(PlantCycleTest, ServerThatDisappearsIsReconnectedByTheRefreshRequest) {
  proc_->var(mv_).ProcValue = 50;
  for (int t = 0; t < 100; ++t) Cycle();
  EXPECT_EQ(proc_->links[1].ReadText, "180");
  EXPECT_EQ(proc_->wdlinks[0].PrevValue, 11);
  EXPECT_EQ(proc_->status, 1);

  for (int t = 100; t < 125; ++t) Cycle();  // down, then up again but the old connection is dead
  EXPECT_EQ(proc_->links[1].ReadText, "-");
  EXPECT_EQ(proc_->links[0].WrittenText, "-");
  EXPECT_EQ(steps_.LinkValues(), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(proc_->wdlinks[0].PrevValue, 0);
  EXPECT_EQ(proc_->heIsAlive, 0);
  EXPECT_EQ(proc_->status, 4);

  proc_->OpcRefreshRequest = true;  // "Обновить OPC"
  proc_->var(mv_).ProcValue = 60;
  Cycle();
  Cycle();
  EXPECT_DOUBLE_EQ(proc_->var(cv_).ProcValue, 188);
  EXPECT_EQ(proc_->links[1].ReadText, "188");
  EXPECT_EQ(proc_->wdlinks[0].PrevValue, 11);
  EXPECT_EQ(proc_->status, 1);
}

// An OPC UA server that hangs holds no cycle: its connect runs beside the cycles, which read nothing
// from it meanwhile, and its lines come in the cycle after it ends, before the refresh's closing line.
TEST_F(PlantCycleTest, OpcUaServerConnectsBesideTheCycles) {
  testing::SilentPeer peer;
  ASSERT_TRUE(peer.ok());
  proc_->servers[0].name = peer.Url();
  Cycle();
  peer.Accept();
  Cycle();
  EXPECT_TRUE(OpcServer(*proc_, 1)->Pending.InFlight());
  EXPECT_EQ(proc_->links[1].ReadText, "-");
  EXPECT_EQ(proc_->heIsAlive, 0);
  EXPECT_TRUE(Listed("OPC refresh"));
  EXPECT_FALSE(Listed("OPC refresh-Connected"));

  peer.Close();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OpcServer(*proc_, 1)->Pending.InFlight() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Cycle();
  }
  const auto& lines = notifier_.message_list;
  const auto error = std::find(lines.begin(), lines.end(), "Error in connect to OPC server " + peer.Url());
  ASSERT_NE(error, lines.end());
  EXPECT_EQ(std::find(error, lines.end(), "OPC refresh-Connected"), error + 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "OPC refresh"), 1);
}

// A value the attribute cannot take ends the read stage with its message; the cycle goes on.
TEST_F(PlantCycleTest, ConversionErrorEndsTheReadStageOnly) {
  proc_->var(mv_).ProcValue = 52;
  TVarLink& bad = AddLink(*proc_, 1);  // read before the others
  bad.VarID = cv_;
  bad.ServerID = 1;
  bad.Tag = "X.REAL";
  bad.Attr = "priority";
  Cycle();
  bool logged = false;
  for (const auto& row : log_.Rows()) logged |= row.message == "Ошибка чтения по OPC процессора:A/P!";
  EXPECT_TRUE(logged);
  EXPECT_EQ(proc_->links[2].ReadText, "-");  // the read after the failing one did not run
  EXPECT_EQ(Plant("FIC101.SP"), 52);         // the write stage did
}

TEST_F(PlantCycleTest, ProcessorWatchdogWithoutEchoFailsFromTheSecondCycle) {
  proc_->ItIsAliveTag = "WD.Silent";
  proc_->AliveTime = 0;
  Cycle();
  EXPECT_EQ(proc_->status, 1);
  for (int k = 0; k < 5; ++k) {
    Cycle();
    EXPECT_EQ(proc_->status, 4);
  }
}

// The counter is advanced between the read and the write, so an echo within one cycle keeps the
// two counters equal at every check from the second on, through the wrap from 99 to 1.
TEST_F(PlantCycleTest, EchoWithinOneCycleKeepsTheLagZeroAcrossTheWrap) {
  proc_->AliveTime = 0;
  proc_->isAlive = 95;
  for (int k = 0; k < 10; ++k) Cycle();
  ASSERT_EQ(steps_.lags.size(), 10u);
  for (std::size_t k = 1; k < steps_.lags.size(); ++k) EXPECT_EQ(steps_.lags[k], 0) << "cycle " << k + 1;
  EXPECT_EQ(proc_->isAlive, 6);
  EXPECT_EQ(proc_->status, 1);
}

TEST_F(PlantCycleTest, StandbyWritesOnlyTheAliveCounterAndInactiveNothing) {
  proc_->ActMode = proc_->ReqMode = kModeStandby;
  proc_->var(mv_).ProcValue = 70;
  proc_->isAlive = 5;
  Cycle();
  EXPECT_EQ(Plant("WD.IsAlive"), 6);
  EXPECT_EQ(Plant("FIC101.SP"), 50);
  EXPECT_EQ(Plant("FIC101.REQ"), 9);

  proc_->ActMode = proc_->ReqMode = kModeInactive;
  proc_->isAlive = 20;
  Cycle();
  EXPECT_EQ(Plant("WD.IsAlive"), 6);
  EXPECT_EQ(Plant("FIC101.SP"), 50);
}

TEST_F(PlantCycleTest, LinkValuesFollowTheConsolesProcessor) {
  TProcessor& other = AddProcessor(ctx_.apps[1], 2);
  TVarLink& l = AddLink(other, 1);
  l.ReadText = "x";
  Select(ctx_, kSelProcessor, 1, 2, 2);
  Cycle();
  EXPECT_EQ(steps_.LinkValues(), std::vector<std::string>{"x"});
  ClearSelection(ctx_);
  Cycle();
  EXPECT_TRUE(steps_.LinkValues().empty());
}

}  // namespace
}  // namespace velmora
