// Tests of the status stage: counters, base statuses, watchdogs, measurement checks, functions.
#include "engine/status_determination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/measurement_checks.h"
#include "engine/watchdog_checks.h"
#include "plant_fixture.h"

namespace velmora {
namespace {

using testing::Plant;
using testing::StationPlant;

// Short names for the three mode codes, used in the cases and expectations below.
constexpr uint8_t A = kModeActive, I = kModeInactive, S = kModeStandby;

// A processor whose status stage runs on its own, cycle by cycle.
class StatusTest : public ::testing::Test {
 protected:
  // One pass of the status stage for the plant's single processor. counters carries over between
  // calls, which is how consecutive cycles are counted.
  void Cycle() { DetermineStatus(*p.app, *p.proc, counters, p.sw); }
  // An Active MV and CV of set s linked by a control cell, so the set and the CV have what they need.
  void ControlPair(int s, int mv, int cv) { Plant::Link(p.Model(s, {mv}, {cv}), 1, 1); }

  // Builds variables, sets and models on one application and processor, and supplies the switching
  // object p.sw.
  Plant p;
  // Kept outside the processor and shared by all Cycle calls of a test; each fixture starts it
  // empty.
  ProcessorStatusCounters counters;
};

// ---- Counters ----

TEST_F(StatusTest, ASetWithoutMVsAndThenItsProcessorAreSwitchedOffOnTheirFifthCycles) {
  const int pov = p.Var(kPOV);
  // The set holds only a POV, so it has no MV at all.
  const int s = p.Set({pov});
  // Four cycles without an MV leave the set Active with its normal status.
  for (int cycle = 1; cycle <= 4; ++cycle) {
    Cycle();
    ASSERT_EQ(p.S(s).ActMode, A) << cycle;
    EXPECT_EQ(p.S(s).status, kVarSetOn);
  }
  Cycle();  // fifth: the set goes; the processor's count of cycles without a set starts
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.S(s).ReqMode, I);
  EXPECT_EQ(p.S(s).status, kVarSetNoMV);
  // Switching the set off also takes its member variable out and resets the set's no-MV count to
  // 0.
  EXPECT_EQ(p.V(pov).ActMode, I);
  EXPECT_EQ(counters.NoMV(p.S(s)), 0);
  // The fifth cycle counted the processor's first cycle without an Active set; cycles 2 to 4 leave
  // it Active.
  for (int cycle = 2; cycle <= 4; ++cycle) {
    Cycle();
    ASSERT_EQ(p.proc->ActMode, A) << cycle;
    EXPECT_EQ(p.S(s).status, kVarSetNoMV);  // an Inactive set keeps "Нет MV!"
  }
  // Both KPIs are preset, to show that the switch-off zeroes them.
  p.proc->KPIPr = 40;
  p.S(s).KPIVS = 40;
  Cycle();
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.proc->ReqMode, I);
  EXPECT_EQ(p.proc->status, kProcNoActiveSets);
  EXPECT_EQ(p.proc->KPIPr, 0);
  EXPECT_EQ(p.S(s).KPIVS, 0);
  // Once the processor is switched off, its no-set count goes back to 0.
  EXPECT_EQ(counters.noSet, 0);
}

TEST_F(StatusTest, AnActiveMVResetsTheNoMVCount) {
  const int mv = p.Var(kMV), cv = p.Var(kCV);
  const int s = p.Set({mv, cv});
  ControlPair(s, mv, cv);
  // While the MV is Active, the no-MV count stays at 0.
  for (int cycle = 0; cycle < 3; ++cycle) Cycle();
  EXPECT_EQ(counters.NoMV(p.S(s)), 0);
  p.V(mv).ActMode = I;
  // The MV is taken out as an operator would, Inactive with the Off status, and four cycles count
  // 4.
  p.V(mv).varStatus = kVarStatusOff;
  for (int cycle = 0; cycle < 4; ++cycle) Cycle();
  EXPECT_EQ(counters.NoMV(p.S(s)), 4);
  p.V(mv).ActMode = A;
  // One cycle with the MV back resets the count before it reaches 5, so the set stays Active.
  Cycle();
  EXPECT_EQ(counters.NoMV(p.S(s)), 0);
  EXPECT_EQ(p.S(s).ActMode, A);
}

TEST_F(StatusTest, OnlyConsecutiveActiveCyclesCount) {
  const int s = p.Set({p.Var(kPOV)});
  for (int cycle = 0; cycle < 4; ++cycle) Cycle();
  // One Inactive cycle breaks the run. Afterwards the set needs five fresh Active cycles, so four
  // leave it Active and the fifth switches it off.
  p.S(s).ActMode = I;  // switched off and on again by the operator
  Cycle();
  p.S(s).ActMode = A;
  for (int cycle = 0; cycle < 4; ++cycle) Cycle();
  EXPECT_EQ(p.S(s).ActMode, A);
  Cycle();
  EXPECT_EQ(p.S(s).ActMode, I);
}

TEST_F(StatusTest, AProcessorWithoutAnySetIsSwitchedOffOnItsFifthCycle) {
  // With no set at all, the count reaches 4 after four cycles, and the fifth switches the
  // processor off.
  for (int cycle = 1; cycle <= 4; ++cycle) Cycle();
  EXPECT_EQ(p.proc->ActMode, A);
  EXPECT_EQ(counters.noSet, 4);
  Cycle();
  EXPECT_EQ(p.proc->ActMode, I);
  EXPECT_EQ(p.proc->status, kProcNoActiveSets);
}

TEST_F(StatusTest, CountersWaitWhileTheProcessorIsInStandby) {
  Cycle();
  Cycle();
  // A cycle in Standby resets the count from 2 to 0 and keeps the processor in Standby.
  p.proc->ActMode = S;
  Cycle();
  EXPECT_EQ(counters.noSet, 0);
  EXPECT_EQ(p.proc->ActMode, S);
}

TEST(StatusCountersTest, AreHeldPerProcessorAndSetWhereverTheyStand) {
  TApp app;
  TProcessor& first = AddProcessor(app, 1);
  TProcessor& second = AddProcessor(app, 2);
  TVarSet& gone = AddVarSet(second, 1);
  TVarSet& kept = AddVarSet(second, 2);
  StatusCounters c;
  // Counters are keyed by the element, not by its number, so they follow processors and sets as
  // these are renumbered.
  c.At(first).noSet = 3;
  c.At(second).NoMV(kept) = 4;
  c.At(second).NoMV(gone) = 2;
  // The set is removed without telling the counters; the kept set moves to number 1 and its count
  // of 4 moves with it.
  second.varsets.Remove(1);
  // The first processor's entry is forgotten before the processor is removed.
  c.Forget(first);
  app.processors.Remove(1);
  // The second processor, now number 1, keeps its own counters; its remaining set keeps its count.
  EXPECT_EQ(c.At(app.proc(1)).noSet, 0);
  EXPECT_EQ(c.At(app.proc(1)).NoMV(app.proc(1).varsets[1]), 4);
  // A processor made in the first one's place starts at zero.
  TProcessor& fresh = AddProcessor(app, 1);
  // Find returns null for an element never counted, while At creates an entry starting at zero.
  EXPECT_EQ(c.Find(fresh), nullptr);
  EXPECT_EQ(c.At(fresh).noSet, 0);
  // The former second processor is now number 2 again, after the fresh one took number 1; Reset
  // empties its set counts.
  c.Reset(app.proc(2));
  EXPECT_EQ(c.At(app.proc(2)).noMV.size(), 0u);
}

// ---- Base statuses ----

TEST(BaseStatusTest, ActiveElementsAreOkAndInactiveOnesKeepOnlyTheirLastingCodes) {
  struct Case {
    uint8_t mode, before, after;
  };
  // Each case is a POV's mode, its status before and its status after. Active and Standby
  // variables get 1 whatever they had. An Inactive one keeps 2, 6, 7, 102 or 108 and drops the
  // other codes listed to 0.
  const Case cases[] = {{A, 0, 1},     {S, 13, 1},  {A, 102, 1},   {I, 1, 0},  {I, 2, 2},
                        {I, 6, 6},     {I, 7, 7},   {I, 11, 0},    {I, 13, 0}, {I, 101, 0},
                        {I, 102, 102}, {I, 106, 0}, {I, 108, 108}, {I, 109, 0}};
  Plant p;
  std::vector<int> vars;
  for (const Case& c : cases) {
    vars.push_back(p.Var(kPOV, c.mode));
    p.V(vars.back()).varStatus = c.before;
  }
  // All the variables go into one set, so a single SetBaseStatuses call covers them.
  p.Set(vars);
  SetBaseStatuses(*p.proc);
  for (std::size_t i = 0; i < vars.size(); ++i)
    EXPECT_EQ(p.V(vars[i]).varStatus, cases[i].after)
        << "mode " << int(cases[i].mode) << " status " << int(cases[i].before);
}

TEST(BaseStatusTest, SetsAndFunctions) {
  struct Case {
    uint8_t mode, before, after;
  };
  // Active and Standby sets get 1, and an Inactive set keeps 2 but drops 1 to 0. Active and
  // Standby functions get 10, and an Inactive one keeps 1 but drops 10 and 11 to 0.
  const Case sets[] = {{A, 0, 1}, {S, 2, 1}, {I, 2, 2}, {I, 1, 0}};
  const Case efs[] = {{A, 0, 10}, {S, 1, 10}, {I, 1, 1}, {I, 10, 0}, {I, 11, 0}};
  Plant p;
  for (const Case& c : sets) {
    const int s = p.Set({}, c.mode);
    p.S(s).status = c.before;
  }
  for (const Case& c : efs) {
    TEF& ef = AddEF(*p.proc, p.proc->EFN() + 1);
    ef.ActMode = c.mode;
    ef.status = c.before;
  }
  SetBaseStatuses(*p.proc);
  // Sets and functions are numbered from 1 in the order they were added.
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(p.S(s).status, sets[s - 1].after) << s;
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(p.proc->efs[f].status, efs[f - 1].after) << f;
}

// ---- MV watchdogs ----

struct WatchdogCase {
  // The code in the watchdog link before the check.
  int32_t value;
  uint8_t action;
  uint8_t status;
  uint8_t act, req;  // the MV's modes after the check
  // The processor's requested mode after the check.
  uint8_t proc_req;
};

class MVWatchdog : public StatusTest, public ::testing::WithParamInterface<WatchdogCase> {};

TEST_P(MVWatchdog, CodeGivesStatusAndAction) {
  const WatchdogCase& c = GetParam();
  const int mv = p.Var(kMV);
  p.Set({mv});
  TWDLink& link = AddWDLink(*p.proc, 1);
  link.VarID = mv;
  link.Value = c.value;
  link.Action = c.action;
  // The check is called directly, outside a cycle, to see one code's effect.
  CheckMVWatchdogs(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.V(mv).varStatus, c.status);
  EXPECT_EQ(p.V(mv).ActMode, c.act);
  EXPECT_EQ(p.V(mv).ReqMode, c.req);
  EXPECT_EQ(p.proc->ReqMode, c.proc_req);
  // The check moves Value into PrevValue and clears Value, so a tag that is not refreshed reads 0
  // on the next check.
  EXPECT_EQ(p.proc->wdlinks[0].PrevValue, c.value);
  EXPECT_EQ(p.proc->wdlinks[0].Value, 0);
}

// Code 0 gives 2: Ignore and ShedOS keep the MV, ShedMV takes it out, and ShedController takes out
// the processor as well, leaving status 0. Codes 1 to 3 give 3 to 5 and take the MV out. 10 gives
// 108 and leaves ReqMode Active. 11 gives 109 and stays Active. 12, -1 and 4 give 6; with 4,
// ShedController does not reach the processor.
INSTANTIATE_TEST_SUITE_P(
    Codes, MVWatchdog,
    ::testing::Values(WatchdogCase{0, kWDIgnore, 2, A, A, A}, WatchdogCase{0, kWDShedOS, 2, A, A, A},
                      WatchdogCase{0, kWDShedMV, 2, I, I, A},
                      // The processor goes, and its members' statuses with it.
                      WatchdogCase{0, kWDShedController, 0, I, I, I}, WatchdogCase{1, kWDIgnore, 3, I, I, A},
                      WatchdogCase{2, kWDIgnore, 4, I, I, A}, WatchdogCase{3, kWDIgnore, 5, I, I, A},
                      WatchdogCase{10, kWDIgnore, 108, I, A, A}, WatchdogCase{11, kWDIgnore, 109, A, A, A},
                      WatchdogCase{12, kWDIgnore, 6, I, I, A}, WatchdogCase{-1, kWDIgnore, 6, I, I, A},
                      WatchdogCase{4, kWDShedController, 6, I, I, A}));

TEST_F(StatusTest, AWatchdogTagThatStopsBeingRefreshedGivesNoConnectionNextCycle) {
  const int mv = p.Var(kMV), cv = p.Var(kCV);
  const int s = p.Set({mv, cv});
  ControlPair(s, mv, cv);
  TWDLink& link = AddWDLink(*p.proc, 1);
  link.VarID = mv;
  link.Value = 11;
  // In the first cycle code 11 gives the Remote status and the MV stays Active.
  Cycle();
  EXPECT_EQ(p.V(mv).varStatus, kVarStatusRemote);
  EXPECT_EQ(p.V(mv).ActMode, A);
  Cycle();  // no read in between
  EXPECT_EQ(p.V(mv).varStatus, kVarStatusWDNoConnection);
  // The second cycle sees the 0 left by the first check, which gives no connection, and stores 0
  // as the previous value.
  EXPECT_EQ(p.proc->wdlinks[0].PrevValue, 0);
}

TEST_F(StatusTest, WatchdogsActOnlyOnActiveMVsOfAnActiveProcessor) {
  const int on = p.Var(kMV), off = p.Var(kMV, I);
  p.Set({on, off});
  for (int v : {on, off}) {
    TWDLink& link = AddWDLink(*p.proc, p.proc->WDNum() + 1);
    link.VarID = v;
    link.Value = 3;
  }
  // A link to a variable number the processor lacks still has its value consumed once the
  // processor is Active.
  AddWDLink(*p.proc, 3).VarID = 77;  // no such variable
  p.proc->wdlinks[2].Value = 1;
  // In Standby no link is consumed, and the MV is untouched.
  p.proc->ActMode = S;
  CheckMVWatchdogs(*p.app, *p.proc, p.sw);
  EXPECT_EQ(p.proc->wdlinks[0].Value, 3);  // not consumed in Standby
  EXPECT_EQ(p.V(on).ActMode, A);
  p.proc->ActMode = A;
  CheckMVWatchdogs(*p.app, *p.proc, p.sw);
  // Code 3 takes the Active MV out with WDLoopOff, while the Inactive MV keeps its Off status.
  EXPECT_EQ(p.V(on).varStatus, kVarStatusWDLoopOff);
  EXPECT_EQ(p.V(off).varStatus, kVarStatusOff);
  for (const auto& link : p.proc->wdlinks) EXPECT_EQ(link.Value, 0);
}

// ---- Processor watchdog ----

struct AliveCase {
  // The counter sent to the echo and the counter read back.
  int32_t is_alive, he_is_alive;
  double alive_time;
  uint8_t status;  // from 1
  // The sent counter after the check.
  int32_t next;
};

class ProcessorWatchdog : public ::testing::TestWithParam<AliveCase> {};

TEST_P(ProcessorWatchdog, StatusAndCounter) {
  const AliveCase& c = GetParam();
  Plant p;
  p.proc->status = kProcOn;
  p.proc->isAlive = c.is_alive;
  p.proc->heIsAlive = c.he_is_alive;
  p.proc->AliveTime = c.alive_time;
  // Each case starts from the On status.
  CheckProcessorWatchdog(*p.proc);
  EXPECT_EQ(p.proc->status, c.status);
  EXPECT_EQ(p.proc->isAlive, c.next);
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The counter steps by one and wraps from 99 to 1; 0 or a negative value becomes 1. A matching
// echo keeps status 1. A gap above AliveTime gives 4, and a smaller gap gives 3: 10−4=6 above 5
// gives 4, and 10−5=5 gives 3. kMax−kMin, about 4.29e9, lies above 1e9 and below 5e9, so the gap
// is taken without int32 overflow.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorWatchdog,
                         ::testing::Values(AliveCase{0, 0, 0, 1, 1}, AliveCase{0, 5, 0, 1, 1},
                                           AliveCase{1, 0, 0, 4, 2}, AliveCase{10, 4, 5, 4, 11},
                                           AliveCase{10, 5, 5, 3, 11}, AliveCase{10, 10, 0, 1, 11},
                                           AliveCase{98, 98, 0, 1, 99}, AliveCase{99, 99, 0, 1, 1},
                                           AliveCase{-7, 0, 0, 1, 1}, AliveCase{kMax, kMin, 1e9, 4, 1},
                                           AliveCase{kMax, kMin, 5e9, 3, 1}));

TEST(ProcessorWatchdogTest, WithoutEchoStatus4FromTheSecondCycle) {
  Plant p;
  p.proc->status = kProcOn;
  // The first check with no echo leaves the status On.
  CheckProcessorWatchdog(*p.proc);
  EXPECT_EQ(p.proc->status, kProcOn);
  for (int cycle = 2; cycle <= 4; ++cycle) {
    p.proc->status = kProcOn;  // the cycle sets 1 before the status stage
    CheckProcessorWatchdog(*p.proc);
    EXPECT_EQ(p.proc->status, kProcWatchdogError) << cycle;
  }
}

TEST(ProcessorWatchdogTest, AnEchoWithinOneCycleKeepsTheCountersEqualAcrossTheWrap) {
  Plant p;
  // 250 cycles wrap the counter from 99 to 1 twice, and with a prompt echo the status stays On and
  // the counter stays within 1 to 99.
  for (int cycle = 0; cycle < 250; ++cycle) {
    p.proc->status = kProcOn;
    CheckProcessorWatchdog(*p.proc);
    ASSERT_EQ(p.proc->status, kProcOn) << cycle;
    ASSERT_GE(p.proc->isAlive, 1);
    ASSERT_LE(p.proc->isAlive, 99);
    p.proc->heIsAlive = p.proc->isAlive;  // written, echoed and read back before the next check
  }
}

TEST(ProcessorWatchdogTest, AnInactiveProcessorIsNotChecked) {
  Plant p;
  p.proc->ActMode = I;
  p.proc->isAlive = 5;
  // An Inactive processor keeps its counter and status untouched.
  CheckProcessorWatchdog(*p.proc);
  EXPECT_EQ(p.proc->isAlive, 5);
  EXPECT_EQ(p.proc->status, 0);
}

// ---- CVs without MVs ----

TEST_F(StatusTest, ACVWithoutAnActiveMVGoesInactiveWithItsRequestStanding) {
  const int cv = p.Var(kCV), mv = p.Var(kMV, I);
  const int s = p.Set({cv, mv});
  ControlPair(s, mv, cv);
  // The CV goes Inactive but keeps ReqMode Active, so it can come back once its MV is Active
  // again.
  CheckCVsWithoutMV(*p.proc);
  EXPECT_EQ(p.V(cv).ActMode, I);
  EXPECT_EQ(p.V(cv).ReqMode, A);
  EXPECT_EQ(p.V(cv).varStatus, kVarStatusNoMV);
  p.V(mv).ActMode = A;
  p.V(cv).ActMode = A;
  CheckCVsWithoutMV(*p.proc);
  EXPECT_EQ(p.V(cv).ActMode, A);
  EXPECT_EQ(p.V(cv).varStatus, kVarStatusOk);
}

TEST_F(StatusTest, OnlyAControlCellWithATransferFunctionLinksAnMVToACV) {
  const int cv = p.Var(kCV), mv = p.Var(kMV), dv = p.Var(kDV);
  const int s = p.Set({cv, mv, dv});
  TTuning& m = p.Model(s, {mv, dv}, {cv});
  Plant::Link(m, 1, 1, 2);  // prediction only
  Plant::Link(m, 2, 1, 1);  // control cell, but from a DV
  // Neither link counts, so the CV goes Inactive even though an Active MV is in the set.
  CheckCVsWithoutMV(*p.proc);
  EXPECT_EQ(p.V(cv).ActMode, I);
}

TEST_F(StatusTest, ACVSharedByTwoModelsNeedsAnActiveMVInOnlyOneOfThem) {
  const int cv = p.Var(kCV), mv1 = p.Var(kMV), mv2 = p.Var(kMV, I);
  const int s = p.Set({cv, mv1, mv2});
  ControlPair(s, mv2, cv);  // model 1: its MV is out
  ControlPair(s, mv1, cv);  // model 2: its MV is in
  // The MV of the second model is enough to keep the CV Active with an Ok status.
  CheckCVsWithoutMV(*p.proc);
  EXPECT_EQ(p.V(cv).ActMode, A);
  EXPECT_EQ(p.V(cv).varStatus, kVarStatusOk);
}

// ---- CV, MV and DV checks ----

TEST_F(StatusTest, ACVAboveValidHLWithTimeLimit3IsSwitchedOffOnTheFourthCycleWith102) {
  const int cv = p.Var(kCV), mv = p.Var(kMV);
  const int s = p.Set({cv, mv});
  ControlPair(s, mv, cv);
  TVar& x = p.V(cv);
  x.timeLimit = 3;  // timeLimitLeft stays at its default 10000 and is cut to 3
  x.ValidHL = 100;
  x.ProcValue = x.OldValue = 150;
  // Each out-of-range cycle counts timeLimitLeft down from 3, to 2, 1 and 0, and raises AlarmH
  // while the reading stays above ValidHL.
  for (int cycle = 1; cycle <= 3; ++cycle) {
    Cycle();
    ASSERT_EQ(x.ActMode, A) << cycle;
    EXPECT_TRUE(x.AlarmH);
    EXPECT_FALSE(x.AlarmL);
    EXPECT_EQ(x.timeLimitLeft, 3 - cycle);
  }
  // The fourth cycle, with nothing left, switches the CV off in both modes.
  Cycle();
  EXPECT_TRUE(x.AlarmH);
  EXPECT_EQ(x.ActMode, I);
  EXPECT_EQ(x.ReqMode, I);
  EXPECT_EQ(x.varStatus, kVarStatusOutOfRange);
  // Its MV is left without an active CV in the same cycle.
  EXPECT_EQ(p.V(mv).varStatus, kVarStatusNoCV);
  EXPECT_EQ(p.V(mv).ActMode, I);
  Cycle();  // the status lasts while the CV is out
  EXPECT_EQ(x.varStatus, kVarStatusOutOfRange);
}

TEST_F(StatusTest, OneValidReadingRestoresTheTimeLimit) {
  const int dv = p.Var(kDV);
  const int s = p.Set({dv});
  TVar& x = p.V(dv);
  x.timeLimit = 2;
  x.ValidLL = 0;
  x.ProcValue = -1;
  // Two readings below ValidLL count the limit from 2 down to 0 and raise AlarmL.
  CheckSetMeasurements(*p.app, *p.proc, s, p.sw);
  CheckSetMeasurements(*p.app, *p.proc, s, p.sw);
  EXPECT_EQ(x.timeLimitLeft, 0);
  EXPECT_TRUE(x.AlarmL);
  x.ProcValue = 5;
  // One valid reading restores the full limit of 2 and clears the alarm.
  CheckSetMeasurements(*p.app, *p.proc, s, p.sw);
  EXPECT_EQ(x.timeLimitLeft, 2);
  EXPECT_FALSE(x.AlarmL);
  x.ProcValue = -1;
  // Three more bad readings count 2 down to 0 and then shed the DV.
  for (int cycle = 0; cycle < 3; ++cycle) CheckSetMeasurements(*p.app, *p.proc, s, p.sw);
  EXPECT_EQ(x.ActMode, I);
  EXPECT_EQ(x.varStatus, kVarStatusOutOfRange);
  EXPECT_EQ(x.OldValue, 0);  // a DV has no rate check
}

struct ConnectionCase {
  uint8_t role;
  int32_t bad_reads;  // reads of the value link in a row that were not Good
  // Whether the variable is expected to be switched off.
  bool shed;
};

class ConnectionCheck : public StatusTest, public ::testing::WithParamInterface<ConnectionCase> {};

// More than timeLimit bad reads switch a CV, DV or MV off with "Плохое соединение", as 102 does; the code
// lasts while the variable is out, and it comes back once asked again with Good reads.
TEST_P(ConnectionCheck, MoreThanTimeLimitBadReadsShedTheVariable) {
  const ConnectionCase c = GetParam();
  const int cv = p.Var(kCV), mv = p.Var(kMV);
  // The tested variable is the pair's CV, the pair's MV, or a third variable, a DV, added to the
  // set.
  const int x_id = c.role == kCV ? cv : c.role == kMV ? mv : p.Var(kDV);
  const int s = p.Set(c.role == kDV ? std::vector<int>{cv, mv, x_id} : std::vector<int>{cv, mv});
  ControlPair(s, mv, cv);
  TVar& x = p.V(x_id);
  x.timeLimit = 3;
  x.BadReadCount = c.bad_reads;
  // With timeLimit 3, three bad reads keep the variable and four shed it.
  Cycle();
  EXPECT_EQ(x.ActMode, c.shed ? I : A);
  EXPECT_EQ(x.ReqMode, c.shed ? I : A);
  EXPECT_EQ(x.varStatus, c.shed ? kVarStatusBadConnection : kVarStatusOk);
  if (!c.shed) return;
  Cycle();
  EXPECT_EQ(x.varStatus, kVarStatusBadConnection);

  x.BadReadCount = 0;  // Good reads again, and the operator asks for it
  x.ReqMode = A;
  for (int v : {cv, mv}) p.V(v).ReqMode = A;
  // The variable is switched back into the set after the operator's request, with the CV and MV as
  // well.
  SwitchVarInSet(*p.app, *p.proc, s, x_id, p.sw);
  for (int v : {cv, mv}) SwitchVarInSet(*p.app, *p.proc, s, v, p.sw);
  Cycle();
  EXPECT_EQ(x.ActMode, A);
  EXPECT_EQ(x.varStatus, kVarStatusOk);
}

INSTANTIATE_TEST_SUITE_P(Roles, ConnectionCheck,
                         ::testing::Values(ConnectionCase{kCV, 3, false}, ConnectionCase{kCV, 4, true},
                                           ConnectionCase{kDV, 3, false}, ConnectionCase{kDV, 4, true},
                                           ConnectionCase{kMV, 3, false}, ConnectionCase{kMV, 4, true}));

TEST_F(StatusTest, ANaNReadingCountsAsOutsideTheValidRange) {
  const int dv = p.Var(kDV);
  const int s = p.Set({dv});
  TVar& x = p.V(dv);
  // With a limit of 0, a single reading decides. NaN gives the out-of-range status but raises
  // neither alarm.
  x.timeLimit = 0;
  x.ProcValue = std::nan("");
  CheckSetMeasurements(*p.app, *p.proc, s, p.sw);
  EXPECT_EQ(x.varStatus, kVarStatusOutOfRange);
  EXPECT_FALSE(x.AlarmH);
  EXPECT_FALSE(x.AlarmL);
}

struct RateCase {
  const char* name;
  uint8_t role;
  // The same step is added to the reading before each cycle.
  double step;  // change of the reading every cycle
  double deviation_low, deviation_hi;
  uint8_t status;  // after validateTime + 1 cycles; validateTime 2
};

class RateCheck : public StatusTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateCheck, SetsItsStatusOnceTheCountExceedsValidateTime) {
  const RateCase& c = GetParam();
  // The second variable completes a control pair, so the set and its roles stay valid.
  const int v = p.Var(c.role), other = p.Var(c.role == kCV ? kMV : kCV);
  const int s = p.Set({v, other});
  if (c.role == kCV)
    ControlPair(s, other, v);
  else
    ControlPair(s, v, other);
  TVar& x = p.V(v);
  x.deviationLow = c.deviation_low;
  x.deviationHi = c.deviation_hi;
  x.validateTime = 2;
  // The huge OutputError keeps the MV's output check from firing.
  x.OutputError = 1e9;
  // Two cycles, not more than validateTime, leave the status Ok; the third exceeds it.
  for (int cycle = 1; cycle <= 2; ++cycle) {
    x.ProcValue += c.step;
    Cycle();
    ASSERT_EQ(x.varStatus, kVarStatusOk) << cycle;
  }
  x.ProcValue += c.step;
  Cycle();
  EXPECT_EQ(x.varStatus, c.status);
  // Each check stores the current reading as OldValue.
  EXPECT_EQ(x.OldValue, x.ProcValue);
}

// Step 0 with deviationLow 0.5 is too slow, and step 200 above deviationHi 100 is too fast. Step
// 50 stays within, and step 0 with deviationLow 0 has no lower limit to break.
INSTANTIATE_TEST_SUITE_P(Cases, RateCheck,
                         ::testing::Values(RateCase{"CVTooSlow", kCV, 0, 0.5, 100, kVarStatusLowRateCV},
                                           RateCase{"CVTooFast", kCV, 200, 0, 100, kVarStatusHighRateCV},
                                           RateCase{"CVWithinLimits", kCV, 50, 0, 100, kVarStatusOk},
                                           RateCase{"CVUnchangedWithoutLowLimit", kCV, 0, 0, 100,
                                                    kVarStatusOk},
                                           RateCase{"MVTooSlow", kMV, 0, 0.5, 100, kVarStatusLowRateMV},
                                           RateCase{"MVTooFast", kMV, 200, 0, 100, kVarStatusHighRateMV}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusTest, ARateRunIsBrokenByOneNormalChange) {
  const int cv = p.Var(kCV), mv = p.Var(kMV);
  ControlPair(p.Set({cv, mv}), mv, cv);
  TVar& x = p.V(cv);
  x.deviationLow = 1;
  x.validateTime = 2;
  Cycle();
  Cycle();
  // Two unchanged readings count 2 slow cycles.
  EXPECT_EQ(x.LowRateCount, 2);
  x.ProcValue += 5;
  // A change of 5, above deviationLow 1, resets both counts.
  Cycle();
  EXPECT_EQ(x.LowRateCount, 0);
  EXPECT_EQ(x.HighRateCount, 0);
  x.LowRateCount = std::numeric_limits<int32_t>::max();  // a count never wraps
  Cycle();
  EXPECT_EQ(x.LowRateCount, std::numeric_limits<int32_t>::max());
  // The count stays above validateTime, so the low-rate status holds.
  EXPECT_EQ(x.varStatus, kVarStatusLowRateCV);
}

TEST_F(StatusTest, MVOutputErrorAndCVError) {
  const int cv = p.Var(kCV), mv = p.Var(kMV);
  const int s = p.Set({cv, mv});
  ControlPair(s, mv, cv);
  TVar& x = p.V(mv);
  x.OutputError = 0.5;
  // CalcValue 10.4 is 0.4 from ProcValue 10, within OutputError 0.5; at 11 the gap of 1 exceeds
  // it.
  x.ProcValue = x.OldValue = 10;
  x.CalcValue = 10.4;
  Cycle();
  EXPECT_EQ(x.varStatus, kVarStatusOk);
  x.CalcValue = 11;
  Cycle();
  EXPECT_EQ(x.varStatus, kVarStatusOutputError);
  x.CalcValue = 10;
  p.V(cv).deviationLow = 1;  // the CV's reading stands still: low rate, status 11
  p.V(cv).validateTime = 0;
  Cycle();
  EXPECT_EQ(p.V(cv).varStatus, kVarStatusLowRateCV);
  // The CV's error gives its MV the CVError status but leaves the MV Active.
  EXPECT_EQ(x.varStatus, kVarStatusCVError);
  EXPECT_EQ(x.ActMode, A);
}

TEST_F(StatusTest, AnActiveMVWithoutAUsableCellGetsStatus7) {
  const int cv = p.Var(kCV), mv = p.Var(kMV), cv2 = p.Var(kCV, I);
  const int s = p.Set({cv, mv, cv2});
  TTuning& m = p.Model(s, {mv}, {cv, cv2});
  Plant::Link(m, 1, 1, 1, kCellNoLink);  // no transfer function towards the Active CV
  Plant::Link(m, 1, 2);                // towards an Inactive CV
  p.V(mv).OutputError = 1e9;
  // Neither cell can serve, so the MV is taken out in both modes with the no-CV status.
  CheckSetMeasurements(*p.app, *p.proc, s, p.sw);
  EXPECT_EQ(p.V(mv).varStatus, kVarStatusNoCV);
  EXPECT_EQ(p.V(mv).ActMode, I);
  EXPECT_EQ(p.V(mv).ReqMode, I);
}

TEST_F(StatusTest, InactiveMVsKeepOnlyReadyAndLowCodes) {
  struct Case {
    uint8_t before, after;
  };
  // Each case uses a fresh plant with an Inactive MV. Codes 3, 7 and 108 are kept; 15, 102 and 109
  // drop to 0.
  const Case cases[] = {{3, 3}, {7, 7}, {108, 108}, {15, 0}, {102, 0}, {109, 0}};
  for (const Case& c : cases) {
    Plant q;
    const int mv = q.Var(kMV, I);
    const int s = q.Set({mv});
    q.V(mv).varStatus = c.before;
    CheckSetMeasurements(*q.app, *q.proc, s, q.sw);
    EXPECT_EQ(q.V(mv).varStatus, c.after) << int(c.before);
  }
}

// ---- Economic functions ----

TEST_F(StatusTest, EconomicFunctionTerms) {
  struct Case {
    std::vector<uint8_t> terms;
    uint8_t status;
    uint8_t mode;
  };
  // All terms Active keeps the function Ok. Some Inactive gives NotAllActive and it stays Active.
  // None Active switches it off.
  const Case cases[] = {{{A, A, A}, kEFOk, A}, {{A, I, A}, kEFNotAllActive, A}, {{I, I}, kEFNoActiveVars, I}};
  for (const Case& c : cases) {
    Plant q;
    TEF& ef = AddEF(*q.proc, 1);
    ef.ActMode = ef.ReqMode = A;
    ef.status = kEFOk;
    for (uint8_t mode : c.terms) ef.PVID.push_back(q.Var(kPOV, mode));
    ef.PVID.push_back(55);  // a term whose variable is gone counts as not Active
    // Only the all-Active case removes the missing term again, so that every one of its terms is
    // Active.
    if (c.status == kEFOk) ef.PVID.pop_back();
    CheckEconomicFunctions(*q.proc, q.sw);
    EXPECT_EQ(ef.status, c.status);
    EXPECT_EQ(ef.ActMode, c.mode);
    EXPECT_EQ(ef.ReqMode, c.mode);
  }
}

// ---- Through the cycle ----

TEST(StatusCycleTest, TheStationRunsTheStageWithItsCountersAndSwitching) {
  // Runs whole ticks through the station steps, with their own counters.
  StationPlant p;
  const int cv = p.Var(kCV, I), mv = p.Var(kMV, I);
  const int s = p.Set({cv, mv}, I);
  Plant::Link(p.Model(s, {mv}, {cv}), 1, 1);
  p.S(s).ReqMode = A;
  p.Ticks(1);  // the set comes in with its CV; the CV has no MV yet
  EXPECT_EQ(p.S(s).ActMode, A);
  EXPECT_EQ(p.V(cv).varStatus, kVarStatusNoMV);
  EXPECT_EQ(p.V(cv).ActMode, I);
  p.V(mv).ReqMode = A;
  p.Ticks(1);
  EXPECT_EQ(p.V(mv).ActMode, A);
  EXPECT_EQ(p.V(cv).ActMode, A);
  EXPECT_EQ(p.V(cv).varStatus, kVarStatusOk);
  // With the set, MV and CV all Active, the processor's KPIPr reads 100.
  EXPECT_EQ(p.proc->KPIPr, 100);
  p.V(mv).ReqMode = I;
  // Four ticks without an Active MV leave the set Active; the fifth switches it off and starts the
  // processor's no-set count at 1.
  p.Ticks(4);
  EXPECT_EQ(p.S(s).ActMode, A);
  p.Ticks(1);  // fifth cycle without an Active MV
  EXPECT_EQ(p.S(s).ActMode, I);
  EXPECT_EQ(p.S(s).status, kVarSetNoMV);
  EXPECT_EQ(p.steps.statusCounters.At(*p.proc).noSet, 1);
  p.proc->ReqMode = I;  // switched off and on: the processor's count starts afresh
  p.Ticks(1);
  p.proc->ReqMode = A;
  p.Ticks(1);
  // The count restarted, so one more tick gives 1 rather than 3.
  EXPECT_EQ(p.steps.statusCounters.At(*p.proc).noSet, 1);
  // None of these steps logs anything.
  EXPECT_TRUE(p.Logged().empty()) << p.Logged().front();
}

}  // namespace
}  // namespace velmora
