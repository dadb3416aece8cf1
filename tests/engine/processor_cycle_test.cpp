// Tests of the tick, the application cycle and the guarded processor cycle.
#include "engine/processor_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/station_fixture.h"
#include "engine/tick.h"
#include "model/coded_values.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// Records every step and throws from the steps named in `fail`.
class ScriptedSteps : public CycleSteps {
 public:
  // Names of the steps that throw; Do records a call before it checks this set, so a failing step
  // still shows in calls and in Count.
  std::set<std::string> fail;
  // Every step called, in order and including the ones that threw; Count and the ordering checks
  // read it.
  std::vector<std::string> calls;
  // The re-entrant tick test sets this to call Tick, so a nested tick arrives while the outer one
  // is inside DetermineStatus.
  std::function<void()> on_status;  // extra action inside the status step
  // When nonzero, each CalculateVariable copies it into ctx.ReOptimiseRequest; zero leaves the
  // request untouched.
  int32_t set_reoptimise = 0;

  // The thrown text "injected failure in <step>" is what the stage-failure test expects to find in
  // the trace, the debug log and the message list.
  void Do(const std::string& step) {
    calls.push_back(step);
    if (fail.count(step)) throw std::runtime_error("injected failure in " + step);
  }
  int Count(const std::string& step) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), step));
  }

  void SwitchApplicationModes(TContext&) override { Do("SwitchApplicationModes"); }
  void SwitchProcessorModes(TContext&, TApp&, TProcessor&) override { Do("SwitchProcessorModes"); }
  // The request flag is cleared before Do, so it is cleared even when RefreshOpc is made to throw.
  void RefreshOpc(TProcessor& p) override {
    p.OpcRefreshRequest = false;
    Do("RefreshOpc");
  }
  void ReadGroup(TProcessor&, int) override { Do("ReadGroup"); }
  void ProcessLinks(TApp&, TProcessor&) override { Do("ProcessLinks"); }
  void WriteGroup(TProcessor&, int) override { Do("WriteGroup"); }
  void WriteAliveOnly(TProcessor&, int) override { Do("WriteAliveOnly"); }
  void RefreshLinkValues(TProcessor&) override { Do("RefreshLinkValues"); }
  void DetermineStatus(TContext&, TProcessor&) override {
    Do("DetermineStatus");
    // Runs only when DetermineStatus did not throw, because Do throws first.
    if (on_status) on_status();
  }
  void StepModel(TContext&, TProcessor&, TTuning&) override { Do("StepModel"); }
  void EvaluateEF(TContext&, TProcessor&, TEF&) override { Do("EvaluateEF"); }
  void CalculateVariable(TContext& ctx, TProcessor&, int) override {
    Do("CalculateVariable");
    // Set after Do, so a failing CalculateVariable raises no request.
    if (set_reoptimise) ctx.ReOptimiseRequest = set_reoptimise;
  }
  void Calibrate(TContext&, TProcessor&, int) override { Do("Calibrate"); }
  void Optimise(TContext& ctx, TProcessor&) override {
    // FirstCalc is cleared before Do, so even an Optimise made to throw leaves it cleared.
    ctx.FirstCalc = false;
    Do("Optimise");
  }
  void InitialiseProcessor(TContext&, TProcessor&) override { Do("InitialiseProcessor"); }
  void ResetVariable(TContext&, TProcessor&, int) override { Do("ResetVariable"); }
  void ResetModel(TContext&, TProcessor&, TTuning&) override { Do("ResetModel"); }
  void WriteArchive(TProcessor&) override { Do("WriteArchive"); }
  void SampleTrendPage(TProcessor&, int) override { Do("SampleTrendPage"); }
  void RefreshConsole(TContext&) override { Do("RefreshConsole"); }
};

// StationPorts is built first and its station forwards every step to whatever StationWith later
// supplies.
class CycleTest : public ::testing::Test, protected testing::StationPorts {
 protected:
  // steps_ is declared before st_, so it is already constructed when StationWith hands it to the
  // station.
  CycleTest() : StationPorts("cycle"), st_(StationWith(steps_)) {}

  // One active application "A" with one active processor "P": one server, two models,
  // two active economic functions, three variables, one set; the cycle is due at the next tick.
  TProcessor& MakeRunningProcessor() {
    CreateApplication(ctx_);
    TApp& app = ctx_.apps[1];
    app.name = "A";
    app.ActMode = app.ReqMode = kModeActive;
    TProcessor& proc = AddProcessor(app, 1);
    proc.name = "P";
    // One server, so ReadGroup and WriteGroup each run once per cycle.
    AddServer(proc, 1);
    // Two models give two StepModel calls per cycle.
    AddModel(proc, 1);
    AddModel(proc, 2);
    // Two active economic functions give two EvaluateEF calls.
    for (int i = 1; i <= 2; ++i) {
      TEF& ef = AddEF(proc, i);
      ef.ActMode = kModeActive;
      ef.outputID = 1;
    }
    // Three variables give three CalculateVariable calls.
    for (int i = 0; i < 3; ++i) AddVariable(proc);
    AddVarSet(proc, 1);
    // With FirstCalc off, the first tick does not optimise; the tests that want Optimise turn it
    // back on.
    ctx_.FirstCalc = false;
    // Processor 1 of application 1 becomes the selection the tick works from.
    Select(ctx_, kSelProcessor, 1, 1, 1);
    return proc;
  }

  // debug.log of the station's folder, in UTF-8.
  std::string DebugLogText() const {
    // Read as raw bytes and passed through Cp1251ToUtf8 so it compares with the UTF-8 literals of
    // the tests.
    std::ifstream in(dir_ / "debug.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return Cp1251ToUtf8(bytes.str());
  }

  ScriptedSteps steps_;
  Station& st_;
};

// One row of the parameterised test: which step fails and what must follow.
struct StageFailure {
  const char* step;     // the step that throws
  const char* message;  // the logged text before the names
  const char* later;    // a step of a later stage that must still run
  int later_count;      // how often it runs
};

// Lets gtest show a case by its step name instead of its raw bytes.
void PrintTo(const StageFailure& c, std::ostream* os) { *os << c.step; }

class StageFailureTest : public CycleTest, public ::testing::WithParamInterface<StageFailure> {};

TEST_P(StageFailureTest, LogsTheStageMessageWithTheNamesAndRunsTheLaterStages) {
  const StageFailure& c = GetParam();
  MakeRunningProcessor();
  steps_.fail = {c.step};
  // One tick is enough, since MakeRunningProcessor leaves the cycle due at the next tick.
  Tick(st_);
  const auto logged = LoggedMessages();
  // Exactly one audit row: the failure is logged once and nothing else is.
  ASSERT_EQ(logged.size(), 1u) << ::testing::PrintToString(logged);
  // The stage text is followed by the application and processor names "A/P" from
  // MakeRunningProcessor.
  EXPECT_EQ(logged[0], std::string(c.message) + "A/P!");
  EXPECT_EQ(log_.Rows().front().type, "Other");
  // What failed is kept in the debug trace, beside the system's wording.
  const std::string traced = std::string(c.message) + "A/P! injected failure in " + c.step;
  // The trace entry adds the exception text to the audit wording.
  EXPECT_NE(std::find(notifier_.trace.begin(), notifier_.trace.end(), traced), notifier_.trace.end())
      << ::testing::PrintToString(notifier_.trace);
  // and in debug.log beside the audit log, whoever the notifier is.
  EXPECT_NE(DebugLogText().find(traced), std::string::npos) << DebugLogText();
  // The operator reads it, with what failed, in the message list.
  ASSERT_FALSE(st_.messages.Lines().empty());
  // The newest line of the operator's message list is the same traced text.
  EXPECT_EQ(st_.messages.Lines().back().text, traced);
  // The later stage still runs its normal number of times, so a failure stops only its own stage.
  EXPECT_EQ(steps_.Count(c.later), c.later_count);
}

// Counts are this processor's normal ones: two models, two functions, three variables, two
// calibrations. A failing first element skips the rest of its loop, hence StepModel failing leaves
// EvaluateEF at 2 while SampleTrendPage failing runs it once. The last lambda names each case by
// its step.
INSTANTIATE_TEST_SUITE_P(
    EveryStage, StageFailureTest,
    ::testing::Values(
        StageFailure{"SwitchProcessorModes", "Ошибка переключения режимов процессора:", "ReadGroup", 1},
        StageFailure{"RefreshOpc", "Ошибка подключения OPC процессора:", "ReadGroup", 1},
        StageFailure{"ReadGroup", "Ошибка чтения по OPC процессора:", "DetermineStatus", 1},
        StageFailure{"ProcessLinks", "Ошибка чтения по OPC процессора:", "DetermineStatus", 1},
        StageFailure{"DetermineStatus", "Ошибка при проверке параметров процессора:", "StepModel", 2},
        // A failing element skips the rest of its loop: one model step, one economic function.
        StageFailure{"StepModel", "Ошибка при запуске конфигурации процессора:", "EvaluateEF", 2},
        StageFailure{"EvaluateEF", "Ошибка при просчете EF процессора:", "CalculateVariable", 3},
        StageFailure{"CalculateVariable", "Ошибка при просчете PV процессора:", "Calibrate", 2},
        StageFailure{"Calibrate", "Ошибка при калибровке EF процессора:", "WriteGroup", 1},
        StageFailure{"WriteGroup", "Ошибка записи по OPC процессора:", "WriteArchive", 1},
        StageFailure{"WriteArchive", "Ошибка записи в архив процессора:", "SampleTrendPage", kTrendPages},
        StageFailure{"SampleTrendPage", "Ошибка при загрузке значений графика процессора:", "SampleTrendPage",
                     1}),
    [](const auto& info) { return std::string(info.param.step); });

TEST_F(CycleTest, ADebugLogThatCannotBeWrittenStopsNothing) {
  // debug.log a folder that cannot be moved aside (debug.log.1 a folder with something in it).
  std::filesystem::create_directories(dir_ / "debug.log" / "x");
  // debug.log.1 also holds an entry, so neither name can be replaced by a file.
  std::filesystem::create_directories(dir_ / "debug.log.1" / "x");
  MakeRunningProcessor();
  steps_.fail = {"EvaluateEF"};
  // The unwritable debug log must not turn into an exception out of the tick.
  EXPECT_NO_THROW(Tick(st_));
  EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"Ошибка при просчете EF процессора:A/P!"});
  EXPECT_EQ(steps_.Count("WriteArchive"), 1);
  // The trace still gets the entry even though the file does not.
  EXPECT_FALSE(notifier_.trace.empty());
}

TEST_F(CycleTest, AFailingElementSkipsTheRestOfItsLoopOnly) {
  MakeRunningProcessor();
  // Each failing element ends only its own loop: one of two model steps, one of two functions;
  // variables, calibrations and the archive run in full, and two failures give two audit rows.
  steps_.fail = {"StepModel", "EvaluateEF"};
  Tick(st_);
  EXPECT_EQ(steps_.Count("StepModel"), 1);
  EXPECT_EQ(steps_.Count("EvaluateEF"), 1);
  EXPECT_EQ(steps_.Count("CalculateVariable"), 3);
  EXPECT_EQ(steps_.Count("Calibrate"), 2);
  EXPECT_EQ(steps_.Count("WriteArchive"), 1);
  EXPECT_EQ(LoggedMessages().size(), 2u);
}

TEST_F(CycleTest, TickLevelFailuresAreLoggedAndTheTickGoesOn) {
  MakeRunningProcessor();
  steps_.fail = {"SwitchApplicationModes", "RefreshConsole"};
  Tick(st_);
  // Tick-level failures name no application or processor.
  EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{"Ошибка переключения режимов приложения!",
                                                        "Ошибка обновления параметров!"}));
  EXPECT_EQ(steps_.Count("WriteArchive"), 1);
}

TEST_F(CycleTest, FailedOptimiseNamesApplicationAndProcessor) {
  MakeRunningProcessor();
  // FirstCalc on makes this tick call Optimise.
  ctx_.FirstCalc = true;
  steps_.fail = {"Optimise"};
  Tick(st_);
  EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"Ошибка просчета процессора:A/P!"});
  // The flag Optimise cleared before throwing stays cleared after the failed tick.
  EXPECT_FALSE(ctx_.FirstCalc);
}

TEST_F(CycleTest, ALogFileThatCannotBeWrittenNeverStopsTheTick) {
  MakeRunningProcessor();
  // Removing the whole folder makes every log write fail, not just one.
  std::filesystem::remove_all(dir_);  // the log's folder is gone: every write fails
  steps_.fail = {"DetermineStatus"};
  Tick(st_);
  EXPECT_EQ(steps_.Count("WriteArchive"), 1);
  ASSERT_EQ(log_.Rows().size(), 1u);  // the event is still listed
  EXPECT_FALSE(notifier_.trace.empty());
}

TEST_F(CycleTest, CountdownRunsTheCycleEveryPeriodAndLabelsTheSecondsLeft) {
  TProcessor& proc = MakeRunningProcessor();
  // Period and countdown both at 60 ticks, so 120 ticks hold two cycles.
  proc.ProcPeriodSteps = 60;
  proc.StepCountdown = 60;
  std::vector<std::string> labels;
  for (int t = 1; t <= 120; ++t) {
    Tick(st_);
    labels.push_back(st_.countdownText);
  }
  EXPECT_EQ(steps_.Count("DetermineStatus"), 2);
  // After the first tick the label reads 60, after the sixtieth 1, and after the sixty-first 60
  // again, so the label restarts with each cycle.
  EXPECT_EQ(labels.front(), "До обмена данными осталось 60 сек.");
  EXPECT_EQ(labels[59], "До обмена данными осталось 1 сек.");
  EXPECT_EQ(labels[60], "До обмена данными осталось 60 сек.");
  EXPECT_TRUE(st_.countdownVisible);
}

TEST_F(CycleTest, CountdownLabelHiddenWithoutCurrentProcessor) {
  MakeRunningProcessor();
  // Application 1 stays current but no processor does, so there is no countdown to show.
  Select(ctx_, kSelApplication, 1, 0, 1);
  Tick(st_);
  EXPECT_FALSE(st_.countdownVisible);
}

TEST_F(CycleTest, InactiveProcessorClearsStatusAndIndicatorsOnly) {
  TProcessor& proc = MakeRunningProcessor();
  proc.ActMode = kModeInactive;
  proc.status = 1;
  proc.KPIPr = 50;
  proc.varsets[1].KPIVS = 40;
  ctx_.ReOptimiseRequest = 7;
  Tick(st_);
  EXPECT_EQ(proc.status, 0);
  EXPECT_EQ(proc.KPIPr, 0);
  EXPECT_EQ(proc.varsets[1].KPIVS, 0);
  // Besides status and indicators, a pending reoptimisation request is dropped, while no reading
  // or archiving takes place.
  EXPECT_EQ(ctx_.ReOptimiseRequest, 0);
  EXPECT_EQ(steps_.Count("ReadGroup"), 0);
  EXPECT_EQ(steps_.Count("WriteArchive"), 0);

  // Status 2 is kept by an inactive processor; only other values are reset to 0.
  proc.status = 2;  // "no active sets" stays
  Tick(st_);
  EXPECT_EQ(proc.status, 2);
}

TEST_F(CycleTest, StandbyProcessorWritesOnlyTheAliveCounter) {
  TProcessor& proc = MakeRunningProcessor();
  proc.ActMode = kModeStandby;
  Tick(st_);
  EXPECT_EQ(steps_.Count("WriteGroup"), 0);
  EXPECT_EQ(steps_.Count("WriteAliveOnly"), 1);
  // A standby processor still reads and takes status 1, but writes only the alive counter.
  EXPECT_EQ(proc.status, 1);
}

TEST_F(CycleTest, InactiveApplicationCountdownsStandStill) {
  TProcessor& proc = MakeRunningProcessor();
  ctx_.apps[1].ActMode = kModeInactive;
  proc.StepCountdown = 5;
  Tick(st_);
  // An inactive application's processor countdowns do not move.
  EXPECT_EQ(proc.StepCountdown, 5);
  EXPECT_TRUE(steps_.calls.size() == 2);  // application modes and console refresh only
}

TEST_F(CycleTest, IndicatorsCountActiveMembers) {
  TProcessor& proc = MakeRunningProcessor();
  // A fourth variable, so the set has four members.
  AddVariable(proc);
  TVarSet& set = proc.varsets[1];
  for (int v = 1; v <= 4; ++v) AddMember(set, v, proc.var(v).Order);
  // Variable 2 inactive leaves 3 of 4 active: 3 / 4 × 100 = 75 for the set and the processor.
  for (int v = 1; v <= 4; ++v) proc.var(v).ActMode = v == 2 ? kModeInactive : kModeActive;
  ComputeIndicators(proc);
  EXPECT_DOUBLE_EQ(set.KPIVS, 75);
  EXPECT_DOUBLE_EQ(proc.KPIPr, 75);

  AddVarSet(proc, 2);
  ComputeIndicators(proc);
  // A set with no members gets 0 rather than a division by zero.
  EXPECT_EQ(proc.varsets[2].KPIVS, 0);  // an empty set
}

TEST_F(CycleTest, FirstCalculationOptimisesEveryProcessorOnce) {
  MakeRunningProcessor();
  // A second processor in the same application.
  AddProcessor(ctx_.apps[1], 2);
  ctx_.FirstCalc = true;
  Tick(st_);
  Tick(st_);
  // Two ticks give two Optimise calls in all, one for each processor, though FirstCalc was set
  // once.
  EXPECT_EQ(steps_.Count("Optimise"), 2);
}

TEST_F(CycleTest, ReoptimisationRequestRunsTheOptimiserAfterTheCycle) {
  MakeRunningProcessor();
  // Each CalculateVariable raises a request of 5.
  steps_.set_reoptimise = 5;
  Tick(st_);
  EXPECT_EQ(steps_.Count("Optimise"), 1);
  // The requested optimisation runs after the cycle but before the console refresh, which stays
  // the last call.
  EXPECT_EQ(steps_.calls.back(), "RefreshConsole");
}

TEST_F(CycleTest, ApplicationCycleAdvancesModelTime) {
  MakeRunningProcessor();
  ctx_.apps[1].timeStep = 0.5;
  Tick(st_);
  Tick(st_);
  // Two ticks of 0.5 each give 1.0 of model time.
  EXPECT_DOUBLE_EQ(ctx_.apps[1].CurTime, 1.0);
}

TEST_F(CycleTest, ATickArrivingDuringATickIsSkipped) {
  MakeRunningProcessor();
  // The nested Tick is made from inside the running one.
  steps_.on_status = [&] { Tick(st_); };
  Tick(st_);
  // The inner tick is skipped whole: one status step and one application mode switch.
  EXPECT_EQ(steps_.Count("DetermineStatus"), 1);
  EXPECT_EQ(steps_.Count("SwitchApplicationModes"), 1);
}

TEST_F(CycleTest, NothingHappensWithoutACurrentApplication) {
  MakeRunningProcessor();
  ClearSelection(ctx_);
  Tick(st_);
  // With no current application, not even the application mode switch or the console refresh runs.
  EXPECT_TRUE(steps_.calls.empty());
}

TEST_F(CycleTest, InitialisationHandsOutMissingOrdersAndRebuildsSets) {
  CreateApplication(ctx_);
  TApp& app = ctx_.apps[1];
  TProcessor& p1 = AddProcessor(app, 1);
  TProcessor& p2 = AddProcessor(app, 2);
  p1.Order = 7;
  // Order 0 marks a processor without an Order.
  p2.Order = 0;
  app.OrderN = 2;
  for (int i = 0; i < 8; ++i) AddVariable(p1);
  p1.var(3).role = kCV;
  p1.var(7).role = kMV;
  // After removing variable 1, the CV of number 3 becomes number 2 and the MV of number 7 becomes
  // number 6, while their Orders stay 3 and 7.
  RemoveVariable(p1, 1);  // numbers move, Orders stay
  TVarSet& set = AddVarSet(p1, 1);
  set.order = 4;
  // Members are given by Order only, with number 0, so initialisation must find their numbers.
  AddMember(set, 0, 7);
  AddMember(set, 0, 3);
  app.NeedsInit = true;

  InitialiseApplication(st_, app);

  EXPECT_FALSE(app.NeedsInit);
  EXPECT_EQ(app.OrderN, 8);
  // The processor without an Order receives 8, and OrderN follows it to 8.
  EXPECT_EQ(p2.Order, 8);
  // Orders 7 and 3 map to the current numbers 6 and 2, and the role lists follow: MV {6}, CV {2}.
  EXPECT_EQ(set.VarID, (std::vector<int32_t>{6, 2}));
  EXPECT_EQ(set.MV, std::vector<int32_t>{6});
  EXPECT_EQ(set.CV, std::vector<int32_t>{2});
  EXPECT_EQ(p1.VSID, 1);
  // The set becomes the processor's current one, its order 4 copied into VSOrder.
  EXPECT_EQ(p1.VSOrder, 4);
  // InitialiseProcessor runs once per processor.
  EXPECT_EQ(steps_.Count("InitialiseProcessor"), 2);
}

TEST_F(CycleTest, FailedInitialisationIsRetriedNextCycle) {
  MakeRunningProcessor();
  TApp& app = ctx_.apps[1];
  app.NeedsInit = true;
  steps_.fail = {"InitialiseProcessor"};
  Tick(st_);
  // A failed initialisation keeps NeedsInit, so the next cycle tries again.
  EXPECT_TRUE(app.NeedsInit);
  // The initialisation message names only the application.
  EXPECT_EQ(LoggedMessages().front(), "Ошибка инициализации приложения:A");
  steps_.fail.clear();
  Tick(st_);
  EXPECT_FALSE(app.NeedsInit);
}

TEST_F(CycleTest, ResetToInitialValuesCoversTheControllersSetAndEveryModel) {
  TProcessor& proc = MakeRunningProcessor();
  TVarSet& set = proc.varsets[1];
  AddMember(set, 1, 1);
  AddMember(set, 3, 3);
  // The set with members 1 and 3 is the current one.
  proc.VSID = 1;
  ResetProcessorToInitial(st_, proc);
  // Only the two members of the current set are reset, and both models.
  EXPECT_EQ(steps_.Count("ResetVariable"), 2);
  EXPECT_EQ(steps_.Count("ResetModel"), 2);
}

}  // namespace
}  // namespace velmora
