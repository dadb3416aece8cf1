// Tests of building, connecting, refreshing and releasing a processor's OPC objects.
#include "io/opc_objects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "io_fixture.h"

namespace velmora {
namespace {

// Parsed by BuildTest's constructor, so every test in this file runs against these seven tags;
// "NO.SUCH" is left out so that connecting to it fails.
constexpr const char* kUnit = R"(
*=tag
name=FIC1.SP
*=tag
name=TI1.PV
*=tag
name=TI2.PV
*=tag
name=WD.Alive
type=integer
*=tag
name=WD.Echo
type=integer
echo=WD.Alive
*=tag
name=FIC1.WD
type=integer
*=tag
name=FIC1.REQ
type=integer
)";

// Kind, direction and tag of every item of a group, in order.
std::vector<std::string> Describe(const TOpcGroup& g) {
  // Builds one "Kind/Direction/ItemID" string per item, in group order. In the tests, "0/1/TI1.PV"
  // is a read-tag link item and "0/0/FIC1.SP" is a write-tag one; processor watchdog items have
  // kind 1 and MV watchdog items have kind 2.
  std::vector<std::string> out;
  for (const auto& item : g.Items)
    out.push_back(std::to_string(item->Kind) + "/" + std::to_string(item->Direction) + "/" + item->ItemID);
  return out;
}

// Compares whole lines only, so a check for "Group.connect" does not match "Group.connect attempt
// ...".
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class BuildTest : public IoFixture {
 protected:
  BuildTest() { Plant(kUnit); }
};

// Link items come first, then the processor watchdog pair, then each MV watchdog pair. Inside each
// pair the read item (ItIsAliveTag or the watchdog tag) comes before the write item (IsAliveTag or
// the request tag).
TEST_F(BuildTest, ItemsComeInLinkOrderThenProcessorThenMVWatchdogItems) {
  Server();
  const int mv = Var(kMV), cv = Var(kCV), other = Var(kCV);
  WDLink(mv, "FIC1.WD", "FIC1.REQ");
  Link(cv, "Value", "TI1.PV", kLinkReadTag);
  Link(mv, "Value", "FIC1.SP", kLinkWriteTag);
  // A kLinkReadVar link takes its value from another processor, so it makes no item. The TI2.PV
  // item still keeps the link number 4.
  Link(other, "Value", "-", kLinkReadVar);  // from another processor: no item
  Link(other, "Value", "TI2.PV", kLinkReadTag);
  proc_->WDServerID = 1;
  proc_->IsAliveTag = "WD.Alive";
  proc_->ItIsAliveTag = "WD.Echo";

  BuildOpcObjects(*proc_, notifier_);

  const TOpcGroup& g = Group();
  EXPECT_EQ(Describe(g), (std::vector<std::string>{"0/1/TI1.PV", "0/0/FIC1.SP", "0/1/TI2.PV", "1/1/WD.Echo",
                                                   "1/0/WD.Alive", "2/1/FIC1.WD", "2/0/FIC1.REQ"}));
  // The reads are TI1.PV, TI2.PV, WD.Echo and FIC1.WD. The writes are FIC1.SP, WD.Alive and
  // FIC1.REQ, in item order.
  ASSERT_EQ(g.ReadItemN(), 4);
  ASSERT_EQ(g.WriteItemN(), 3);
  EXPECT_EQ(g.ReadItems[0]->ItemID, "TI1.PV");
  EXPECT_EQ(g.WriteItems[2]->ItemID, "FIC1.REQ");
  // Item links are numbered from 1, so the FIC1.SP item, which comes from the second link, holds
  // 2.
  EXPECT_EQ(g.Items[1]->Link, 2);
  EXPECT_EQ(g.Items[1]->Var, mv);
  EXPECT_EQ(g.Items[1]->AttrName, "Value");
  // Items[5] is FIC1.WD, the read item of the first MV watchdog link.
  EXPECT_EQ(g.Items[5]->WDLink, 1);
  EXPECT_EQ(g.Name, "Unit");
  EXPECT_TRUE(proc_->OpcBuilt);
  EXPECT_TRUE(proc_->OpcRefreshRequest);
  // Building only creates the objects and posts "Initing". Connecting, with its lines, happens on
  // a refresh.
  EXPECT_EQ(notifier_.message_list, std::vector<std::string>{"Initing"});
}

// With no server entries nothing is built, and neither OpcBuilt nor the refresh request is
// touched.
TEST_F(BuildTest, ProcessorWithoutServersBuildsNothingAndKeepsItsFlags) {
  proc_->OpcRefreshRequest = false;
  Link(Var(kCV), "Value", "TI1.PV", kLinkReadTag);
  BuildOpcObjects(*proc_, notifier_);
  EXPECT_EQ(OpcObjects(*proc_), nullptr);
  EXPECT_FALSE(proc_->OpcBuilt);
  EXPECT_FALSE(proc_->OpcRefreshRequest);
}

// A reference to something that does not exist creates no item and says why.
TEST_F(BuildTest, DanglingReferencesCreateNoItem) {
  Server();
  const int cv = Var(kCV);
  Link(cv, "Value", "TI1.PV", kLinkReadTag, 2);
  Link(7, "Value", "TI2.PV", kLinkReadTag);
  Link(cv, "Foo", "TI2.PV", kLinkReadTag);
  WDLink(cv, "FIC1.WD", "FIC1.REQ", 3);
  WDLink(9, "FIC1.WD", "FIC1.REQ");
  // Each of the references set up above points to a server, variable or attribute that does not
  // exist. Every one of them has its own message below.
  proc_->WDServerID = 4;

  BuildOpcObjects(*proc_, notifier_);

  EXPECT_EQ(Group().ItemN(), 0);
  const auto& m = notifier_.message_list;
  // Messages name a link by its position among the links, counted from 1, and give its tag.
  EXPECT_TRUE(Contains(m, "Link 1 (TI1.PV): no server 2, item not created"));
  EXPECT_TRUE(Contains(m, "Link 2 (TI2.PV): no variable 7, item not created"));
  EXPECT_TRUE(Contains(m, "Link 3 (TI2.PV): no attribute Foo, item not created"));
  EXPECT_TRUE(Contains(m, "MV watchdog 1 (FIC1.WD): no server 3, items not created"));
  EXPECT_TRUE(Contains(m, "MV watchdog 2 (FIC1.WD): no variable 9, items not created"));
  EXPECT_TRUE(Contains(m, "Processor watchdog: no server 4, items not created"));
}

// A processor holds at most 100 links, so a group overflows only when its watchdog items come on top.
TEST_F(BuildTest, GroupTakesAtMost100ItemsAndNamesTheOneLeftOut) {
  // Both servers reach the same plant but have different aliases, and each alias names a group.
  // Group(1) is "Unit" and Group(2) is "Second".
  Server();
  Server("sim:unit", "Second");
  const int mv = Var(kMV);
  // 99 reads plus the write below fill group 1 to exactly 100 items. Both processor watchdog items
  // then overflow, and each one is reported by its tag.
  for (int k = 1; k <= 99; ++k) Link(mv, "Value", "TI1.PV", kLinkReadTag);
  Link(mv, "Value", "FIC1.SP", kLinkWriteTag);
  proc_->WDServerID = 1;
  proc_->ItIsAliveTag = "WD.Echo";
  proc_->IsAliveTag = "WD.Alive";
  // The MV watchdog goes to server 2, so its two items land in the group that still has room.
  WDLink(mv, "FIC1.WD", "FIC1.REQ", 2);  // the other group still takes items

  BuildOpcObjects(*proc_, notifier_);

  EXPECT_EQ(Group(1).ItemN(), 100);
  EXPECT_EQ(Group(1).ReadItemN(), 99);
  EXPECT_EQ(Group(1).WriteItemN(), 1);
  EXPECT_EQ(Group(2).ItemN(), 2);
  EXPECT_TRUE(Contains(notifier_.message_list,
                       "Group Unit: item WD.Echo not created, the group holds at most 100 items"));
  EXPECT_TRUE(Contains(notifier_.message_list,
                       "Group Unit: item WD.Alive not created, the group holds at most 100 items"));
}

// A refresh connects the server, adds the group and tries each item in order. It logs the result
// code of each attempt, then closes with "OPC refresh-Connected".
TEST_F(BuildTest, RefreshConnectsWithTheMessageLinesAndClearsTheRequest) {
  Server();
  Link(Var(kCV), "Value", "TI1.PV", kLinkReadTag);
  Link(Var(kCV), "Value", "NO.SUCH", kLinkReadTag);
  Link(Var(kCV), "Value", "", kLinkReadTag);

  Refresh();

  // The empty tag gives kOPC_E_INVALIDITEMID, and the attempt line then holds two spaces.
  const std::string unknown = std::to_string(kOPC_E_UNKNOWNITEMID);
  const std::string invalid = std::to_string(kOPC_E_INVALIDITEMID);
  EXPECT_EQ(notifier_.message_list,
            (std::vector<std::string>{"Initing", "OPC refresh", "Connected to OPC server sim:unit",
                                      "Added group to server sim:unit", "Group.connect attempt TI1.PV 0",
                                      "Group.connect", "Group.connect attempt NO.SUCH " + unknown,
                                      "Group.notconnect", "Group.connect attempt  " + invalid,
                                      "Group.notconnect", "OPC refresh-Connected"}));
  // Pins the code as written in the line: a signed decimal number.
  EXPECT_EQ(unknown, "-1073479673");
  // The trace holds the message stems without server names. Item attempts are not traced.
  EXPECT_EQ(notifier_.trace, (std::vector<std::string>{"Connected to OPC server", "Added group to server"}));
  EXPECT_FALSE(proc_->OpcRefreshRequest);
  const TOpcGroup& g = Group();
  EXPECT_TRUE(g.Items[0]->ItemMgt);
  EXPECT_EQ(g.Items[0]->CanonicalType, kVT_R8);
  EXPECT_FALSE(g.Items[1]->ItemMgt);
  EXPECT_FALSE(g.Items[2]->ItemMgt);
}

// Unlike RefreshOpc, this connects without clearing the request and without the "OPC refresh"
// lines.
TEST_F(BuildTest, RebuildAndConnectLeavesTheRequestSetAndWritesNoRefreshLines) {
  Server();
  proc_->OpcRefreshRequest = false;
  RebuildAndConnect(*proc_, env_);
  EXPECT_TRUE(proc_->OpcRefreshRequest);
  EXPECT_FALSE(Contains(notifier_.message_list, "OPC refresh"));
  EXPECT_TRUE(Contains(notifier_.message_list, "Connected to OPC server sim:unit"));
}

// Names that no backend serves fail to create, as an unreachable server does.
TEST_F(BuildTest, ServersThatCannotBeCreated) {
  // Each name fails for its own reason: no backend serves the first two, "sim:" names no plant,
  // and no plant was put for "sim:missing".
  for (const std::string name :
       {"Matrikon.OPC.Simulation.1", "opc.tcp://plant:4840", "sim:", "sim:missing"}) {
    SCOPED_TRACE(name);
    // A fresh notifier, so the checks see only this name's lines.
    notifier_ = RecordingNotifier{};
    SetServerCount(*proc_, 0);
    Server(name);
    Link(Var(kCV), "Value", "TI1.PV", kLinkReadTag);
    Refresh();
    EXPECT_TRUE(Contains(notifier_.message_list, "Error in connect to OPC server " + name));
    EXPECT_FALSE(Contains(notifier_.message_list, "Added group to server " + name));
    EXPECT_TRUE(Contains(notifier_.trace, "Error in connect to OPC server"));
    EXPECT_FALSE(OpcServer(*proc_, 1)->Server);
    EXPECT_FALSE(Group().Items[0]->ItemMgt);
    EXPECT_FALSE(proc_->OpcRefreshRequest);
  }
}

// An access layer whose security set-up or group creation fails.
class FailingAccess final : public ForwardingOpcAccess {
 public:
  // Forwards server creation to the real access layer so the simulated plant stays reachable. Only
  // the chosen step fails.
  FailingAccess(OpcAccess& real, bool dcom_fails, bool group_fails)
      : real_(real), dcom_fails_(dcom_fails), group_fails_(group_fails) {}
  bool InitDcomSecurity() override { return !dcom_fails_; }
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) override {
    return real_.CreateServerObject(name);
  }
  OpcResult AddGroupToServer(OpcServerObject& s, std::string_view n, uint32_t r,
                             OpcGroupAdded& out) override {
    if (group_fails_) return kE_FAIL;
    // Goes through the base class so that a group created here behaves as in the plain access
    // layer.
    return ForwardingOpcAccess::AddGroupToServer(s, n, r, out);
  }

 private:
  OpcAccess& real_;
  bool dcom_fails_, group_fails_;
};

// A failed security set-up is reported in the messages and the trace, but the refresh still
// connects the items.
TEST_F(BuildTest, SecurityFailureIsReportedAndConnectingGoesOn) {
  Server();
  Link(Var(kCV), "Value", "TI1.PV", kLinkReadTag);
  FailingAccess failing(access_, true, false);
  OpcEnv env{failing, notifier_};
  RefreshOpc(*proc_, env);
  EXPECT_TRUE(Contains(notifier_.message_list, "Failed to initialize DCOM security"));
  EXPECT_TRUE(Contains(notifier_.trace, "Failed to initialize DCOM security"));
  EXPECT_TRUE(Contains(notifier_.message_list, "Group.connect"));
}

// The server object exists, but with no group item manager no item is attempted, so none gets an
// ItemMgt.
TEST_F(BuildTest, GroupFailureLeavesTheItemsUnconnected) {
  Server();
  Link(Var(kCV), "Value", "TI1.PV", kLinkReadTag);
  FailingAccess failing(access_, false, true);
  OpcEnv env{failing, notifier_};
  RefreshOpc(*proc_, env);
  EXPECT_TRUE(Contains(notifier_.message_list, "Unable to add group to server sim:unit"));
  EXPECT_TRUE(Contains(notifier_.trace, "Unable to add group to server"));
  EXPECT_FALSE(Contains(notifier_.message_list, "Group.connect attempt TI1.PV 0"));
  EXPECT_TRUE(OpcServer(*proc_, 1)->Server);
  EXPECT_FALSE(Group().ItemMgt);
  EXPECT_FALSE(Group().Items[0]->ItemMgt);
}

// The second refresh rebuilds from the current links and does not append: two items, not three.
// Freeing then clears OpcBuilt, and the server lookup gives null.
TEST_F(BuildTest, RebuildReplacesTheObjectsAndFreeReleasesThem) {
  Server();
  Link(Var(kCV), "Value", "TI1.PV", kLinkReadTag);
  Refresh();
  Link(Var(kCV), "Value", "TI2.PV", kLinkReadTag);
  Refresh();
  EXPECT_EQ(Group().ItemN(), 2);
  FreeOpcObjects(*proc_);
  EXPECT_FALSE(proc_->OpcBuilt);
  EXPECT_EQ(OpcServer(*proc_, 1), nullptr);
}

}  // namespace
}  // namespace velmora
