// Tests of the OPC UA backend of the access layer: result codes, items, one-request passes, lost connections.
#include "io/opcua_backend.h"

#include <gtest/gtest.h>

#include "io/opcua_status.h"
#include "opcua_fake_peer.h"

namespace velmora {
namespace {

namespace ua = opcua;
using ua::testing::FakeNode;
using ua::testing::FakePeer;

// Timeout maps to server unavailable, an invalid session to disconnected, and a status not listed,
// such as sensor failure, to E_FAIL; Failed is false only for S_OK.
TEST(OpcUaBackend, ResultCodes) {
  const struct {
    ua::StatusCode status;
    OpcResult result;
  } cases[] = {
      {ua::kGood, kS_OK},
      {ua::kBadNodeIdUnknown, kOPC_E_UNKNOWNITEMID},
      {ua::kBadNodeIdInvalid, kOPC_E_INVALIDITEMID},
      {ua::kBadNotWritable, kOPC_E_BADRIGHTS},
      {ua::kBadUserAccessDenied, kOPC_E_BADRIGHTS},
      {ua::kBadTypeMismatch, kOPC_E_BADTYPE},
      {ua::kBadOutOfRange, kOPC_E_BADTYPE},
      {ua::kBadTimeout, kRPC_S_SERVER_UNAVAILABLE},
      {ua::kBadServerNotConnected, kRPC_E_DISCONNECTED},
      {ua::kBadSessionIdInvalid, kRPC_E_DISCONNECTED},
      {ua::kBadSensorFailure, kE_FAIL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpcResultOfStatus(c.status), c.result) << ua::StatusText(c.status);
    EXPECT_EQ(Failed(OpcResultOfStatus(c.status)), c.status != ua::kGood);
  }
}

class BackendTest : public ::testing::Test {
 protected:
  // Two nodes: a Double 10.5 and an Int32 3; count starts as a copy of flow, keeps has_value, and
  // changes only its type and value.
  BackendTest() {
    FakeNode flow;
    flow.data_type = ua::NodeId::Numeric(0, 11);
    flow.value.has_value = true;
    flow.value.value = ua::Variant::Of(ua::BuiltinType::Double, 10.5);
    peer.nodes["ns=1;s=Plant.Flow"] = flow;
    FakeNode count = flow;
    count.data_type = ua::NodeId::Numeric(0, 6);
    count.value.value = ua::Variant::Of(ua::BuiltinType::Int32, int64_t{3});
    peer.nodes["ns=2;i=7"] = count;
  }

  // When refuse is set the connector reports a communication error with its own message; either
  // way a failed connect gives nullptr and puts its reason in the notifier.
  std::shared_ptr<OpcServerObject> Server(std::string_view name = "opc.tcp://127.0.0.1:4840/plant") {
    return ConnectOpcUaServer(
        name, notifier, {},
        [this](const ua::EndpointAddress&, ua::Deadline, ua::StatusCode& s, std::string& error) {
          if (refuse) {
            s = ua::kBadCommunicationError;
            error = "cannot connect to 127.0.0.1:4840: Connection refused";
            return std::unique_ptr<ua::Stream>();
          }
          return peer.Connect();
        });
  }

  // The group is kept in the fixture member, so the reference returned stays valid for the whole
  // test.
  OpcUaGroup& Group(std::shared_ptr<OpcServerObject> server) {
    std::shared_ptr<OpcItemMgt> mgt;
    uint32_t handle = 0;
    EXPECT_EQ(server->AddGroup("Unit", 500, mgt, handle), kS_OK);
    group = std::dynamic_pointer_cast<OpcUaGroup>(mgt);
    return *group;
  }

  FakePeer peer;
  bool refuse = false;
  RecordingNotifier notifier;
  std::shared_ptr<OpcUaGroup> group;
};

TEST_F(BackendTest, ServersThatCannotBeMadeSayWhy) {
  // A port outside 1 to 65535 is refused before any connect is tried.
  EXPECT_EQ(Server("opc.tcp://127.0.0.1:99999"), nullptr);
  EXPECT_EQ(notifier.message_list.back(),
            "opc.tcp://127.0.0.1:99999: the port \"99999\" is not a number from 1 to 65535");
  refuse = true;
  EXPECT_EQ(Server(), nullptr);
  EXPECT_EQ(notifier.message_list.back(),
            "opc.tcp://127.0.0.1:4840/plant: cannot connect to 127.0.0.1:4840: Connection refused");
}

TEST_F(BackendTest, ItemsAreNodesOfTheirIdText) {
  // The ns=2 query sets the namespace that bare item IDs take.
  auto server = Server("opc.tcp://127.0.0.1:4840/plant?ns=2");
  ASSERT_NE(server, nullptr);
  OpcUaGroup& g = Group(server);
  uint32_t handle = 0;
  uint16_t type = 0;
  EXPECT_EQ(g.AddItem("ns=1;s=Plant.Flow", handle, type), kS_OK);
  EXPECT_EQ(handle, 1u);
  EXPECT_EQ(type, kVT_R8);
  EXPECT_EQ(g.AddItem("ns=2;i=7", handle, type), kS_OK);
  EXPECT_EQ(type, kVT_I4);

  // The bare ID becomes ns=2;s=Plant.Flow through the query, and the peer has no such node, so the
  // server's status shows up in the message.
  EXPECT_EQ(g.AddItem("Plant.Flow", handle, type), kOPC_E_UNKNOWNITEMID);  // bare: ns=2 here
  EXPECT_EQ(notifier.message_list.back(),
            "opc.tcp://127.0.0.1:4840/plant: item ID \"Plant.Flow\" (ns=2;s=Plant.Flow): BadNodeIdUnknown "
            "(0x80340000)");
  EXPECT_EQ(g.AddItem("ns=1;i=x", handle, type), kOPC_E_INVALIDITEMID);
  EXPECT_EQ(
      notifier.message_list.back(),
      "opc.tcp://127.0.0.1:4840/plant: item ID \"ns=1;i=x\": \"i=\" needs a number from 0 to 4294967295");
  // An empty ID is refused as invalid.
  EXPECT_EQ(g.AddItem("", handle, type), kOPC_E_INVALIDITEMID);
}

TEST_F(BackendTest, APassIsOneRequestWithEachItemsOwnResult) {
  auto server = Server();
  ASSERT_NE(server, nullptr);
  OpcUaGroup& g = Group(server);
  uint32_t flow = 0, count = 0;
  uint16_t type = 0;
  ASSERT_EQ(g.AddItem("ns=1;s=Plant.Flow", flow, type), kS_OK);
  ASSERT_EQ(g.AddItem("ns=2;i=7", count, type), kS_OK);
  // Reads already made by connecting and adding items are counted first, so only the pass's own
  // request shows.
  const std::size_t reads_before = peer.Requests(ua::kReadRequestId).size();

  // Handle 99 was never given out; it gets its own INVALIDHANDLE while the others succeed within
  // the same single request.
  const uint32_t handles[] = {flow, 99, count};
  std::vector<OpcItemRead> values;
  std::vector<OpcResult> results;
  g.ReadMany(handles, values, results);
  EXPECT_EQ(peer.Requests(ua::kReadRequestId).size(), reads_before + 1);
  EXPECT_EQ(results, (std::vector<OpcResult>{kS_OK, kOPC_E_INVALIDHANDLE, kS_OK}));
  // Values come back as text with a decimal comma.
  EXPECT_EQ(values[0].Value, "10,5");
  EXPECT_EQ(values[0].Quality, kQualityGood);
  EXPECT_EQ(values[2].Value, "3");

  // "x" cannot go into the Int32 node, so only that item gets BADTYPE while 12,5 reaches the
  // Double node.
  const std::string_view texts[] = {"12,5", "1", "x"};
  g.WriteMany(handles, texts, results);
  EXPECT_EQ(peer.Requests(ua::kWriteRequestId).size(), 1u);
  EXPECT_EQ(results, (std::vector<OpcResult>{kS_OK, kOPC_E_INVALIDHANDLE, kOPC_E_BADTYPE}));
  std::string value;
  uint16_t quality = 0;
  // Reading flow back shows the write took effect.
  EXPECT_EQ(g.Read(flow, value, quality), kS_OK);
  EXPECT_EQ(value, "12,5");
}

TEST_F(BackendTest, ALostConnectionFailsEveryLaterCallAtOnce) {
  auto server = Server();
  ASSERT_NE(server, nullptr);
  OpcUaGroup& g = Group(server);
  uint32_t flow = 0;
  uint16_t type = 0;
  ASSERT_EQ(g.AddItem("ns=1;s=Plant.Flow", flow, type), kS_OK);
  // With the peer silent the read times out and maps to server unavailable.
  peer.answer = false;
  std::string value;
  uint16_t quality = 0;
  EXPECT_EQ(g.Read(flow, value, quality), kRPC_S_SERVER_UNAVAILABLE);
  peer.answer = true;
  const std::size_t chunks = peer.chunks.size();
  // After that timeout every later call fails at once as disconnected, even though the peer
  // answers again.
  EXPECT_EQ(g.Read(flow, value, quality), kRPC_E_DISCONNECTED);
  EXPECT_EQ(g.Write(flow, "1"), kRPC_E_DISCONNECTED);
  EXPECT_EQ(g.AddItem("ns=2;i=7", flow, type), kRPC_E_DISCONNECTED);
  EXPECT_EQ(peer.chunks.size(), chunks);  // nothing was sent
  std::shared_ptr<OpcItemMgt> mgt;
  uint32_t handle = 0;
  // A new group is refused the same way, and no group object is handed out.
  EXPECT_EQ(server->AddGroup("Again", 500, mgt, handle), kRPC_E_DISCONNECTED);
  EXPECT_EQ(mgt, nullptr);
}

}  // namespace
}  // namespace velmora
