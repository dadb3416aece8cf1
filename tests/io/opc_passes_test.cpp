// Tests of the read and write passes: conditions by kind and mode, qualities, failures, watchdog values.
#include "io/opc_passes.h"

#include <gtest/gtest.h>

#include "io_fixture.h"
#include "model/errors.h"
#include "model/variable_record.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

constexpr const char* kUnit = R"(
*=tag
name=IN
value=42,5
*=tag
name=OUT
value=0
*=tag
name=TEXT
type=text
value=abc
*=tag
name=ALIVE
type=integer
*=tag
name=ECHO
type=integer
value=7
*=tag
name=WD
type=integer
value=11
*=tag
name=REQ
type=integer
value=5
*=tag
name=MODE
type=integer
value=1
*=event
at=10
tag=IN
action=quality
value=uncertain
for=10
*=event
at=30
tag=IN
action=readfail
for=10
*=event
at=30
tag=OUT
action=writefail
for=10
*=event
at=50
tag=WD
action=quality
value=bad
for=10
*=event
at=70
tag=WD
action=readfail
for=10
*=event
at=70
tag=ECHO
action=readfail
for=10
)";

class PassTest : public IoFixture {
 protected:
  PassTest() {
    Plant(kUnit);
    Server();
  }
  void Read() { ReadServerGroup(*proc_, 1, env_); }
  void Write() { WriteServerGroup(*proc_, 1, env_); }
};

struct ModeCase {
  uint8_t role, act, req;
  bool read, written;
};

class ConditionTest : public PassTest, public ::testing::WithParamInterface<ModeCase> {};

// Attribute items: MVs follow their requested mode on reads, everything else its mode in force;
// writes go when the mode in force is Active or an MV is requested Active.
TEST_P(ConditionTest, AttributeItemsByRoleAndMode) {
  const ModeCase c = GetParam();
  const int v = Var(c.role, c.act, c.req);
  proc_->var(v).ProcValue = 1;
  proc_->var(v).SSvalue = 3;
  Link(v, "Value", "IN", kLinkReadTag);
  Link(v, "SSValue", "OUT", kLinkWriteTag);
  Refresh();

  Read();
  Write();

  EXPECT_EQ(proc_->var(v).ProcValue, c.read ? 42.5 : 1);
  EXPECT_EQ(proc_->links[0].ReadText, c.read ? "42,5" : "-");
  EXPECT_EQ(Tag("OUT"), c.written ? 3 : 0);
  EXPECT_EQ(proc_->links[1].WrittenText, c.written ? "3" : "-");
}

INSTANTIATE_TEST_SUITE_P(Modes, ConditionTest,
                         ::testing::Values(ModeCase{kMV, kModeActive, kModeActive, true, true},
                                           ModeCase{kMV, kModeInactive, kModeActive, true,
                                                    true},  // about to become Active
                                           ModeCase{kMV, kModeActive, kModeInactive, false, true},
                                           ModeCase{kMV, kModeInactive, kModeInactive, false, false},
                                           ModeCase{kMV, kModeStandby, kModeStandby, false, false},
                                           ModeCase{kCV, kModeActive, kModeInactive, true, true},
                                           ModeCase{kCV, kModeInactive, kModeActive, false, false},
                                           ModeCase{kDV, kModeActive, kModeActive, true, true},
                                           ModeCase{kPOV, kModeStandby, kModeActive, false, false}));

// A pass reads its items in one batch, yet a mode read earlier in the pass still decides the later
// items: here the MV's requested mode turns Inactive, so its value is left alone.
TEST_F(PassTest, AModeReadEarlierInThePassDecidesLaterItems) {
  const int mv = Var(kMV);
  proc_->var(mv).ProcValue = 1;
  Link(mv, "ReqMode", "MODE", kLinkReadTag);
  TVarLink& value = Link(mv, "Value", "IN", kLinkReadTag);
  Refresh();
  value.ReadText = "before";

  Read();
  EXPECT_EQ(proc_->var(mv).ReqMode, kModeInactive);
  EXPECT_EQ(proc_->var(mv).ProcValue, 1);
  EXPECT_EQ(value.ReadText, "before");
  EXPECT_EQ(notifier_.trace.back(), "Item value read synchronously");
}

// Reads take only Good values; the value link's reads also give the measurement's health.
TEST_F(PassTest, ReadsTakeOnlyGoodQuality) {
  const int v = Var(kCV);
  proc_->var(v).ProcValue = 1;
  TVarLink& link = Link(v, "Value", "IN", kLinkReadTag);
  Refresh();
  Read();
  EXPECT_TRUE(proc_->var(v).HealthStatus);
  proc_->var(v).ProcValue = 1;

  Advance(10);  // uncertain (0x40)
  Read();
  EXPECT_FALSE(proc_->var(v).HealthStatus);
  EXPECT_EQ(proc_->var(v).BadReadCount, 1);
  EXPECT_EQ(proc_->var(v).ProcValue, 1);
  EXPECT_EQ(link.ReadText, "-");
  EXPECT_EQ(Group().Items[0]->Quality, kQualityUncertain);
  EXPECT_EQ(notifier_.trace.back(), "Item value was read synchronously, but quality was not good");

  Advance(20);  // read fails
  Read();
  EXPECT_EQ(proc_->var(v).ProcValue, 1);
  EXPECT_EQ(link.ReadText, "-");
  EXPECT_EQ(notifier_.trace.back(), "Failed to read item value synchronously");
  EXPECT_FALSE(proc_->var(v).HealthStatus);
  EXPECT_EQ(proc_->var(v).BadReadCount, 2);

  Advance(10);
  Read();
  EXPECT_TRUE(proc_->var(v).HealthStatus);
  EXPECT_EQ(proc_->var(v).BadReadCount, 0);
  EXPECT_EQ(proc_->var(v).ProcValue, 42.5);
  EXPECT_EQ(link.ReadText, "42,5");
  EXPECT_EQ(notifier_.trace.back(), "Item value read synchronously");
}

// Only the value link speaks for the measurement's health.
TEST_F(PassTest, ReadsOfOtherAttributesLeaveTheHealthAlone) {
  const int v = Var(kCV);
  Link(v, "SSValue", "IN", kLinkReadTag);
  Refresh();
  Advance(10);  // uncertain
  Read();
  EXPECT_EQ(proc_->var(v).BadReadCount, 0);
  Advance(30);
  proc_->var(v).HealthStatus = true;
  Read();
  EXPECT_TRUE(proc_->var(v).HealthStatus);
}

TEST_F(PassTest, AnUnconnectedItemFailsEveryRead) {
  const int v = Var(kCV);
  TVarLink& link = Link(v, "Value", "NO.SUCH", kLinkReadTag);
  Refresh();
  link.ReadText = "old";
  Read();
  EXPECT_EQ(link.ReadText, "-");
  EXPECT_EQ(notifier_.trace.back(), "Failed to read item value synchronously");
}

// A text the attribute cannot take ends the pass; what was read before it stays.
TEST_F(PassTest, ConversionErrorEndsTheReadPass) {
  const int a = Var(kCV), b = Var(kCV), c = Var(kCV);
  Link(a, "Value", "IN", kLinkReadTag);
  Link(b, "priority", "IN", kLinkReadTag);  // 42,5 is no integer
  Link(c, "Value", "IN", kLinkReadTag);
  Refresh();
  const int32_t priority = proc_->var(b).priority;
  EXPECT_THROWS_MESSAGE(Read(), ConversionError, test::Exactly("'42,5' is not a valid integer value"));
  EXPECT_EQ(proc_->var(a).ProcValue, 42.5);
  EXPECT_EQ(proc_->var(b).priority, priority);
  EXPECT_EQ(proc_->links[1].ReadText, "-");
  EXPECT_EQ(proc_->links[2].ReadText, "-");
}

TEST_F(PassTest, WritesSendTheRealWithEveryDigitAndKeepTheTextSent) {
  const int v = Var(kMV);
  proc_->var(v).ProcValue = 12.3456;
  TVarLink& link = Link(v, "Value", "OUT", kLinkWriteTag);
  Refresh();

  Write();
  EXPECT_EQ(Group().Items[0]->ValueText, "12,3456");
  EXPECT_EQ(Tag("OUT"), 12.3456);
  EXPECT_EQ(link.WrittenText, "12,3456");
  EXPECT_EQ(notifier_.trace.back(), "Item  value written synchronously");

  proc_->var(v).ProcValue = 12345.6;  // five integer digits: the "E" form, every digit kept
  Write();
  EXPECT_EQ(link.WrittenText, "1,23456E04");
  EXPECT_EQ(Tag("OUT"), 12345.6);

  Advance(30);  // writes fail
  proc_->var(v).ProcValue = 20;
  Write();
  EXPECT_EQ(link.WrittenText, "-");
  EXPECT_EQ(Tag("OUT"), 12345.6);
  EXPECT_EQ(notifier_.trace.back(), "Failed to write item  value synchronously");
}

TEST_F(PassTest, ATextTheTagCannotTakeFailsTheWrite) {
  const int v = Var(kMV);
  proc_->var(v).name = "FIC";
  TVarLink& link = Link(v, "name", "OUT", kLinkWriteTag);
  Refresh();
  Write();
  EXPECT_EQ(link.WrittenText, "-");
  EXPECT_EQ(Tag("OUT"), 0);
}

// MV watchdog items: the status read into the link's Value, the MV's requested mode written.
TEST_F(PassTest, MVWatchdogStatusAndRequest) {
  const int mv = Var(kMV);
  TWDLink& wd = WDLink(mv, "WD", "REQ");
  Refresh();

  Read();
  EXPECT_EQ(wd.Value, 11);
  Write();
  EXPECT_EQ(Tag("REQ"), kModeActive);

  wd.Value = 5;
  Advance(50);  // bad quality: Value stays
  Read();
  EXPECT_EQ(wd.Value, 5);
  EXPECT_EQ(notifier_.trace.back(), "Item value was read synchronously, but quality was not good");

  Advance(20);  // read fails: Value falls to 0
  Read();
  EXPECT_EQ(wd.Value, 0);

  Advance(10);
  proc_->var(mv).ReqMode = kModeInactive;  // shed: the status is no longer read, the request says 1
  proc_->var(mv).ActMode = kModeInactive;
  Read();
  EXPECT_EQ(wd.Value, 0);
  Write();
  EXPECT_EQ(Tag("REQ"), kModeInactive);
}

TEST_F(PassTest, WatchdogValueThatIsNoIntegerEndsTheReadPass) {
  TWDLink& wd = WDLink(Var(kMV), "TEXT", "REQ");
  Refresh();
  wd.Value = 3;
  EXPECT_THROWS_MESSAGE(Read(), ConversionError, R"(^'.*' is not a valid integer value$)");
  EXPECT_EQ(wd.Value, 3);
}

// The alive counter: the echo read into heIsAlive whenever the processor is not requested Inactive,
// the counter written when it is Active; Standby writes the counter only.
TEST_F(PassTest, ProcessorWatchdogItems) {
  const int mv = Var(kMV);
  proc_->var(mv).ProcValue = 9;
  Link(mv, "Value", "OUT", kLinkWriteTag);
  WDLink(mv, "WD", "REQ");
  proc_->WDServerID = 1;
  proc_->IsAliveTag = "ALIVE";
  proc_->ItIsAliveTag = "ECHO";
  proc_->ActMode = proc_->ReqMode = kModeActive;
  proc_->isAlive = 4;
  Refresh();

  Read();
  EXPECT_EQ(proc_->heIsAlive, 7);
  Write();
  EXPECT_EQ(Tag("ALIVE"), 4);
  EXPECT_EQ(Tag("OUT"), 9);
  EXPECT_EQ(Tag("REQ"), 0);

  proc_->ActMode = kModeStandby;
  proc_->isAlive = 5;
  proc_->var(mv).ProcValue = 10;
  proc_->var(mv).ReqMode = kModeStandby;
  WriteServerAliveOnly(*proc_, 1, env_);
  EXPECT_EQ(Tag("ALIVE"), 5);
  EXPECT_EQ(Tag("OUT"), 9);
  EXPECT_EQ(Tag("REQ"), 0);

  proc_->ActMode = kModeInactive;  // neither pass writes the counter of an Inactive processor
  proc_->isAlive = 6;
  WriteServerAliveOnly(*proc_, 1, env_);
  Write();
  EXPECT_EQ(Tag("ALIVE"), 5);

  proc_->ReqMode = kModeInactive;
  proc_->heIsAlive = 3;
  Read();
  EXPECT_EQ(proc_->heIsAlive, 3);

  proc_->ReqMode = kModeActive;
  Advance(70);  // echo read fails
  Read();
  EXPECT_EQ(proc_->heIsAlive, 0);
}

// An item whose variable or link went away since the build is skipped, not followed.
TEST_F(PassTest, ItemsOfRemovedRecordsAreSkipped) {
  const int v = Var(kCV);
  Link(v, "Value", "IN", kLinkReadTag);
  WDLink(v, "WD", "REQ");
  Refresh();
  RemoveVariable(*proc_, v);
  SetLinkCount(*proc_, 0);
  Read();
  Write();
  EXPECT_EQ(Tag("REQ"), 5);
}

TEST_F(PassTest, PassesOnAServerNumberWithoutObjectsDoNothing) {
  Link(Var(kCV), "Value", "IN", kLinkReadTag);
  ReadServerGroup(*proc_, 1, env_);  // never built
  Refresh();
  ReadServerGroup(*proc_, 2, env_);
  WriteServerGroup(*proc_, 0, env_);
  EXPECT_TRUE(notifier_.trace.size() == 2u);  // only the connection lines
}

}  // namespace
}  // namespace velmora
