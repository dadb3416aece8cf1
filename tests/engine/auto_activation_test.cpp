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
    Link(Model(set, {mv, dv}, {cv}), 1, 1);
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

TEST_F(AutoActivationTest, AsksOnceSoWhatIsSwitchedOffStaysOff) {
  Run(8);
  V(mv).ReqMode = kModeInactive;  // e.g. a watchdog shed it
  Run(3);
  EXPECT_EQ(V(mv).ActMode, kModeInactive);
}

}  // namespace
}  // namespace velmora
