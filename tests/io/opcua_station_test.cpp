// The OPC passes against the node-opcua plant: messages, links, watchdogs, qualities, a killed server.
#include <gtest/gtest.h>

#include <thread>

#include "io/opc_passes.h"
#include "io/opcua_backend.h"
#include "io/opcua_status.h"
#include "io_fixture.h"
#include "model/variable_record.h"
#include "opcua/plant_process.h"

namespace velmora {
namespace {

// The access layer with only the OPC UA backend, and short timeouts.
class UaAccess final : public ForwardingOpcAccess {
 public:
  // Keeps the client and recovery options, so that every connect this access layer makes uses
  // them.
  UaAccess(Notifier& notifier, opcua::ClientOptions options, opcua::RecoveryOptions recovery = {})
      : notifier_(notifier), options_(options), recovery_(recovery) {}
  // Connects at once, on the calling thread, reporting to the fixture's notifier.
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) override {
    return ConnectOpcUaServer(name, notifier_, options_, opcua::ConnectTcpEndpoint, recovery_);
  }
  // Connects off the tick, as the station's access layer does for OPC UA servers.
  OpcServerMaker BackgroundConnect(std::string_view name) override {
    // The maker may run after this call returns, so it captures its own copies of the name and
    // options instead of the view; it reports to the Notifier it is handed, not to notifier_.
    return [name = std::string(name), options = options_, recovery = recovery_](Notifier& lines) {
      return ConnectOpcUaServer(name, lines, options, opcua::ConnectTcpEndpoint, recovery);
    };
  }

 private:
  Notifier& notifier_;
  opcua::ClientOptions options_;
  opcua::RecoveryOptions recovery_;
};

// Two seconds for both the connect and each request keeps a dead server from stalling a test for
// long.
opcua::ClientOptions ShortTimeouts() {
  opcua::ClientOptions o;
  o.connect_timeout = std::chrono::milliseconds(2000);
  o.request_timeout = std::chrono::milliseconds(2000);
  return o;
}

class StationOnOpcUa : public IoFixture {
 protected:
  void SetUp() override {
    VELMORA_NEEDS_NODE();
    std::string error;
    ASSERT_TRUE(plant.Start(error)) << error;
    Server(plant.Url(), "Plant");
  }

  void Refresh() { RefreshOpc(*proc_, ua_env_); }
  // Read and Write run the passes for server group 1 only.
  void Read() { ReadServerGroup(*proc_, 1, ua_env_); }
  void Write() { WriteServerGroup(*proc_, 1, ua_env_); }
  // Matches a whole notifier line exactly, anywhere in the list.
  bool Listed(const std::string& line) const {
    return std::find(notifier_.message_list.begin(), notifier_.message_list.end(), line) !=
           notifier_.message_list.end();
  }
  // What the server holds now, read through a connection of its own.
  std::string ServerValue(const char* tag) {
    opcua::Client client;
    opcua::EndpointAddress address;
    std::string error;
    EXPECT_TRUE(opcua::ParseEndpointAddress(plant.Url(), address, error));
    EXPECT_EQ(client.Connect(address, ShortTimeouts()), opcua::kGood) << client.last_error();
    const opcua::NodeId node = opcua::NodeId::String(1, tag);
    std::vector<opcua::ItemValue> values;
    client.ReadValues({&node, 1}, values);
    return values.at(0).text;
  }

  testing::PlantProcess plant;
  UaAccess ua_access_{notifier_, ShortTimeouts()};
  OpcEnv ua_env_{ua_access_, notifier_};
};

TEST_F(StationOnOpcUa, ValuesMoveBothWaysThroughLinksAndWatchdogs) {
  // Four read-linked variables cover a good, an uncertain, a bad and an unknown node; two
  // write-linked ones cover a writable node and a read-only one.
  const int temp = Var(kCV), stale = Var(kCV), broken = Var(kCV), nope = Var(kCV);
  const int flow = Var(kMV), locked = Var(kMV);
  // Seeding 1 lets an unchanged value after Read show that the read was dropped.
  for (int v : {temp, stale, broken, nope}) proc_->var(v).ProcValue = 1;
  proc_->var(flow).ProcValue = 12.5;
  proc_->var(locked).ProcValue = 3;
  Link(temp, "Value", "Plant.Temperature", kLinkReadTag);
  // The stale node is named with an explicit "ns=1;s=" and the others bare, so both forms reach
  // the same namespace.
  Link(stale, "Value", "ns=1;s=Plant.Stale", kLinkReadTag);
  Link(broken, "Value", "Plant.Broken", kLinkReadTag);
  Link(nope, "Value", "Plant.Nope", kLinkReadTag);
  Link(flow, "Value", "Plant.Flow", kLinkWriteTag);
  Link(locked, "Value", "Plant.Serial", kLinkWriteTag);
  // Links are numbered in the order of the Link calls above, so index 4 is the flow link and index
  // 5 the serial link.
  const TVarLink& temp_link = proc_->links[0];
  const TVarLink& stale_link = proc_->links[1];
  const TVarLink& flow_link = proc_->links[4];
  const TVarLink& locked_link = proc_->links[5];
  // The watchdog on server 1 uses Plant.Count both ways: Write should put isAlive 4 there, and the
  // second Read should bring it back into heIsAlive.
  proc_->WDServerID = 1;
  proc_->IsAliveTag = "Plant.Count";
  proc_->ItIsAliveTag = "Plant.Count";
  proc_->ActMode = proc_->ReqMode = kModeActive;
  proc_->isAlive = 4;
  Refresh();

  EXPECT_TRUE(Listed("Connected to OPC server " + plant.Url()));
  EXPECT_TRUE(Listed("Added group to server " + plant.Url()));
  EXPECT_TRUE(Listed("Group.connect attempt Plant.Temperature 0"));
  // The unknown node's attempt line carries kOPC_E_UNKNOWNITEMID as its code, and the group then
  // reports Group.notconnect.
  EXPECT_TRUE(Listed("Group.connect attempt Plant.Nope " + std::to_string(kOPC_E_UNKNOWNITEMID)));
  EXPECT_TRUE(Listed("Group.notconnect"));

  Read();
  EXPECT_EQ(proc_->var(temp).ProcValue, 356.25);
  EXPECT_EQ(temp_link.ReadText, "356,25");
  EXPECT_EQ(proc_->var(stale).ProcValue, 1);  // uncertain: dropped
  EXPECT_EQ(stale_link.ReadText, "-");
  EXPECT_EQ(proc_->var(broken).ProcValue, 1);  // bad: dropped
  EXPECT_EQ(proc_->var(nope).ProcValue, 1);
  // Before anything is written, heIsAlive reads the plant's starting Plant.Count of -42.
  EXPECT_EQ(proc_->heIsAlive, -42);

  Write();
  // The written text uses a decimal comma, and the server must then hold the same text.
  EXPECT_EQ(flow_link.WrittenText, "12,5");
  EXPECT_EQ(ServerValue("Plant.Flow"), "12,5");
  // Plant.Serial is read-only: the write leaves "-" on the link, and the server keeps its own
  // value.
  EXPECT_EQ(locked_link.WrittenText, "-");  // read-only
  EXPECT_EQ(ServerValue("Plant.Serial"), "SN-0042");
  EXPECT_EQ(ServerValue("Plant.Count"), "4");

  // The second read picks up the 4 that the write pass put into Plant.Count.
  Read();
  EXPECT_EQ(proc_->heIsAlive, 4);
}

// Connected off the tick: the reads find the items live once the connect has been taken over, and the
// refresh's lines come in their order.
TEST_F(StationOnOpcUa, ConnectOffTheTickThenTheItemsGoLive) {
  const int temp = Var(kCV);
  Link(temp, "Value", "Plant.Temperature", kLinkReadTag);
  Link(Var(kCV), "Value", "Plant.Nope", kLinkReadTag);
  // With an OpcConnects in the env, the refresh leaves the connect to run in the background; the
  // loop keeps ticking reads until server 1 has nothing pending or ten seconds pass.
  OpcConnects connects(ua_access_);
  OpcEnv env{ua_access_, notifier_, &connects};
  RefreshOpc(*proc_, env);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OpcServer(*proc_, 1)->Pending.InFlight() && std::chrono::steady_clock::now() < deadline) {
    ReadServerGroup(*proc_, 1, env);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more read after the connect has been taken over, so the item values come in.
  ReadServerGroup(*proc_, 1, env);
  EXPECT_EQ(proc_->links[0].ReadText, "356,25");
  EXPECT_EQ(proc_->var(temp).ProcValue, 356.25);
  const std::string url = plant.Url();
  const std::vector<std::string>& lines = notifier_.message_list;
  const auto refresh = std::find(lines.begin(), lines.end(), "OPC refresh");
  ASSERT_NE(refresh, lines.end());
  const std::vector<std::string> expected{"OPC refresh",
                                          "Connected to OPC server " + url,
                                          "Added group to server " + url,
                                          "Group.connect attempt Plant.Temperature 0",
                                          "Group.connect"};
  // At least eight lines from "OPC refresh" on: five checked in one block, then the sixth left
  // unchecked, then the unknown node's two lines.
  ASSERT_GE(lines.end() - refresh, 8);
  EXPECT_EQ(std::vector<std::string>(refresh, refresh + 5), expected);
  // The backend's reason for the unknown node comes in its place, before the item's own lines.
  EXPECT_EQ(refresh[6], "Group.connect attempt Plant.Nope " + std::to_string(kOPC_E_UNKNOWNITEMID));
  EXPECT_EQ(refresh[7], "Group.notconnect");
  // The refresh closes with its own completion line, after everything else.
  EXPECT_EQ(lines.back(), "OPC refresh-Connected");
}

TEST_F(StationOnOpcUa, KilledServerFailsThePassesUntilARefreshAfterItsRestart) {
  const int temp = Var(kCV);
  TVarLink& link = Link(temp, "Value", "Plant.Temperature", kLinkReadTag);
  proc_->WDServerID = 1;
  proc_->ItIsAliveTag = "Plant.Count";
  proc_->ReqMode = kModeActive;
  Refresh();
  Read();
  ASSERT_EQ(link.ReadText, "356,25");
  ASSERT_EQ(proc_->heIsAlive, -42);

  // Keeping the port lets the restarted plant answer at the same URL the station knows.
  const uint16_t port = plant.port();
  plant.Kill();
  const auto before = std::chrono::steady_clock::now();
  // The first read after the kill must fail within 2.5 s, bounded by the 2000 ms request timeout.
  Read();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500));
  EXPECT_EQ(link.ReadText, "-");
  // With no connection, the watchdog status falls to 0 and the failure is traced.
  EXPECT_EQ(proc_->heIsAlive, 0);
  EXPECT_EQ(notifier_.trace.back(), "Failed to read item value synchronously");

  std::string error;
  ASSERT_TRUE(plant.Start(error, port)) << error;
  const auto later = std::chrono::steady_clock::now();
  // This fixture's UaAccess has no recovery, so the read after the restart fails at once (under
  // 100 ms) without trying to connect.
  Read();  // nothing reconnects on its own
  EXPECT_LT(std::chrono::steady_clock::now() - later, std::chrono::milliseconds(100));
  EXPECT_EQ(link.ReadText, "-");

  // Only a refresh builds a new connection and group, after which values and the watchdog echo
  // return.
  Refresh();
  Read();
  EXPECT_EQ(link.ReadText, "356,25");
  EXPECT_EQ(proc_->heIsAlive, -42);
}

// The station's default: a lost server comes back by itself, and a dead one costs the passes nothing.
TEST_F(StationOnOpcUa, RestartedServerIsReconnectedInTheBackgroundWithOneLinePerAttempt) {
  // Reconnects are retried in the background, with delays from 200 ms growing to at most 800 ms.
  opcua::RecoveryOptions recovery;
  recovery.enabled = true;
  recovery.first_delay = std::chrono::milliseconds(200);
  recovery.max_delay = std::chrono::milliseconds(800);
  UaAccess access(notifier_, ShortTimeouts(), recovery);
  OpcEnv env{access, notifier_};
  const int temp = Var(kCV), mv = Var(kMV);
  TVarLink& link = Link(temp, "Value", "Plant.Temperature", kLinkReadTag);
  proc_->WDServerID = 1;
  proc_->ItIsAliveTag = "Plant.Count";
  proc_->ReqMode = kModeActive;
  // A watchdog link reads Plant.Count into wd.Value for variable mv; it starts at the plant's -42.
  TWDLink& wd = AddWDLink(*proc_, 1);
  wd.VarID = mv;
  wd.ServerID = 1;
  wd.Tag = "Plant.Count";
  wd.TagReqMode = "Plant.Speed";
  RefreshOpc(*proc_, env);
  ReadServerGroup(*proc_, 1, env);
  ASSERT_EQ(link.ReadText, "356,25");
  ASSERT_EQ(proc_->heIsAlive, -42);
  ASSERT_EQ(wd.Value, -42);

  const uint16_t port = plant.port();
  plant.Kill();
  const std::size_t lines_before = notifier_.message_list.size();
  // Five ticks 300 ms apart keep the server down for about 1.5 s; each read and write pass must
  // still finish within 100 ms, and the check below expects at least two failed attempts.
  for (int tick = 0; tick < 5; ++tick) {
    const auto before = std::chrono::steady_clock::now();
    ReadServerGroup(*proc_, 1, env);
    WriteServerGroup(*proc_, 1, env);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100)) << "tick " << tick;
    // What the watchdog checks then see: no echo and no status (status 0, no connection).
    EXPECT_EQ(link.ReadText, "-");
    EXPECT_EQ(proc_->heIsAlive, 0);
    EXPECT_EQ(wd.Value, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  std::string error;
  ASSERT_TRUE(plant.Start(error, port)) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Ticks reads until the background reconnect brings the value back, or ten seconds pass.
  while (link.ReadText != "356,25" && std::chrono::steady_clock::now() < deadline) {
    ReadServerGroup(*proc_, 1, env);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(link.ReadText, "356,25");
  EXPECT_EQ(proc_->heIsAlive, -42);

  // One line for the loss, one per failed attempt, each attempt once, and one for the success.
  const std::vector<std::string> lines(notifier_.message_list.begin() + lines_before, notifier_.message_list.end());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("connection lost"), std::string::npos) << lines.front();
  int failed = 0;
  // The bound i + 1 < size leaves out the last line, which must name the success; attempt numbers
  // must run 1, 2, 3 with no repeats.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_NE(lines[i].find("reconnection attempt " + std::to_string(i) + " failed"), std::string::npos)
        << lines[i];
    ++failed;
  }
  EXPECT_GE(failed, 2);
  EXPECT_NE(lines.back().find("reconnected at attempt " + std::to_string(failed + 1) + ", new session"),
            std::string::npos)
      << lines.back();
}

}  // namespace
}  // namespace velmora
