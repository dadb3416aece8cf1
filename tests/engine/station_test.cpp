// Tests of the station: load, save, close, OPC refresh, emergency stop, commands, and the identity
// of elements across removals.
#include "engine/station.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/live_cycle_steps.h"
#include "engine/plant_fixture.h"
#include "engine/project_loading.h"
#include "io/opc_objects.h"
#include "model/coded_values.h"
#include "model/sample_project.h"
#include "support/throws_message.h"
#include "trends/trend_page_ops.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t A = kModeActive, I = kModeInactive, S = kModeStandby;

// Runs each test on the station that PlantStation provides. ctx and notifier refer into that
// station, so a test can edit the context directly and then read what was reported.
class StationTest : public ::testing::Test, public testing::PlantStation {
 public:
  // FirstCalc is cleared for every test; the replacement test clears it again after each StartUp,
  // so all ticks run with it false.
  StationTest() { ctx.FirstCalc = false; }

  // An Active application with no processors.
  TApp& App(const std::string& name, uint8_t mode = A) {
    // CreateApplication returns the new application's number, which indexes ctx.apps.
    TApp& app = ctx.apps[CreateApplication(ctx)];
    app.name = name;
    // Both modes get the same value, so the requested and actual modes agree from the start.
    app.ActMode = app.ReqMode = mode;
    return app;
  }
  // An Active processor at pos whose only set is Inactive: it counts cycles without an Active set.
  static TProcessor& CountingProcessor(TApp& app, int pos) {
    // The set's ReqMode is Inactive as well, so the set stays out. With no Active set, the status
    // stage counts cycles for the processor and switches it off on the fifth.
    TProcessor& proc = AddProcessor(app, pos);
    proc.ActMode = proc.ReqMode = A;
    AddVarSet(proc, 1).ActMode = I;
    proc.varsets[1].ReqMode = I;
    return proc;
  }
  void Ticks(int n) {
    // Runs n station cycles one after another.
    for (int i = 0; i < n; ++i) station.Tick();
  }
  fs::path WriteSample(const std::string& name) {
    // Writes the shared sample project into dir_ under the given name and returns the path that
    // Load reads.
    WriteProjectFile(*testing::SampleProject(), dir_ / name);
    return dir_ / name;
  }
  // The log's front row, which the tests treat as the most recent record.
  const TLogRow& LastRow() const { return station.log.Rows().front(); }

  TContext& ctx = station.ctx;
  RecordingNotifier& notifier = station_notifier_;
};

// ---- Load and save ----

TEST_F(StationTest, LoadMakesTheNewApplicationCurrentAndReadyToRun) {
  // Load returns the new application's number; with nothing loaded before, the sample becomes
  // application 1.
  const int n = station.Load(WriteSample("unit.flt"));
  ASSERT_EQ(n, 1);
  const TApp& app = ctx.apps[n];
  EXPECT_EQ(ctx.CurApp, n);
  EXPECT_EQ(ctx.SelKind, kSelApplication);
  EXPECT_EQ(ctx.CurProc, 1);
  EXPECT_EQ(ctx.CurProcessor, &app.proc(1));
  EXPECT_TRUE(app.NeedsInit);
  EXPECT_EQ(app.ActMode, I);
  for (const TProcessor& proc : app.processors) {
    // Each processor's period is turned into a number of steps, and its countdown starts full at
    // that number.
    EXPECT_EQ(proc.ProcPeriodSteps, PeriodSteps(proc.ProcPeriod)) << proc.name;
    EXPECT_EQ(proc.StepCountdown, proc.ProcPeriodSteps) << proc.name;
  }
  // Load creates a data folder named after the file's stem under the work folder's data directory.
  EXPECT_TRUE(fs::is_directory(dir_ / "data" / "unit"));  // the work folder's data directory
}

TEST_F(StationTest, LoadOfAWrongFileKeepsTheState) {
  ASSERT_EQ(station.Load(WriteSample("first.flt")), 1);
  TProcessor* current = ctx.CurProcessor;
  const auto rows = station.log.Rows().size();
  std::ofstream(dir_ / "notes.txt") << "text";
  // Three bad inputs: a text file, a truncated project, and a path that does not exist.
  std::ofstream(dir_ / "broken.flt") << "*=app\r\nProcN=1\r\n";
  for (const char* name : {"notes.txt", "broken.flt", "missing.flt"}) {
    // The message must start with the file's path, escaped so the regex takes it literally. An
    // optional colon and line number may follow, then ": " and at least one character.
    EXPECT_THROWS_MESSAGE(station.Load(dir_ / name), ProjectFileError,
                          "^" + test::Escaped((dir_ / name).string()) + R"((:\d+)?: .)")
        << name;
    // A failed load leaves the application count, the current application, the selected processor
    // and the log as they were.
    EXPECT_EQ(ctx.AppN(), 1) << name;
    EXPECT_EQ(ctx.CurApp, 1) << name;
    EXPECT_EQ(ctx.CurProcessor, current) << name;
    EXPECT_EQ(station.log.Rows().size(), rows) << name;
  }
}

TEST_F(StationTest, SaveAndSaveAsWriteTheApplicationAndRecordIt) {
  const int n = station.Load(WriteSample("unit.flt"));
  // The file is deleted first, so the next assertion proves that Save wrote it again.
  fs::remove(dir_ / "unit.flt");
  station.Save(n);
  EXPECT_TRUE(fs::exists(dir_ / "unit.flt"));
  EXPECT_EQ(station.log.Event().EventCode, log_event::AppSave);
  // SaveAs adds the .flt extension, points the application's FilePath at the new file and creates
  // a data folder for its stem.
  EXPECT_EQ(station.SaveAs(n, dir_ / "copy"), dir_ / "copy.flt");
  EXPECT_EQ(ctx.apps[n].FilePath, (dir_ / "copy.flt").string());
  EXPECT_TRUE(fs::is_directory(dir_ / "data" / "copy"));
  // Saving a number that has no application throws a ProjectFileError whose message ends with that
  // number.
  EXPECT_THROWS_MESSAGE(station.Save(2), ProjectFileError, R"(: cannot save: there is no application 2$)");
}

// ---- Close ----

TEST_F(StationTest, CloseOfAnActiveApplicationIsRefusedAndChangesNothing) {
  TApp& app = App("A");
  CountingProcessor(app, 1);
  // A processor is selected so the test can check that the refused close keeps the selection.
  Select(ctx, kSelProcessor, 1, 1, 1);
  const auto rows = station.log.Rows().size();
  // Closing an Active application throws exactly kCloseActiveRefused, and the count, mode,
  // selection and log stay as they were.
  EXPECT_THROWS_MESSAGE(station.Close(1), std::runtime_error, test::Exactly(kCloseActiveRefused))
      << "an Active application was closed";
  EXPECT_EQ(ctx.AppN(), 1);
  EXPECT_EQ(app.ActMode, A);
  EXPECT_EQ(ctx.CurProcessor, &app.proc(1));
  EXPECT_EQ(station.log.Rows().size(), rows);
  // A number past the last application throws out_of_range instead of the refusal.
  EXPECT_THROW(station.Close(2), std::out_of_range);
}

// After a close nothing refers to the application: the next tick and the counters touch only what
// is left (the sanitizer build catches a stale reference).
TEST_F(StationTest, CloseRecordsAndLeavesNoReferenceToTheApplication) {
  TApp& gone = App("Gone");
  TProcessor& p = CountingProcessor(gone, 1);
  TApp& kept = App("Kept");
  TProcessor& q = CountingProcessor(kept, 1);
  Select(ctx, kSelProcessor, 1, 1, 1);
  // Two ticks give the doomed processor a count of 2, so it has a counter entry that Close must
  // remove.
  Ticks(2);
  ASSERT_EQ(station.Plant()->statusCounters.At(p).noSet, 2);
  // The cycle pointers are aimed at the processor about to go, to check that Close clears them.
  ctx.CycleApp = 1;
  ctx.CycleProc = 1;
  ctx.CycleProcessor = &p;
  // Standby instead of Active, because Close refuses an Active application.
  gone.ActMode = gone.ReqMode = S;

  station.Close(1);
  EXPECT_EQ(station.log.Event().EventCode, log_event::AppDelete);
  EXPECT_EQ(ctx.AppN(), 1);
  EXPECT_EQ(ctx.CurApp, 0);
  EXPECT_EQ(ctx.CurProcessor, nullptr);
  EXPECT_EQ(ctx.CycleProcessor, nullptr);
  // The closed processor's counters go with it.
  EXPECT_EQ(station.Plant()->statusCounters.size(), 1);  // only the kept processor's

  // The selection is made again, since Close cleared it; the kept application is now number 1.
  Select(ctx, kSelProcessor, 1, 1, 1);
  Ticks(1);
  // The kept processor counted 2 cycles before the close and 1 after, so 3 shows its counter
  // survived the renumbering.
  EXPECT_EQ(station.Plant()->statusCounters.At(q).noSet, 3);
  EXPECT_TRUE(station.countdownVisible);
}

TEST_F(StationTest, CloseOfAnEarlierApplicationKeepsTheSelectionOnItsElement) {
  // Application 1 is Inactive, so closing it is allowed, and the second application moves down to
  // number 1.
  App("First", I);
  TApp& second = App("Second");
  TProcessor& q = CountingProcessor(second, 1);
  Select(ctx, kSelProcessor, 2, 1, 1);
  station.Close(1);
  // The selection follows its element: the processor that was in application 2 is still selected,
  // now as application 1.
  EXPECT_EQ(ctx.CurApp, 1);
  EXPECT_EQ(ctx.CurProc, 1);
  EXPECT_EQ(ctx.SelKind, kSelProcessor);
  EXPECT_EQ(ctx.CurProcessor, &q);
}

// ---- Identity of elements ----

// The counters of consecutive cycles without an Active set belong to the processor: one that takes
// the place of a processor with 3 counted cycles still needs 5 of its own to be switched off.
TEST_F(StationTest, AProcessorInAnotherOnesPlaceStartsItsOwnCount) {
  // Each case removes the counting processor in its own way and returns the processor that takes
  // its number.
  struct Case {
    const char* what;
    std::function<TProcessor&(StationTest&)> replace;  // removes the counting processor, gives the newcomer
  };
  const Case cases[] = {
      {"the next application moves into the closed one's number",
       [](StationTest& t) -> TProcessor& {
         // The newcomer is made before the close, as application 2, and becomes application 1 when
         // the first is closed.
         TProcessor& next = CountingProcessor(t.App("Next"), 1);
         // Standby, so Close does not refuse.
         t.ctx.apps[1].ActMode = t.ctx.apps[1].ReqMode = S;
         t.station.Close(1);
         Select(t.ctx, kSelProcessor, 1, 1, 1);
         return next;
       }},
      {"a new processor is made in the removed one's place",
       [](StationTest& t) -> TProcessor& {
         // The processor is removed and a new one is made at the same position of the same
         // application.
         RemoveProcessor(t.ctx, 1, 1);
         TProcessor& fresh = CountingProcessor(t.ctx.apps[1], 1);
         Select(t.ctx, kSelProcessor, 1, 1, 1);
         return fresh;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a freshly started station, with FirstCalc cleared as in the
    // constructor.
    StartUp(station);
    ctx.FirstCalc = false;
    CountingProcessor(App("Counting"), 1);
    Select(ctx, kSelProcessor, 1, 1, 1);
    // The old processor counts 3 cycles. If the newcomer inherited them, it would go off after 2
    // more ticks instead of 5.
    Ticks(3);
    TProcessor& newcomer = c.replace(*this);
    // After four ticks of its own the newcomer is still Active; the fifth switches it off.
    Ticks(4);
    EXPECT_EQ(newcomer.ActMode, A);
    Ticks(1);
    EXPECT_EQ(newcomer.ActMode, I);
    EXPECT_EQ(newcomer.status, kProcNoActiveSets);
  }
}

TEST_F(StationTest, RemovingAVariableRemovesItsTrendsAndRenumbersWhatRefersToIt) {
  TApp& app = App("A", I);
  TProcessor& proc = AddProcessor(app, 1);
  TProcessor& reader = AddProcessor(app, 2);
  // The third variable's reference is kept, to check that after the removal it is the same object,
  // now numbered 2.
  for (int i = 0; i < 3; ++i) AddVariable(proc);
  TVar& third = proc.var(3);
  AddServer(proc, 1).name = "sim:unit";
  // Variables 2 and 3 each get a link to server 1 with tag T2 or T3; the OPC items are built from
  // these links.
  for (int v : {2, 3}) {
    TVarLink& l = AddLink(proc, proc.LinkN() + 1);
    l.VarID = v;
    l.VarOrder = proc.var(v).Order;
    l.ServerID = 1;
    l.Tag = "T" + std::to_string(v);
  }
  // The reader's link reads from proc: ServerID holds the source processor's Order and InputVarID
  // holds the variable number there.
  TVarLink& from = AddLink(reader, 1);
  from.LinkDir = kLinkReadVar;
  from.ServerID = proc.Order;
  from.InputVarID = 3;
  TVarSet& set = AddVarSet(proc, 1);
  AddMember(set, 3, third.Order);
  TPage& page = proc.trends.pages[1];
  addTrend(page, &proc.var(2), "", "", "ProcValue", 0);
  addTrend(page, &third, "", "", "ProcValue", 0);
  // One item per link to server 1, so 2 before the removal.
  BuildOpcObjects(proc, notifier);
  ASSERT_TRUE(proc.OpcBuilt);
  ASSERT_EQ(OpcServer(proc, 1)->Group.ItemN(), 2);

  // Removing variable 2 makes variable 3 number 2 and drops the trend of variable 2. Every
  // reference to number 3 (link, reader link, set member) becomes 2, and the link to the removed
  // variable gets VarID 0.
  RemoveVariable(station, app, proc, 2);
  EXPECT_EQ(proc.PVN(), 2);
  EXPECT_EQ(&proc.var(2), &third);
  ASSERT_EQ(page.numOfVar, 1);
  EXPECT_EQ(page.variables[1]->variable, &third);
  EXPECT_EQ(proc.links[0].VarID, 0);
  EXPECT_EQ(proc.links[1].VarID, 2);
  EXPECT_EQ(reader.links[0].InputVarID, 2);
  EXPECT_EQ(set.VarID[0], 2);
  // The items with the old numbers are gone; the next cycle builds them from the links.
  EXPECT_FALSE(proc.OpcBuilt);
  EXPECT_TRUE(proc.OpcRefreshRequest);
  EXPECT_TRUE(app.NeedsInit);
  // Rebuilding gives one item, for variable 2: the link left with VarID 0 yields none.
  BuildOpcObjects(proc, notifier);
  ASSERT_EQ(OpcServer(proc, 1)->Group.ItemN(), 1);
  EXPECT_EQ(OpcServer(proc, 1)->Group.Items[0]->Var, 2);
}

// ---- OPC refresh ----

TEST_F(StationTest, RefreshOpcRunsNowOnThePlant) {
  TApp& app = App("A", I);
  TProcessor& proc = AddProcessor(app, 1);
  // On this station the refresh runs at once. The request flag ends cleared and the notifier
  // receives both refresh messages.
  station.RefreshOpc(1, 1);
  EXPECT_FALSE(proc.OpcRefreshRequest);
  EXPECT_EQ(notifier.message_list, (std::vector<std::string>{"OPC refresh", "OPC refresh-Connected"}));
  // A processor number that does not exist throws out_of_range.
  EXPECT_THROW(station.RefreshOpc(1, 2), std::out_of_range);
}

// The station here runs through LiveCycleSteps built on the fixture's own ports, without a plant.
// steps_ is declared before st_, so it is built first, as StationWith needs.
class SubstitutedStationTest : public ::testing::Test, protected testing::StationPorts {
 protected:
  SubstitutedStationTest()
      : StationPorts("substituted"), steps_(PlantPorts{ctx_, clock_, notifier_}), st_(StationWith(steps_)) {}

  LiveCycleSteps steps_;
  Station& st_;
};

TEST_F(SubstitutedStationTest, RefreshOpcIsRequestedForTheNextCycle) {
  TProcessor& proc = AddProcessor(ctx_.apps[CreateApplication(ctx_)], 1);
  // The flag is cleared first, so the assertion proves that RefreshOpc set it.
  proc.OpcRefreshRequest = false;
  st_.RefreshOpc(1, 1);
  EXPECT_TRUE(proc.OpcRefreshRequest);
  // Without a plant, the request only waits for the next cycle: nothing is reported and Plant() is
  // null.
  EXPECT_TRUE(notifier_.message_list.empty());
  EXPECT_EQ(st_.Plant(), nullptr);
}

// ---- Emergency stop ----

TEST_F(StationTest, EmergencyStopSwitchesEverythingOffAtOnceAndRecordsIt) {
  // With no applications there is nothing to switch off, and nothing is logged.
  station.EmergencyStop();
  EXPECT_TRUE(station.log.Rows().empty());  // nothing without applications

  // Two Standby applications, each holding an Active processor, set, economic function and
  // variable, so the stop must reach every level.
  for (const char* name : {"A", "B"}) {
    TApp& app = App(name, S);
    TProcessor& proc = AddProcessor(app, 1);
    proc.ActMode = proc.ReqMode = A;
    AddVarSet(proc, 1).ActMode = A;
    AddEF(proc, 1).ActMode = A;
    proc.var(AddVariable(proc)).ActMode = A;
  }
  station.EmergencyStop();
  for (const TApp& app : ctx.apps) {
    // Both modes of each element are checked together through their sum, against twice the
    // Inactive code.
    EXPECT_EQ(app.ActMode + app.ReqMode, 2 * I) << app.name;
    for (const TProcessor& proc : app.processors) {
      EXPECT_EQ(proc.ActMode + proc.ReqMode, 2 * I);
      EXPECT_EQ(proc.varsets[1].ActMode + proc.varsets[1].ReqMode, 2 * I);
      EXPECT_EQ(proc.efs[1].ActMode + proc.efs[1].ReqMode, 2 * I);
      EXPECT_EQ(proc.var(1).ActMode + proc.var(1).ReqMode, 2 * I);
    }
  }
  // The stop writes a row with this text and records an AccidentAllOff event.
  EXPECT_EQ(LastRow().message, "Аварийная остановка!");
  EXPECT_EQ(station.log.Event().EventCode, log_event::AccidentAllOff);
}

TEST_F(StationTest, EmergencyStopAskedAndDeclinedIsRecordedAlone) {
  // With no applications, AskEmergencyStop returns false and writes nothing.
  EXPECT_FALSE(AskEmergencyStop(station));
  EXPECT_TRUE(station.log.Rows().empty());
  App("A");
  // The prompt declines: the application stays Active, yet the request itself is logged.
  prompt_ = FixedPrompt(ArchiveChoice::Keep, false);
  EXPECT_FALSE(AskEmergencyStop(station));
  EXPECT_EQ(ctx.apps[1].ActMode, A);
  EXPECT_EQ(LastRow().message, "Аварийная остановка!");
  // The prompt accepts: AskEmergencyStop returns true and the application goes Inactive.
  prompt_ = FixedPrompt(ArchiveChoice::Keep, true);
  EXPECT_TRUE(AskEmergencyStop(station));
  EXPECT_EQ(ctx.apps[1].ActMode, I);
}

// ---- Commands ----

TEST_F(StationTest, RunCatchesAFailingCommandAndReportsIt) {
  // Run returns true when the command finishes without throwing.
  EXPECT_TRUE(station.Run([](Station& st) { CreateApplication(st.ctx); }));
  EXPECT_EQ(ctx.AppN(), 1);
  // A throwing command makes Run return false. The exception's text goes to the log as an Other
  // event and to the notifier.
  EXPECT_FALSE(station.Run([](Station&) { throw std::runtime_error("нет такого процессора"); }));
  EXPECT_EQ(LastRow().message, "нет такого процессора");
  EXPECT_EQ(station.log.Event().EventCode, log_event::Other);
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"нет такого процессора"});
}

TEST_F(StationTest, RunInsideATickIsRefused) {
  bool ran = false;
  // While inTick is set, Run refuses without calling the command; once it is cleared, the same
  // command runs.
  station.inTick = true;
  EXPECT_FALSE(station.Run([&](Station&) { ran = true; }));
  station.inTick = false;
  EXPECT_FALSE(ran);
  EXPECT_TRUE(station.Run([&](Station&) { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(StationWithoutALogFile, RunReportsAFailureWhoseRecordCannotBeWritten) {
  ManualClock clock{TimePoint{}};
  RecordingNotifier notifier;
  FixedPrompt prompt;
  const test::ScratchDir scratch("no-log-file");
  // The log path lies in a folder that does not exist, so the log file cannot be created.
  Station st(StationSetup{clock, notifier, prompt, scratch / "no-such-folder" / "x"});
  // Run still returns false, passes the message to the notifier and keeps the row in the in-memory
  // log.
  EXPECT_FALSE(st.Run([](Station&) { throw std::runtime_error("сбой"); }));
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"сбой"});
  EXPECT_EQ(st.log.Rows().front().message, "сбой");
}

}  // namespace
}  // namespace velmora
