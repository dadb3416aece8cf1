// Tests of connecting servers off the tick: held connects, their take-over, refreshes and unloading meanwhile.
#include "io/opc_connect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "io/opc_passes.h"
#include "io/opcua_backend.h"
#include "io_fixture.h"
#include "silent_peer.h"

namespace velmora {
namespace {

// A group whose items read "7" Good; "NO.SUCH" is unknown. A read tells the server's lines once.
class FakeGroup final : public OpcItemMgt {
 public:
  FakeGroup(Notifier& lines, std::atomic<int>& added) : lines_(lines), added_(added) {}
  OpcResult AddItem(std::string_view id, uint32_t& handle, uint16_t& type) override {
    ++added_;
    if (id == "NO.SUCH") return kOPC_E_UNKNOWNITEMID;
    handle = ++handles_;
    type = kVT_R8;
    return kS_OK;
  }
  OpcResult Read(uint32_t, std::string& value, uint16_t& quality) override {
    if (!told_) lines_.MessageList("fake: first read");
    told_ = true;
    value = "7";
    quality = kQualityGood;
    return kS_OK;
  }
  OpcResult Write(uint32_t, std::string_view) override { return kS_OK; }

 private:
  Notifier& lines_;
  std::atomic<int>& added_;
  uint32_t handles_ = 0;
  bool told_ = false;
};

class FakeServer final : public OpcServerObject {
 public:
  FakeServer(Notifier& lines, std::atomic<int>& added) : lines_(lines), added_(added) {}
  OpcResult AddGroup(std::string_view, uint32_t, std::shared_ptr<OpcItemMgt>& item_mgt, uint32_t& handle) override {
    item_mgt = std::make_shared<FakeGroup>(lines_, added_);
    handle = 1;
    return kS_OK;
  }

 private:
  Notifier& lines_;
  std::atomic<int>& added_;
};

// Servers named "held:NAME" connect off the tick and wait until the test opens NAME's gate; "held:dead..."
// cannot be reached. Any other name connects on the spot.
class GatedAccess final : public ForwardingOpcAccess {
 public:
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) override {
    return name.starts_with("inline:") ? std::make_shared<FakeServer>(inline_lines_, items_added) : nullptr;
  }
  OpcServerMaker BackgroundConnect(std::string_view name) override {
    if (!name.starts_with("held:")) return {};
    return [this, gate = std::string(name.substr(5))](Notifier& lines) -> std::shared_ptr<OpcServerObject> {
      lines.MessageList("fake: dialling " + gate);
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_[gate]; });
      if (gate.starts_with("dead")) return nullptr;
      return std::make_shared<FakeServer>(lines, items_added);
    };
  }
  void Open(const std::string& gate, bool open = true) {
    std::lock_guard lock(mutex_);
    open_[gate] = open;
    changed_.notify_all();
  }
  // Until `n` connects in all have reached their gates.
  void AwaitWaiting(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }

  std::atomic<int> items_added{0};

 private:
  RecordingNotifier inline_lines_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, bool> open_;
  int waiting_ = 0;
};

class ConnectOffTick : public IoFixture {
 protected:
  ConnectOffTick() {
    cv_ = Var(kCV);
    proc_->var(cv_).ProcValue = 1;
  }
  void RefreshHeld() { RefreshOpc(*proc_, held_env_); }
  void Tick() {
    for (int s = 1; s <= proc_->ServerN(); ++s) ReadServerGroup(*proc_, s, held_env_);
  }
  // Ticks until no connect of the processor is in flight, for at most 10 s.
  void TickUntilConnected() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      Tick();
      bool pending = false;
      for (int s = 1; s <= proc_->ServerN(); ++s)
        if (TServerOpc* server = OpcServer(*proc_, s)) pending = pending || server->Pending.InFlight();
      if (!pending) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the connect never finished";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::vector<std::string> ListSince(std::size_t from) const {
    return {notifier_.message_list.begin() + static_cast<std::ptrdiff_t>(from), notifier_.message_list.end()};
  }

  int cv_ = 0;
  GatedAccess gated_;
  std::unique_ptr<OpcConnects> connects_ = std::make_unique<OpcConnects>(gated_);
  OpcEnv held_env_{gated_, notifier_, connects_.get()};
};

std::vector<std::string> ConnectLines(const std::string& name, std::vector<std::string> items) {
  std::vector<std::string> lines{"fake: dialling " + name.substr(5), "Connected to OPC server " + name,
                                 "Added group to server " + name};
  for (const std::string& item : items) {
    const bool unknown = item == "NO.SUCH";
    lines.push_back("Group.connect attempt " + item + " " + std::to_string(unknown ? kOPC_E_UNKNOWNITEMID : kS_OK));
    lines.push_back(unknown ? "Group.notconnect" : "Group.connect");
  }
  return lines;
}

TEST_F(ConnectOffTick, TicksGoOnWhileHeldThenTheItemsGoLiveWithTheirLinesOnce) {
  Server("held:a", "A");
  Link(cv_, "Value", "TI1.PV", kLinkReadTag);
  Link(Var(kCV), "Value", "NO.SUCH", kLinkReadTag);
  const TVarLink& link = proc_->links[0];
  proc_->WDServerID = 1;
  proc_->ItIsAliveTag = "ECHO";
  proc_->IsAliveTag = "ALIVE";
  proc_->heIsAlive = 5;
  proc_->ReqMode = kModeActive;

  RefreshHeld();
  EXPECT_EQ(notifier_.message_list, (std::vector<std::string>{"Initing", "OPC refresh"}));
  EXPECT_FALSE(proc_->OpcRefreshRequest);
  TServerOpc& server = *OpcServer(*proc_, 1);
  EXPECT_TRUE(server.Pending.InFlight());
  // Held: reads fail at once, as with the server away, and nothing is written yet.
  for (int tick = 0; tick < 3; ++tick) {
    Tick();
    WriteServerGroup(*proc_, 1, held_env_);
  }
  EXPECT_FALSE(server.Server);
  EXPECT_FALSE(Group().Items[0]->ItemMgt);
  EXPECT_EQ(link.ReadText, "-");
  EXPECT_EQ(proc_->heIsAlive, 0);
  EXPECT_EQ(proc_->var(cv_).ProcValue, 1);
  EXPECT_EQ(notifier_.message_list, (std::vector<std::string>{"Initing", "OPC refresh"}));

  gated_.Open("a");
  const std::size_t traced = notifier_.trace.size();
  TickUntilConnected();
  std::vector<std::string> expected = ConnectLines("held:a", {"TI1.PV", "NO.SUCH", "ECHO", "ALIVE"});
  expected.insert(expected.begin(), {"Initing", "OPC refresh"});
  expected.push_back("OPC refresh-Connected");
  expected.push_back("fake: first read");  // the backend's later lines go straight on
  EXPECT_EQ(notifier_.message_list, expected);
  const auto connected = std::find(notifier_.trace.begin() + static_cast<std::ptrdiff_t>(traced),
                                   notifier_.trace.end(), "Connected to OPC server");
  ASSERT_NE(connected, notifier_.trace.end());
  ASSERT_NE(connected + 1, notifier_.trace.end());
  EXPECT_EQ(connected[1], "Added group to server");
  EXPECT_TRUE(server.Server);
  EXPECT_EQ(Group().Items[0]->CanonicalType, kVT_R8);
  EXPECT_FALSE(Group().Items[1]->ItemMgt);
  EXPECT_EQ(link.ReadText, "7");
  EXPECT_EQ(proc_->heIsAlive, 7);
  EXPECT_EQ(proc_->var(cv_).ProcValue, 7);

  Tick();
  EXPECT_EQ(notifier_.message_list, expected);
}

// Each server goes live when its own connect ends, its lines together; the refresh's closing line
// comes after the last of them. An inline server's lines come at the refresh itself.
TEST_F(ConnectOffTick, RefreshClosesAfterTheLastServerOfTheProcessor) {
  Server("held:a", "A");
  Server("inline:b", "B");
  Server("held:dead", "C");
  Link(cv_, "Value", "TI1.PV", kLinkReadTag, 1);
  Link(Var(kCV), "Value", "TI2.PV", kLinkReadTag, 2);

  RefreshHeld();
  EXPECT_EQ(notifier_.message_list,
            (std::vector<std::string>{"Initing", "Initing", "Initing", "OPC refresh", "Connected to OPC server inline:b",
                                      "Added group to server inline:b", "Group.connect attempt TI2.PV 0",
                                      "Group.connect"}));
  gated_.AwaitWaiting(2);
  gated_.Open("dead");
  std::size_t from = notifier_.message_list.size();
  while (OpcServer(*proc_, 3)->Pending.InFlight()) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ListSince(from), (std::vector<std::string>{"fake: dialling dead", "Error in connect to OPC server held:dead"}));
  EXPECT_FALSE(Group(1).Items[0]->ItemMgt);

  gated_.Open("a");
  from = notifier_.message_list.size();
  TickUntilConnected();
  std::vector<std::string> expected = ConnectLines("held:a", {"TI1.PV"});
  expected.push_back("OPC refresh-Connected");
  expected.push_back("fake: first read");
  EXPECT_EQ(ListSince(from), expected);
}

// A refresh that makes the same items leaves the connected objects serving until the new connect is
// taken over, so a working server's reads go on; one that changes the items cannot.
TEST_F(ConnectOffTick, SameItemsKeepServingWhileTheRefreshConnects) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same items" : "items changed");
    SetServerCount(*proc_, 0);
    proc_->links.clear();
    Server("held:a", "A");
    Link(cv_, "Value", "TI1.PV", kLinkReadTag);
    gated_.Open("a");
    RefreshHeld();
    TickUntilConnected();
    ASSERT_EQ(proc_->links[0].ReadText, "7");

    gated_.Open("a", false);
    if (!same) Link(Var(kCV), "Value", "TI2.PV", kLinkReadTag);
    RefreshHeld();
    const std::size_t from = notifier_.message_list.size();
    Tick();
    WriteServerGroup(*proc_, 1, held_env_);
    EXPECT_TRUE(OpcServer(*proc_, 1)->Pending.InFlight());
    EXPECT_EQ(proc_->links[0].ReadText, same ? "7" : "-");
    EXPECT_EQ(ListSince(from), std::vector<std::string>{});

    gated_.Open("a");
    TickUntilConnected();
    EXPECT_FALSE(OpcServer(*proc_, 1)->Outgoing);
    EXPECT_EQ(proc_->links[0].ReadText, "7");
    EXPECT_EQ(std::count(notifier_.message_list.begin() + static_cast<std::ptrdiff_t>(from),
                         notifier_.message_list.end(), "Connected to OPC server held:a"),
              1);
  }
}

// A refresh while a connect is in flight neither waits for it nor lets its result land: the
// connect made for the old objects stops before its items, and only the new one's lines are written.
TEST_F(ConnectOffTick, RefreshDuringAConnectDropsTheStaleResult) {
  Server("held:a", "A");
  Link(cv_, "Value", "TI1.PV", kLinkReadTag);
  RefreshHeld();
  gated_.AwaitWaiting(1);
  Link(Var(kCV), "Value", "TI2.PV", kLinkReadTag);
  RefreshHeld();
  gated_.AwaitWaiting(2);
  gated_.Open("a");
  TickUntilConnected();
  connects_.reset();  // both workers done
  EXPECT_EQ(gated_.items_added, 2);
  std::vector<std::string> expected{"Initing", "OPC refresh", "Initing", "OPC refresh"};
  for (const std::string& line : ConnectLines("held:a", {"TI1.PV", "TI2.PV"})) expected.push_back(line);
  expected.push_back("OPC refresh-Connected");
  expected.push_back("fake: first read");
  EXPECT_EQ(notifier_.message_list, expected);
  EXPECT_TRUE(Group().Items[1]->ItemMgt);
}

// The objects go (freed, or the processor unloaded) while their connect is held or finished but not
// taken over; the connect's end and the station's end touch nothing freed (run under the sanitizers).
TEST_F(ConnectOffTick, ObjectsGoWhileTheirConnectIsInFlight) {
  for (const bool finish_first : {false, true}) {
    for (const bool unload : {false, true}) {
      SCOPED_TRACE(std::string(finish_first ? "finished" : "held") + (unload ? ", unloaded" : ", freed"));
      GatedAccess gated;
      auto connects = std::make_unique<OpcConnects>(gated);
      OpcEnv env{gated, notifier_, connects.get()};
      TContext ctx;
      CreateApplication(ctx);
      TProcessor& proc = AddProcessor(ctx.apps[1], 1);
      AddServer(proc, 1) = {"held:a", "A"};
      RefreshOpc(proc, env);
      gated.AwaitWaiting(1);
      if (finish_first) {
        gated.Open("a");
        while (!OpcServer(proc, 1)->Pending.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (unload)
        RemoveApplication(ctx, 1);
      else
        FreeOpcObjects(proc);
      std::thread opener([&] { gated.Open("a"); });
      connects.reset();  // as at the station's end: waits for the connect still running
      opener.join();
    }
  }
}

// An OPC UA server that takes the connection and never answers holds no tick: the connect waits on it
// off the tick, and ends as soon as the peer goes.
class BackgroundUaAccess final : public ForwardingOpcAccess {
 public:
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view) override { return nullptr; }
  OpcServerMaker BackgroundConnect(std::string_view name) override {
    opcua::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(60);  // far beyond the test: only the peer ends it
    return [name = std::string(name), options](Notifier& lines) { return ConnectOpcUaServer(name, lines, options); };
  }
};

TEST_F(ConnectOffTick, OpcUaServerThatNeverAnswersHoldsNoTick) {
  testing::SilentPeer peer;
  ASSERT_TRUE(peer.ok());
  BackgroundUaAccess access;
  OpcConnects connects(access);
  OpcEnv env{access, notifier_, &connects};
  Server(peer.Url(), "Plant");
  TVarLink& link = Link(cv_, "Value", "ns=1;s=Plant.Temperature", kLinkReadTag);
  RefreshOpc(*proc_, env);
  peer.Accept();
  for (int tick = 0; tick < 3; ++tick) ReadServerGroup(*proc_, 1, env);
  EXPECT_TRUE(OpcServer(*proc_, 1)->Pending.InFlight());
  EXPECT_EQ(link.ReadText, "-");
  EXPECT_EQ(notifier_.message_list, (std::vector<std::string>{"Initing", "OPC refresh"}));

  peer.Close();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OpcServer(*proc_, 1)->Pending.InFlight() && std::chrono::steady_clock::now() < deadline) {
    ReadServerGroup(*proc_, 1, env);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::vector<std::string>& lines = notifier_.message_list;
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[2].rfind(peer.Url() + ": ", 0), 0u) << lines[2];  // the backend's reason
  EXPECT_EQ(lines[3], "Error in connect to OPC server " + peer.Url());
  EXPECT_EQ(lines[4], "OPC refresh-Connected");
}

}  // namespace
}  // namespace velmora
