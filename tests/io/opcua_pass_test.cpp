// The OPC passes on the in-memory OPC UA server: one request per pass, each item with its own result.
#include <gtest/gtest.h>

#include <string>

#include "io/opc_passes.h"
#include "io/opcua_backend.h"
#include "io/opcua_status.h"
#include "io_fixture.h"
#include "model/number_text.h"
#include "opcua_fake_peer.h"

namespace velmora {
namespace {

namespace ua = opcua;
using ua::testing::FakeNode;
using ua::testing::FakePeer;

// The access layer with only the OPC UA backend, every server being the fake peer.
class FakeUaAccess final : public ForwardingOpcAccess {
 public:
  FakeUaAccess(Notifier& notifier, FakePeer& peer) : notifier_(notifier), peer_(peer) {}
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) override {
    return ConnectOpcUaServer(name, notifier_, {},
                              [this](const ua::EndpointAddress&, ua::Deadline, ua::StatusCode&, std::string&) {
                                return peer_.Connect();
                              });
  }

 private:
  Notifier& notifier_;
  FakePeer& peer_;
};

// The peer outlives the processor, whose server says goodbye to it when destroyed.
struct FakePeerHolder {
  FakePeer peer_;
};

class PassOnFakeUa : public FakePeerHolder, public IoFixture {
 protected:
  // A Double node "ns=1;s=<tag>" holding the value.
  void Node(const std::string& tag, double value, bool writable = true) {
    FakeNode node;
    node.data_type = ua::NodeId::Numeric(0, 11);
    node.value.has_value = true;
    node.value.value = ua::Variant::Of(ua::BuiltinType::Double, value);
    node.writable = writable;
    peer_.nodes["ns=1;s=" + tag] = node;
  }
  std::size_t Requests(uint32_t type) const { return peer_.Requests(type).size(); }

  FakeUaAccess ua_access_{notifier_, peer_};
  OpcEnv ua_env_{ua_access_, notifier_};
};

// 100 items (the processor's limit of links): 50 read, 50 written.
TEST_F(PassOnFakeUa, AHundredItemGroupIsOneReadAndOneWrite) {
  constexpr int kItems = 50;
  Server("opc.tcp://127.0.0.1:4840/plant?ns=1", "Plant");
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(i);
    Node("In." + n, i + 0.5);
    Node("Out." + n, 0, /*writable=*/i != 7);
    const int mv = Var(kMV);  // both passes: its value read, its steady-state value written
    proc_->var(mv).SSvalue = i * 2;
    Link(mv, "Value", "In." + n, kLinkReadTag);
    Link(mv, "SSValue", "Out." + n, kLinkWriteTag);
  }
  RefreshOpc(*proc_, ua_env_);
  ASSERT_EQ(static_cast<int>(Group().Items.size()), 2 * kItems);
  ASSERT_EQ(Group().ReadItemN(), kItems);
  ASSERT_EQ(Group().WriteItemN(), kItems);
  const std::size_t reads = Requests(ua::kReadRequestId), writes = Requests(ua::kWriteRequestId);

  notifier_.trace.clear();
  ReadServerGroup(*proc_, 1, ua_env_);
  EXPECT_EQ(Requests(ua::kReadRequestId), reads + 1);
  for (int i = 0; i < kItems; ++i) {
    const TVarLink& link = proc_->links[2 * i];
    EXPECT_EQ(proc_->var(link.VarID).ProcValue, i + 0.5) << i;
    EXPECT_EQ(link.ReadText, RealToText(i + 0.5)) << i;
  }
  EXPECT_EQ(notifier_.trace, std::vector<std::string>(kItems, "Item value read synchronously"));

  notifier_.trace.clear();
  WriteServerGroup(*proc_, 1, ua_env_);
  EXPECT_EQ(Requests(ua::kWriteRequestId), writes + 1);
  EXPECT_EQ(Requests(ua::kReadRequestId), reads + 1);
  for (int i = 0; i < kItems; ++i) {
    const TVarLink& link = proc_->links[2 * i + 1];
    EXPECT_EQ(link.WrittenText, i == 7 ? "-" : RealToText(i * 2)) << i;  // Out.7 is read-only
    EXPECT_EQ(notifier_.trace.at(i), i == 7 ? "Failed to write item  value synchronously"
                                            : "Item  value written synchronously");
  }
}

}  // namespace
}  // namespace velmora
