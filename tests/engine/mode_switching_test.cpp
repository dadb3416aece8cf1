// Tests of the mode switching rules and the tree icon numbers.
#include "engine/mode_switching.h"

#include <gtest/gtest.h>

#include "plant_fixture.h"

namespace velmora {
namespace {

using testing::Plant;
using testing::StationPlant;

// Short names for the three mode codes used in the case tables; any other code appears as a raw
// number.
constexpr uint8_t A = kModeActive, I = kModeInactive, S = kModeStandby;

// ---- Applications ----

struct AppCase {
  // The application's mode in force and the mode it asks for, set before the switch.
  uint8_t act, req;
  // Expected modes afterwards and the expected status: the cases pair Active with 1, Standby with
  // 2 and Inactive with 0.
  uint8_t act_after, req_after, status;
};

// Parameterised over AppCase; each case runs in a fresh Plant.
class ApplicationSwitch : public ::testing::TestWithParam<AppCase> {};

// One SwitchApplications call per case. Every case starts with differing modes, so iconsStale is
// expected to be set each time.
TEST_P(ApplicationSwitch, TakesTheRequestExceptActiveFromInactive) {
  // Binds the current row of the table so the setup and every check below read the same case.
  const AppCase& c = GetParam();
  Plant p;
  p.app->ActMode = c.act;
  p.app->ReqMode = c.req;
  SwitchApplications(p.ctx, p.sw);
  EXPECT_EQ(p.app->ActMode, c.act_after);
  EXPECT_EQ(p.app->ReqMode, c.req_after);
  EXPECT_EQ(p.app->status, c.status);
  EXPECT_TRUE(p.sw.iconsStale);
}

// Trace of the first row: an Inactive application asking for Active only reaches Standby, and its
// request is rewritten to Standby with status 2. Only a Standby application reaches Active. Codes
// 7 and 9 behave exactly like Active requests.
INSTANTIATE_TEST_SUITE_P(Modes, ApplicationSwitch,
                         ::testing::Values(AppCase{I, A, S, S, 2}, AppCase{I, S, S, S, 2},
                                           AppCase{S, A, A, A, 1}, AppCase{S, I, I, I, 0},
                                           AppCase{A, S, S, S, 2}, AppCase{A, I, I, I, 0},
                                           // A code above 2 asks for Active, as it displays.
                                           AppCase{I, 7, S, S, 2}, AppCase{S, 9, A, A, 1}));

// Runs full station cycles rather than calling SwitchApplications directly. With the processor
// held Inactive, the climb raises no message.
TEST(ApplicationSwitchTest, PassesThroughStandbyOnItsWayToActive) {
  StationPlant p;
  p.app->ActMode = I;
  p.app->ReqMode = A;
  p.proc->ActMode = p.proc->ReqMode = I;
  // First cycle: Inactive to Standby, and the Active request is overwritten with Standby.
  p.Ticks(1);
  EXPECT_EQ(p.app->ActMode, S);
  EXPECT_EQ(p.app->ReqMode, S);
  p.Ticks(1);  // the request was replaced: nothing more happens without a new one
  EXPECT_EQ(p.app->ActMode, S);
  // A fresh Active request from Standby is taken on the next cycle, and status becomes 1.
  p.app->ReqMode = A;
  p.Ticks(1);
  EXPECT_EQ(p.app->ActMode, A);
  EXPECT_EQ(p.app->status, 1);
  EXPECT_TRUE(p.notifier.messages.empty());
}

// The application's modes already match here. SwitchApplications leaves the Active processor alone
// and does not mark the icons stale.
TEST(ApplicationSwitchTest, EqualModesChangeNothing) {
  Plant p;
  p.proc->ActMode = A;
  SwitchApplications(p.ctx, p.sw);
  EXPECT_EQ(p.proc->ActMode, A);
  EXPECT_FALSE(p.sw.iconsStale);
}

// Request code 5 while the application is already Active is only normalised to kModeActive. The
// processor asking for Active keeps Active, with no Error1, unlike an application that has just
// become Active.
TEST(ApplicationSwitchTest, AnOddCodeForTheModeInForceOnlyBecomesItsCode) {
  Plant p;
  p.app->ReqMode = 5;  // Active already
  p.proc->ReqMode = A;
  SwitchApplications(p.ctx, p.sw);
  EXPECT_EQ(p.app->ReqMode, A);
  EXPECT_EQ(p.proc->ActMode, A);  // not forced out as a fresh Active application would do
  EXPECT_TRUE(p.notifier.messages.empty());
}

// Switching the application Inactive clears the whole tree below it. The processor, set, CV, MV
// and economic function all go Inactive in both modes, and their status, varStatus and KPI fields
// go to zero.
TEST(ApplicationSwitchTest, InactiveTakesEverythingInsideOff) {
  Plant p;
  const int cv = p.Var(kCV), mv = p.Var(kMV);
  const int s = p.Set({cv, mv});
  p.S(s).status = 1;
  p.S(s).KPIVS = 50;
  p.V(cv).varStatus = kVarStatusOk;
  // Economic function number 1 on the default processor, started Active with an Ok status so the
  // reset is visible.
  TEF& ef = AddEF(*p.proc, 1);
  ef.ActMode = ef.ReqMode = A;
  ef.status = kEFOk;
  p.proc->status = 1;
  p.proc->KPIPr = 100;
  p.app->ReqMode = I;
  SwitchApplications(p.ctx, p.sw);
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.proc->ReqMode, I);
  EXPECT_EQ(p.proc->status, 0);
  EXPECT_EQ(p.proc->KPIPr, 0);
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.S(s).status, 0);
  EXPECT_EQ(p.S(s).KPIVS, 0);
  // The CV and the MV are both reset, whatever their role.
  for (int v : {cv, mv}) {
    EXPECT_EQ(p.V(v).ActMode, I);
    EXPECT_EQ(p.V(v).ReqMode, I);
    EXPECT_EQ(p.V(v).varStatus, 0);
  }
  // An economic function is never more active than its processor.
  EXPECT_EQ(ef.ActMode, I);
  EXPECT_EQ(ef.ReqMode, I);
  // The function's status ends as kEFOff rather than a plain zero.
  EXPECT_EQ(ef.status, kEFOff);
}

// A Standby application puts its Active processor in Standby but leaves that processor's sets and
// members running. A second processor that is already Inactive has its Active set and member
// cleared.
TEST(ApplicationSwitchTest, StandbyPutsActiveProcessorsInStandbyAndClearsInactiveOnes) {
  Plant p;
  const int cv = p.Var(kCV);
  const int s1 = p.Set({cv});
  // A set created in Standby. It accounts for the single Error5 message expected below.
  const int s2 = p.Set({}, S);
  TProcessor& off = AddProcessor(*p.app, 2);
  off.ActMode = off.ReqMode = I;
  AddVarSet(off, 1);  // Active set under an Inactive processor
  const int offvar = AddVariable(off);
  // Makes the new variable a member of set 1 of the Inactive processor, keyed by its number and
  // Order.
  AddMember(off.varsets[1], offvar, off.var(offvar).Order);
  p.app->ReqMode = S;
  SwitchApplications(p.ctx, p.sw);
  EXPECT_EQ(p.proc->ActMode, S);
  EXPECT_EQ(p.proc->ReqMode, S);
  EXPECT_EQ(p.S(s1).ActMode, A);  // sets of a Standby processor stay
  EXPECT_EQ(p.V(cv).ActMode, A);
  EXPECT_EQ(off.varsets[1].ActMode, I);
  EXPECT_EQ(off.varsets[1].ReqMode, I);
  EXPECT_EQ(off.var(offvar).ActMode, I);
  EXPECT_EQ(off.var(offvar).ReqMode, I);
  // s2 is streamed only into the failure text, to name the Standby set that produced the message.
  EXPECT_EQ(p.Messages("Error5:VS in StandBy!"), 1) << "set " << s2;
  EXPECT_EQ(p.notifier.messages.size(), 1u);
}

// A Standby application turning Active forces a processor that asks for Active down to Inactive
// with Error1. Its set, member and economic function follow it down. The call takes the station's
// switching step state instead of the plain Plant's sw.
TEST(ApplicationSwitchTest, ActiveForcesAProcessorAskingForActiveOffWithError1) {
  StationPlant p;
  p.app->ActMode = p.app->ReqMode = S;
  p.proc->ActMode = S;
  p.proc->ReqMode = A;  // refused while the application was in Standby; the request stands
  const int cv = p.Var(kCV);
  const int s = p.Set({cv});
  TEF& ef = AddEF(*p.proc, 1);
  ef.ActMode = ef.ReqMode = A;
  // A second processor, in Standby with a Standby set, checks that Active does not force Standby
  // processors.
  TProcessor& standby = AddProcessor(*p.app, 2);
  standby.ActMode = standby.ReqMode = S;
  AddVarSet(standby, 1).ActMode = S;
  standby.varsets[1].ReqMode = S;
  p.app->ReqMode = A;
  SwitchApplications(p.ctx, p.steps.switching);
  EXPECT_EQ(p.app->ActMode, A);
  EXPECT_EQ(p.Messages("Error1:Proc in Active!"), 1);
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.proc->ReqMode, I);
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.V(cv).ActMode, I);
  EXPECT_EQ(ef.ActMode, I);
  // A processor in Standby stays there; its Standby set is reported.
  EXPECT_EQ(standby.ActMode, S);
  EXPECT_EQ(p.Messages("Error3:VS in Active!"), 1);
}

// The processor's own Standby request does not save it: any Active processor under an application
// just becoming Active is forced Inactive. Exactly one Error1 message is raised.
TEST(ApplicationSwitchTest, AnActiveProcessorUnderAnApplicationBecomingActiveIsForcedOff) {
  Plant p;
  p.app->ActMode = S;
  p.app->ReqMode = A;
  p.proc->ActMode = A;
  p.proc->ReqMode = S;
  SwitchApplications(p.ctx, p.sw);
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.proc->ReqMode, I);
  EXPECT_EQ(p.notifier.messages, std::vector<std::string>{"Error1:Proc in Active!"});
}

// ---- Icons ----

TEST(IconTest, NumbersByKindAndMode) {
  // Pairs an icon function with the icon numbers it must return for Active, Inactive and Standby.
  struct Row {
    int (*icon)(uint8_t);
    int active, inactive, standby;
  };
  for (const Row& r : {Row{AppIcon, 2, 3, 1}, Row{ProcessorIcon, 38, 39, 37}, Row{VarSetIcon, 26, 27, 25},
                       Row{EFIcon, 6, 7, 5}}) {
    EXPECT_EQ(r.icon(A), r.active);
    EXPECT_EQ(r.icon(I), r.inactive);
    EXPECT_EQ(r.icon(S), r.standby);
    // Code 4 is not one of the three modes yet maps to the Active icon.
    EXPECT_EQ(r.icon(4), r.active);  // codes above 2 show as Active
  }
}

// ---- Processors ----

struct ProcCase {
  // The application's mode, written to both of its fields, and the processor's modes before the
  // switch.
  uint8_t app, act, req;
  uint8_t act_after, req_after;
  // The one message expected; an empty string is tested through its first character.
  const char* message;  // "" for none
};

class ProcessorSwitch : public ::testing::TestWithParam<ProcCase> {};

// SwitchProcessor alone, without the processor's sets or functions.
TEST_P(ProcessorSwitch, FollowsTheApplicationMode) {
  const ProcCase& c = GetParam();
  Plant p;
  p.app->ActMode = p.app->ReqMode = c.app;
  p.proc->ActMode = c.act;
  p.proc->ReqMode = c.req;
  SwitchProcessor(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.proc->ActMode, c.act_after);
  EXPECT_EQ(p.proc->ReqMode, c.req_after);
  // A non-empty message must be the only one raised; otherwise no message at all may appear.
  if (*c.message)
    EXPECT_EQ(p.notifier.messages, std::vector<std::string>{c.message});
  else
    EXPECT_TRUE(p.notifier.messages.empty());
}

// Two traces. Under an Inactive application, a Standby processor asking for Active ends Inactive
// in both modes without a message. Under a Standby application, an Active request is refused but
// kept, the mode in force stays, and Error7 is raised.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProcessorSwitch,
    ::testing::Values(ProcCase{A, I, A, A, A, ""}, ProcCase{A, A, S, S, S, ""}, ProcCase{A, S, I, I, I, ""},
                      ProcCase{I, S, A, I, I, ""}, ProcCase{S, I, S, S, S, ""}, ProcCase{S, S, I, I, I, ""},
                      ProcCase{S, S, A, S, A, "Error7:Pr change to Active, when app in StandBy!"},
                      ProcCase{S, I, A, I, A, "Error7:Pr change to Active, when app in StandBy!"}));

// The refused Active request stands, so the refusal is repeated on every processor cycle and never
// logged.
TEST(ProcessorSwitchTest, Error7IsShownAtEveryCycleWhileTheRequestStands) {
  StationPlant p;
  p.app->ActMode = p.app->ReqMode = S;
  p.proc->ActMode = S;
  p.proc->ReqMode = A;
  // A period of 2 steps with a countdown of 1 makes the processor run on the first tick and every
  // second tick after it.
  p.proc->ProcPeriodSteps = 2;
  p.proc->StepCountdown = 1;
  p.Ticks(6);  // cycles at ticks 1, 3 and 5
  EXPECT_EQ(p.Messages("Error7:Pr change to Active, when app in StandBy!"), 3);
  EXPECT_EQ(p.notifier.messages.size(), 3u);
  EXPECT_EQ(p.proc->ActMode, S);
  EXPECT_EQ(p.proc->ReqMode, A);
  EXPECT_TRUE(p.Logged().empty());
}

// The processor and its contents switched in one call. An Inactive request clears the set, its
// member and the economic function, and zeroes their status fields.
TEST(ProcessorSwitchTest, InactiveTakesSetsMembersAndFunctionsOff) {
  Plant p;
  const int cv = p.Var(kCV);
  const int s = p.Set({cv});
  p.S(s).status = 1;
  p.V(cv).varStatus = kVarStatusOutOfRange;
  TEF& ef = AddEF(*p.proc, 1);
  ef.ActMode = ef.ReqMode = A;
  ef.status = kEFNotAllActive;
  p.proc->ReqMode = I;
  SwitchProcessorAndContents(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.S(s).ReqMode, I);
  EXPECT_EQ(p.S(s).status, 0);
  EXPECT_EQ(p.V(cv).ActMode, I);
  EXPECT_EQ(p.V(cv).ReqMode, I);
  EXPECT_EQ(p.V(cv).varStatus, 0);
  EXPECT_EQ(ef.ActMode, I);
  EXPECT_EQ(ef.ReqMode, I);
  EXPECT_EQ(ef.status, 0);
}

// ---- Variable sets and their members ----

TEST(SetSwitchTest, ASetBecomingActiveLeavesItsMVsInactiveAndActivatesTheRestInTheSameCycle) {
  // A set turning Active activates its CV, DV and POV in the same call, both modes. The MV stays
  // Inactive, and its earlier Active request is cleared; no message is raised.
  Plant p;
  const int cv = p.Var(kCV, I), mv = p.Var(kMV, I), dv = p.Var(kDV, I), pov = p.Var(kPOV, I);
  const int s = p.Set({cv, mv, dv, pov}, I);
  p.V(mv).ReqMode = A;  // an earlier request of the MV does not survive the set's start
  // A model of set s with the MV as its only row and the CV as its only column, linked at cell (1,
  // 1).
  TTuning& m = p.Model(s, {mv}, {cv});
  Plant::Link(m, 1, 1);
  p.S(s).ReqMode = A;
  SwitchProcessorAndContents(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.S(s).ActMode, A);
  for (int v : {cv, dv, pov}) {
    EXPECT_EQ(p.V(v).ActMode, A) << v;
    EXPECT_EQ(p.V(v).ReqMode, A) << v;
  }
  EXPECT_EQ(p.V(mv).ActMode, I);
  EXPECT_EQ(p.V(mv).ReqMode, I);
  EXPECT_TRUE(p.notifier.messages.empty());
  EXPECT_TRUE(p.sw.iconsStale);
}

// Request code 3 on an Active set is normalised to kModeActive, and the member keeps Active.
TEST(SetSwitchTest, AnActiveSetSwitchedAgainKeepsItsMembers) {
  Plant p;
  const int cv = p.Var(kCV);
  const int s = p.Set({cv});
  // Stands for Active; the set's request is expected to end as kModeActive.
  p.S(s).ReqMode = 3;  // an odd code for Active
  SwitchVarSet(*p.app, *p.proc, s, p.sw);
  EXPECT_EQ(p.S(s).ActMode, A);
  EXPECT_EQ(p.S(s).ReqMode, A);
  EXPECT_EQ(p.V(cv).ActMode, A);
}

// Each case gives the processor's mode, the set's request and the expected set mode.
TEST(SetSwitchTest, FollowsItsProcessor) {
  struct Case {
    uint8_t proc, req, act_after;
  };
  // A Standby processor still lets the set go Active. An Inactive processor forces the set off
  // even when it asks for Active. In that case the member goes off too and its varStatus returns
  // to 0.
  for (const Case& c : {Case{A, A, A}, Case{S, A, A}, Case{A, I, I}, Case{I, A, I}}) {
    Plant p;
    const int cv = p.Var(kCV);
    const int s = p.Set({cv}, I);
    p.V(cv).varStatus = 1;
    p.proc->ActMode = c.proc;
    p.S(s).ReqMode = c.req;
    SwitchVarSet(*p.app, *p.proc, s, p.sw);
    EXPECT_EQ(p.S(s).ActMode, c.act_after);
    if (c.act_after == I) {
      EXPECT_EQ(p.S(s).ReqMode, I);
      EXPECT_EQ(p.V(cv).ActMode, I);
      EXPECT_EQ(p.V(cv).varStatus, 0);
    }
  }
}

// A Standby request on an Active set raises one Error9 for the set. It also raises one Error11 for
// each of the two members asking something else, and those members keep their modes.
TEST(SetSwitchTest, StandbySetShowsError9AndError11ForEachDifferingMember) {
  Plant p;
  const int cv = p.Var(kCV), dv = p.Var(kDV), pov = p.Var(kPOV);
  const int s = p.Set({cv, dv, pov});
  p.S(s).ReqMode = S;
  p.V(dv).ReqMode = I;
  p.V(pov).ReqMode = I;
  SwitchProcessorAndContents(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.S(s).ActMode, S);
  EXPECT_EQ(p.Messages("Error9:VS in standby!"), 1);
  EXPECT_EQ(p.Messages("Error11:VS in StandBy!"), 2);
  EXPECT_EQ(p.V(dv).ActMode, A);  // unchanged
}

// A POV taking Standby inside an Active set does take it, and raises exactly Error12.
TEST(SetSwitchTest, AVariableTakingStandbyInAnActiveSetShowsError12) {
  Plant p;
  const int pov = p.Var(kPOV);
  const int s = p.Set({pov});
  p.V(pov).ReqMode = S;
  SwitchVarInSet(*p.app, *p.proc, s, pov, p.sw);
  EXPECT_EQ(p.V(pov).ActMode, S);
  EXPECT_EQ(p.notifier.messages, std::vector<std::string>{"Error12:PV in StandBy!"});
}

// The third Set argument marks the DV essential. Its Inactive request takes the set off and,
// because the set is essential, the processor too. The unrelated set goes down with the processor,
// all in one call.
TEST(SetSwitchTest, EssentialMemberTakesItsSetOffAndEssentialSetItsProcessorInTheSameCycle) {
  Plant p;
  const int cv = p.Var(kCV), dv = p.Var(kDV);
  const int s = p.Set({cv, dv}, A, {dv});
  const int other = p.Set({p.Var(kPOV)});
  p.S(s).VSEssential = 1;
  p.V(dv).ReqMode = I;
  SwitchProcessorAndContents(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.S(s).ReqMode, I);
  EXPECT_EQ(p.V(cv).ActMode, I);
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.proc->ReqMode, I);
  EXPECT_EQ(p.S(other).ActMode, I);
}

// The same essential member in a set not marked VSEssential: the set goes off, but the processor
// stays Active.
TEST(SetSwitchTest, AnEssentialMemberOfANonEssentialSetLeavesTheProcessorOn) {
  Plant p;
  const int cv = p.Var(kCV), dv = p.Var(kDV);
  const int s = p.Set({cv, dv}, A, {dv});
  p.V(dv).ReqMode = I;
  SwitchProcessorAndContents(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.proc->ActMode, A);
}

// ---- MVs through the model ----

class MVActivation : public ::testing::Test {
 protected:
  // The CV is Active. The MV is Inactive, asks for Active and starts with varStatus
  // kVarStatusNoCV, which a successful activation clears.
  MVActivation() {
    cv = p.Var(kCV);
    mv = p.Var(kMV, I);
    s = p.Set({cv, mv});
    p.V(mv).ReqMode = A;
    p.V(mv).varStatus = kVarStatusNoCV;
  }
  // Switches through the processor, the path a cycle takes.
  void Switch() { SwitchProcessorAndContents(*p.app, *p.proc, p.sw); }

  Plant p;
  int cv = 0, mv = 0, s = 0;
};

// A linked cell from the MV to a CV asking for Active activates the MV and brings that CV into
// force as well.
TEST_F(MVActivation, AControlCellTowardsACVAskingForActiveActivatesBoth) {
  TTuning& m = p.Model(s, {mv}, {cv});
  Plant::Link(m, 1, 1);
  p.V(cv).ActMode = I;  // asks for Active, not yet in force
  SwitchVarInSet(*p.app, *p.proc, s, mv, p.sw);
  EXPECT_EQ(p.V(mv).ActMode, A);
  EXPECT_EQ(p.V(mv).ReqMode, A);
  EXPECT_EQ(p.V(mv).varStatus, 0);
  EXPECT_EQ(p.V(cv).ActMode, A);
}

struct NoCellCase {
  // Used as the test's name suffix by the generator passed to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  // Passed as the cell's fourth Link argument; typ is the cell type.
  uint8_t ctrl;
  int32_t typ;
  uint8_t cv_request;
  // A non-zero value builds the model on that set number instead.
  int model_set;  // 0: the MV's set
};

class MVWithoutUsableCell : public MVActivation, public ::testing::WithParamInterface<NoCellCase> {};

// Each case leaves the MV without a cell it may use. The MV is withdrawn in both modes, and
// varStatus, set to 1 beforehand, is rewritten to kVarStatusNoCV.
TEST_P(MVWithoutUsableCell, IsWithdrawnWithStatus7) {
  const NoCellCase& c = GetParam();
  TTuning& m = p.Model(c.model_set ? c.model_set : s, {mv}, {cv});
  Plant::Link(m, 1, 1, c.ctrl, c.typ);
  p.V(cv).ReqMode = c.cv_request;
  p.V(mv).varStatus = 1;
  SwitchVarInSet(*p.app, *p.proc, s, mv, p.sw);
  EXPECT_EQ(p.V(mv).ActMode, I);
  EXPECT_EQ(p.V(mv).ReqMode, I);
  EXPECT_EQ(p.V(mv).varStatus, kVarStatusNoCV);
}

// Each row breaks one condition. Row 1: no link. Row 2: a cell code of 2. Row 3: an undefined cell
// type. Row 4: a CV that asks for Inactive. Row 5: a model attached to set 7 rather than the MV's
// set.
INSTANTIATE_TEST_SUITE_P(Cases, MVWithoutUsableCell,
                         ::testing::Values(NoCellCase{"NoLink", 0, kCellLinear, A, 0},
                                           NoCellCase{"PredictionOnly", 2, kCellLinear, A, 0},
                                           NoCellCase{"UndefinedCell", 1, kCellNoLink, A, 0},
                                           NoCellCase{"CVNotAsking", 1, kCellLinear, I, 0},
                                           NoCellCase{"ModelOfAnotherSet", 1, kCellLinear, A, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// The MV appears in two rows. Row 1 links cv and cv2; row 2 links cv3. Only row 1 is used: cv2
// comes into force, and cv3 stays Inactive though it asked for Active.
TEST_F(MVActivation, OnlyTheFirstActivatingRowIsUsedButAllItsColumns) {
  const int cv2 = p.Var(kCV, I), cv3 = p.Var(kCV, I);
  p.V(cv2).ReqMode = A;
  p.V(cv3).ReqMode = A;
  TTuning& m = p.Model(s, {mv, mv}, {cv, cv2, cv3});
  Plant::Link(m, 1, 1);
  Plant::Link(m, 1, 2);
  Plant::Link(m, 2, 3);
  SwitchVarInSet(*p.app, *p.proc, s, mv, p.sw);
  EXPECT_EQ(p.V(mv).ActMode, A);
  EXPECT_EQ(p.V(cv2).ActMode, A);
  EXPECT_EQ(p.V(cv3).ActMode, I);
}

TEST_F(MVActivation, AModelWhoseTablesPointNowhereIsReadSafely) {
  // Row variables are the MV and the number 99; column variables are 0 and the CV.
  TTuning& m = p.Model(s, {mv, 99}, {0, cv});
  Plant::Link(m, 1, 1);  // column variable 0: no variable
  Plant::Link(m, 2, 2);
  // Leaves HVID with one entry, so the second row, the only one reaching the CV, has no variable.
  m.HVID.pop_back();  // a row without a variable: not read
  Switch();
  EXPECT_EQ(p.V(mv).ActMode, I);
  EXPECT_EQ(p.V(mv).varStatus, kVarStatusNoCV);
}

// Without calling SwitchVarInSet directly, the processor switch alone activates the waiting MV
// through its model cell.
TEST_F(MVActivation, AnMVAskingForActiveIsActivatedByTheCycleSwitch) {
  TTuning& m = p.Model(s, {mv}, {cv});
  Plant::Link(m, 1, 1);
  Switch();
  EXPECT_EQ(p.V(mv).ActMode, A);
}

// ---- Variables regardless of sets ----

TEST(VariableSwitchTest, ActiveIsTakenInTheFirstActiveSetHoldingIt) {
  // The POV belongs to an Inactive, a Standby and an Active set. Its Active request succeeds
  // through s3, the only Active set holding it.
  Plant p;
  const int pov = p.Var(kPOV, I);
  p.Set({pov}, I);
  p.Set({pov}, S);
  const int s3 = p.Set({pov});
  p.V(pov).ReqMode = A;
  SwitchVariable(*p.app, *p.proc, pov, p.sw);
  EXPECT_EQ(p.V(pov).ActMode, A);
  p.S(s3).ActMode = I;
  p.V(pov).ActMode = I;
  SwitchVariable(*p.app, *p.proc, pov, p.sw);  // no Active set holds it: the request is withdrawn
  EXPECT_EQ(p.V(pov).ActMode, I);
  EXPECT_EQ(p.V(pov).ReqMode, I);
}

// The MV is essential in s1 and s2, so its Inactive request switches both off. s3, where it is not
// essential, keeps Active.
TEST(VariableSwitchTest, InactiveSwitchesOffEveryActiveSetWhereItIsEssential) {
  Plant p;
  const int mv = p.Var(kMV), cv = p.Var(kCV);
  const int s1 = p.Set({mv, cv}, A, {mv});
  const int s2 = p.Set({mv}, A, {mv});
  const int s3 = p.Set({mv, cv});  // not essential here
  p.V(mv).ReqMode = I;
  p.V(mv).varStatus = kVarStatusWDInit;
  SwitchVariable(*p.app, *p.proc, mv, p.sw);
  EXPECT_EQ(p.V(mv).ActMode, I);
  EXPECT_EQ(p.S(s1).ActMode, I);
  EXPECT_EQ(p.S(s2).ActMode, I);
  EXPECT_EQ(p.S(s3).ActMode, A);
}

// Equal modes raise nothing. A Standby request raises Error13 and leaves the POV Active.
TEST(VariableSwitchTest, StandbyShowsError13AndEqualModesNothing) {
  Plant p;
  const int pov = p.Var(kPOV);
  p.Set({pov});
  SwitchVariable(*p.app, *p.proc, pov, p.sw);
  EXPECT_TRUE(p.notifier.messages.empty());
  p.V(pov).ReqMode = S;
  SwitchVariable(*p.app, *p.proc, pov, p.sw);
  EXPECT_EQ(p.notifier.messages, std::vector<std::string>{"Error13:PV in StandBy!"});
  EXPECT_EQ(p.V(pov).ActMode, A);
}

// Member 42 points at no variable, and the numbers 0, 101, 9 and 3 match no variable, set or
// function; each is passed over. The final switch still applies the set's Inactive request to the
// set and its real member.
TEST(VariableSwitchTest, NumbersOutsideTheCollectionsAreIgnored) {
  Plant p;
  const int pov = p.Var(kPOV);
  const int s = p.Set({pov});
  p.S(s).VarID.push_back(42);  // a member whose variable is gone
  p.S(s).VarOrder.push_back(42);
  p.S(s).Essential.push_back(true);
  p.S(s).ReqMode = I;
  SwitchVariable(*p.app, *p.proc, 0, p.sw);
  SwitchVariable(*p.app, *p.proc, 101, p.sw);
  SwitchVarInSet(*p.app, *p.proc, 9, pov, p.sw);
  SwitchVarSet(*p.app, *p.proc, 0, p.sw);
  SwitchEF(*p.proc, 3, p.sw);
  SwitchProcessorAndContents(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.V(pov).ActMode, I);
}

// ---- Economic functions ----

TEST(EFSwitchTest, TakesItsRequestUnlessTheProcessorIsInactive) {
  // An economic function asking for Active gets it under an Active or a Standby processor. An
  // Inactive processor forces it off and overwrites its request.
  for (uint8_t proc_mode : {A, S, I}) {
    Plant p;
    TEF& ef = AddEF(*p.proc, 1);
    ef.ReqMode = A;
    p.proc->ActMode = proc_mode;
    SwitchEF(*p.proc, 1, p.sw);
    EXPECT_EQ(ef.ActMode, proc_mode == I ? I : A);
    EXPECT_EQ(ef.ReqMode, proc_mode == I ? I : A);
  }
}

}  // namespace
}  // namespace velmora
