// Bringing a project into service without a screen, through the real switching rules.
#include "engine/auto_activation.h"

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

  AutoActivation activation;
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

TEST_F(AutoActivationTest, AsksOnceSoWhatIsSwitchedOffStaysOff) {
  Run(8);
  V(mv).ReqMode = kModeInactive;  // e.g. a watchdog shed it
  Run(3);
  EXPECT_EQ(V(mv).ActMode, kModeInactive);
}

}  // namespace
}  // namespace velmora
