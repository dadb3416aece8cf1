// Bringing a project into service without a screen, through the real switching rules.
#include "engine/auto_activation.h"

#include <algorithm>
#include <memory>
#include <set>

#include "plant_fixture.h"

namespace velmora {
namespace {

class AutoActivationTest : public ::testing::Test, public testing::StationPlant {
 protected:
  // Everything Inactive, as after loading: an MV and a CV linked in the set's model, a DV, an EF.
  AutoActivationTest() {
    mv = Var(kMV, kModeInactive);
    cv = Var(kCV, kModeInactive);
    dv = Var(kDV, kModeInactive);
    set = Set({mv, cv, dv}, kModeInactive);
    TTuning& m = Model(set, {mv, dv}, {cv});
    m.AssociatedVSOrder = S(set).order;
    Link(m, 1, 1);
    m.cells.at(1, 1).k = 2;
    AddEF(*proc, 1);
    app->ActMode = app->ReqMode = kModeInactive;
    proc->ActMode = proc->ReqMode = kModeInactive;
  }

  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      activation.BeforeTick(ctx);
      Tick(station);
    }
  }
  bool Logs(const std::string& text) {
    const auto all = Logged();
    return std::find(all.begin(), all.end(), text) != all.end();
  }

  AutoActivation activation{&AuditLog(), &notifier};
  int mv = 0, cv = 0, dv = 0, set = 0;
};

TEST_F(AutoActivationTest, BringsEveryElementIntoServiceWithoutRuleErrors) {
  Run(8);
  EXPECT_EQ(app->ActMode, kModeActive);
  EXPECT_EQ(proc->ActMode, kModeActive);
  EXPECT_EQ(S(set).ActMode, kModeActive);
  EXPECT_EQ(proc->efs[1].ActMode, kModeActive);
  for (int v : {mv, cv, dv}) EXPECT_EQ(V(v).ActMode, kModeActive) << V(v).name;
  EXPECT_TRUE(notifier.messages.empty()) << notifier.messages.front();
}

// Initialised while everything was Inactive, the model had no gains; once nothing is left to switch,
// the application is initialised again and its first calculation made, as after a console change.
// A processor cycling every fourth tick takes its requests late: the start waits for them.
TEST_F(AutoActivationTest, StartsTheControllerOnceEverythingIsInService) {
  for (int period : {1, 4}) {
    SCOPED_TRACE(period);
    proc->ProcPeriodSteps = proc->StepCountdown = period;
    ctx.FirstCalc = false;
    AutoActivation fresh;
    int starts = 0;
    for (int i = 0; i < 40; ++i) {
      fresh.BeforeTick(ctx);
      if (ctx.FirstCalc) {
        ++starts;
        EXPECT_TRUE(app->NeedsInit);
        EXPECT_TRUE(proc->OptFirstRun);
        for (int v : {mv, cv, dv}) EXPECT_EQ(V(v).ActMode, kModeActive) << V(v).name << " at tick " << i;
        EXPECT_EQ(proc->efs[1].ActMode, kModeActive);
      }
      Tick(station);
      EXPECT_FALSE(ctx.FirstCalc);
    }
    EXPECT_EQ(starts, 1);
    EXPECT_DOUBLE_EQ(proc->models[1].Kmodel.at(1, 1), 2);
    // Taken out of service for the next round.
    app->ReqMode = kModeInactive;
    Tick(station);
    proc->models[1].Kmodel.at(1, 1) = 0;
  }
}

// Two applications ready in the same tick are started one after the other: the first application
// cycle that finds the shared first-calculation flag takes it.
TEST_F(AutoActivationTest, StartsOneApplicationATick) {
  // A second application built as the first, so both are ready in the same tick.
  TApp* first = app;
  TProcessor* first_proc = proc;
  TApp& second = ctx.apps[CreateApplication(ctx)];
  second.name = "B";
  app = &second;
  proc = &AddProcessor(second, 1);
  const int mv2 = Var(kMV, kModeInactive), cv2 = Var(kCV, kModeInactive);
  const int set2 = Set({mv2, cv2}, kModeInactive);
  TTuning& m2 = Model(set2, {mv2}, {cv2});
  m2.AssociatedVSOrder = S(set2).order;
  Link(m2, 1, 1);
  app = first;
  proc = first_proc;
  for (TApp* a : {app, &second}) {
    a->ActMode = a->ReqMode = kModeInactive;
    a->proc(1).ActMode = a->proc(1).ReqMode = kModeInactive;
  }
  std::set<const TApp*> started;
  for (int i = 0; i < 40; ++i) {
    activation.BeforeTick(ctx);
    int now = 0;
    for (TApp* a : {app, &second})
      if (ctx.FirstCalc && a->NeedsInit) {
        ++now;
        started.insert(a);
      }
    EXPECT_LE(now, 1) << "tick " << i;
    Tick(station);
  }
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(AutoActivationTest, AsksOnceSoWhatIsSwitchedOffStaysOff) {
  Run(8);
  V(mv).ReqMode = kModeInactive;  // e.g. a watchdog shed it
  Run(3);
  EXPECT_EQ(V(mv).ActMode, kModeInactive);
}

// After a fault is cleared: what was switched off is asked for again, and the controller is started
// once more when it is all back.
TEST_F(AutoActivationTest, AskingAgainBringsBackWhatWasSwitchedOffAndStartsAgain) {
  Run(8);
  V(mv).ReqMode = kModeInactive;
  Run(2);
  activation.AskAgain();
  int starts = 0;
  for (int i = 0; i < 5; ++i) {
    activation.BeforeTick(ctx);
    starts += ctx.FirstCalc;
    Tick(station);
  }
  EXPECT_EQ(V(mv).ActMode, kModeActive);
  EXPECT_EQ(starts, 1);
}

// What was asked is remembered per element, not per address: a variable made where a removed one
// lived (as an allocator hands a freed block to the next record) is a new element and is asked for.
TEST_F(AutoActivationTest, AVariableMadeWhereAnotherWasIsAskedFor) {
  Run(8);
  ASSERT_EQ(V(mv).ActMode, kModeActive);
  TVar& slot = V(mv);
  const int32_t order = slot.Order;
  std::destroy_at(&slot);
  std::construct_at(&slot);
  InitVarDefaults(slot);
  slot.role = kMV;
  slot.Order = order;
  slot.ActMode = slot.ReqMode = kModeInactive;
  Run(4);
  EXPECT_EQ(V(mv).ActMode, kModeActive);
}

TEST_F(AutoActivationTest, RequestsAreRecordedAsTheConsoleRecordsThem) {
  Run(8);
  EXPECT_TRUE(Logs("Изменен параметр \"ReqMode\": (Inactive)-->(Active)"));
  EXPECT_TRUE(Logs("Изменен параметр \"ReqMode\": (Standby)-->(Active)"));
  EXPECT_TRUE(Logs("Изменен параметр \"Запрашиваемый режим\": (Inactive)-->(Active)"));
  const auto& rows = AuditLog().Rows();
  const auto count = [&](std::string_view type, std::string_view object) {
    return std::count_if(rows.begin(), rows.end(),
                         [&](const TLogRow& r) { return r.type == type && r.object == object; });
  };
  EXPECT_EQ(count("AppAttributeChange", "A"), 2);
  EXPECT_EQ(count("ProcAttributeChange", "A/P"), 1);
  EXPECT_EQ(count("VSAttributeChange", "A/P/" + S(set).name), 1);
  // The set's own activation asks for its CV and DV: only the MV needs a request of its own.
  EXPECT_EQ(count("PVAttributeChange", "A/P/" + V(mv).name), 1);
  EXPECT_EQ(count("PVAttributeChange", "A/P/" + V(cv).name), 0);
}

}  // namespace
}  // namespace velmora
