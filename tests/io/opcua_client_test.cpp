// Tests of the OPC UA session and client on an in-memory peer: set-up, token, passes, faults, losses.
#include "io/opcua_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "io/opcua_status.h"
#include "opcua_fake_peer.h"

namespace velmora::opcua {
namespace {

using testing::FakeNode;
using testing::FakePeer;
using testing::ResponseBody;

// Sets the data type to the ns 0 numeric id equal to the BuiltinType's own number, with the value
// present, the given status and the writable flag.
FakeNode Node(BuiltinType type, Variant value, bool writable = true, StatusCode status = kGood) {
  FakeNode n;
  n.data_type = NodeId::Numeric(0, static_cast<uint32_t>(type));
  n.value.has_value = true;
  n.value.value = std::move(value);
  n.value.status = status;
  n.writable = writable;
  return n;
}

// The client's connector counts each connection and hands out a stream to the in-memory peer
// unless `refuse` is set.
class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    peer.nodes["ns=1;s=Flow"] = Node(BuiltinType::Double, Variant::Of(BuiltinType::Double, 10.5));
    peer.nodes["ns=1;s=Count"] = Node(BuiltinType::Int32, Variant::Of(BuiltinType::Int32, int64_t{-42}));
    peer.nodes["ns=1;s=Temp"] = Node(BuiltinType::Double, Variant::Of(BuiltinType::Double, 356.25), false);
    peer.nodes["ns=1;s=Stale"] =
        Node(BuiltinType::Double, Variant::Of(BuiltinType::Double, 7.5), false, kUncertainLastUsableValue);
    FakeNode abstract = Node(BuiltinType::Float, Variant::Of(BuiltinType::Float, 0.5));
    // Not a builtin type, so the type has to come from the current Float value.
    abstract.data_type = NodeId::Numeric(0, 26);  // Number
    peer.nodes["ns=1;s=Any"] = abstract;
    address.url = "opc.tcp://127.0.0.1:4840";
    address.host = "127.0.0.1";
  }

  // Reads `address` and `options` at call time, so a test may change options before connecting.
  StatusCode Connect() { return client.Connect(address, options); }

  // String ids in namespace 1, which the peer looks up under its "ns=1;s=<name>" keys.
  std::vector<NodeId> Nodes(std::initializer_list<const char*> names) {
    std::vector<NodeId> out;
    for (const char* n : names) out.push_back(NodeId::String(1, n));
    return out;
  }

  FakePeer peer;
  bool refuse = false;
  int connects = 0;
  // Declared after `peer`, `refuse` and `connects`, which the connector reads through `this`.
  Client client{[this](const EndpointAddress&, Deadline, StatusCode& status, std::string& error) {
    ++connects;
    if (refuse) {
      status = kBadCommunicationError;
      error = "connection refused";
      return std::unique_ptr<Stream>();
    }
    return peer.Connect();
  }};
  EndpointAddress address;
  ClientOptions options;
};

TEST_F(ClientTest, SessionIsAnonymousAndKeepsTheTokenExactly) {
  // A numeric token in a longer form than needed must come back in that very form.
  peer.auth_token = {0x02, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  // GetEndpoints comes before any session exists, so it carries a two-byte null token rather than
  // the session's.
  ASSERT_EQ(peer.requests.size(), 3u);
  EXPECT_EQ(peer.requests[0].type, kGetEndpointsRequestId);
  EXPECT_EQ(peer.requests[1].type, kCreateSessionRequestId);
  EXPECT_EQ(peer.requests[2].type, kActivateSessionRequestId);
  EXPECT_EQ(peer.requests[0].auth_token, (Bytes{0x00, 0x00}));
  EXPECT_EQ(peer.requests[2].auth_token, peer.auth_token);

  // ActivateSession: null signature, no certificates or locales, then the anonymous identity token.
  Decoder activate(peer.requests[2].body);
  activate.String();
  activate.ByteString();
  activate.ArrayLength(1, 0);
  activate.ArrayLength(1, 0);
  const ExtensionObject identity = activate.ExtensionObject();
  EXPECT_EQ(identity.type_id, NodeId::Numeric(0, kAnonymousIdentityTokenId));
  // The identity token's body begins with the policy id the peer offered for anonymous access.
  Decoder token(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(identity.body.data()), identity.body.size()));
  EXPECT_EQ(token.String(), "anon-1");

  std::vector<ItemValue> values;
  ASSERT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood);
  // Later service requests carry the same token bytes as ActivateSession did.
  EXPECT_EQ(peer.requests.back().auth_token, peer.auth_token);
}

TEST_F(ClientTest, NoAnonymousAccessFailsTheConnection) {
  // Offered then lists only the user-name token policy.
  peer.anonymous = false;
  EXPECT_EQ(Connect(), kBadIdentityTokenRejected);
  EXPECT_FALSE(client.Connected());
  EXPECT_NE(client.last_error().find("anonymous"), std::string::npos) << client.last_error();
}

TEST_F(ClientTest, ConnectFailureSaysWhy) {
  refuse = true;
  EXPECT_EQ(Connect(), kBadCommunicationError);
  // The error is the endpoint URL, a colon, then the connector's own text.
  EXPECT_EQ(client.last_error(), "opc.tcp://127.0.0.1:4840: connection refused");
}

TEST_F(ClientTest, TypesComeFromTheDataTypeOrTheCurrentValue) {
  ASSERT_EQ(Connect(), kGood);
  std::vector<ItemType> types;
  // "Nope" is unknown to the peer; it fails alone while the call as a whole stays kGood.
  ASSERT_EQ(client.ResolveTypes(Nodes({"Flow", "Count", "Nope", "Any"}), types), kGood);
  EXPECT_EQ(peer.Requests(kReadRequestId).size(), 1u);  // one request for all
  EXPECT_EQ(types[0].status, kGood);
  EXPECT_EQ(types[0].type, BuiltinType::Double);
  EXPECT_EQ(types[0].canonical_type, 5);
  EXPECT_EQ(types[1].type, BuiltinType::Int32);
  EXPECT_EQ(types[2].status, kBadNodeIdUnknown);
  EXPECT_EQ(types[3].type, BuiltinType::Float);
}

TEST_F(ClientTest, ReadsAGroupInOneRequestWithEachItemsOwnResult) {
  ASSERT_EQ(Connect(), kGood);
  std::vector<ItemValue> values;
  ASSERT_EQ(client.ReadValues(Nodes({"Flow", "Stale", "Nope", "Count"}), values), kGood);
  EXPECT_EQ(peer.Requests(kReadRequestId).size(), 1u);
  // Values are shown with a decimal comma: 10.5 becomes "10,5".
  EXPECT_EQ(values[0].text, "10,5");
  EXPECT_EQ(values[0].quality, 0xC0);
  // An uncertain status on the peer still gives a good item; only its quality differs from Flow's.
  EXPECT_EQ(values[1].status, kGood);
  EXPECT_EQ(values[1].quality, 0x44);
  EXPECT_EQ(values[2].status, kBadNodeIdUnknown);
  EXPECT_EQ(values[3].text, "-42");
}

TEST_F(ClientTest, WritesConvertToTheNodesTypeAndSkipTextsThatDoNot) {
  ASSERT_EQ(Connect(), kGood);
  // Results follow input order. "abc" does not convert and a Null target type cannot take "1", so
  // both are refused before sending. Temp is refused by the peer as not writable. That leaves
  // three items in the request.
  const WriteItem items[] = {
      {NodeId::String(1, "Flow"), BuiltinType::Double, "12,5"},
      {NodeId::String(1, "Count"), BuiltinType::Int32, "abc"},
      {NodeId::String(1, "Temp"), BuiltinType::Double, "1"},
      {NodeId::String(1, "Count"), BuiltinType::Int32, "7"},
      {NodeId::String(1, "Any"), BuiltinType::Null, "1"},
  };
  std::vector<StatusCode> results;
  ASSERT_EQ(client.WriteValues(items, results), kGood);
  EXPECT_EQ(results,
            (std::vector<StatusCode>{kGood, kBadTypeMismatch, kBadNotWritable, kGood, kBadTypeMismatch}));
  ASSERT_EQ(peer.Requests(kWriteRequestId).size(), 1u);
  Decoder sent(peer.Requests(kWriteRequestId)[0]->body);
  EXPECT_EQ(sent.ArrayLength(1, 100), 3u);  // the texts that converted, no more
  // The peer stores accepted writes, so the new values can be read back from its nodes.
  EXPECT_EQ(std::get<double>(peer.nodes["ns=1;s=Flow"].value.value.value), 12.5);
  EXPECT_EQ(std::get<int64_t>(peer.nodes["ns=1;s=Count"].value.value.value), 7);
}

TEST_F(ClientTest, ServiceFaultFailsTheRequestButKeepsTheSession) {
  ASSERT_EQ(Connect(), kGood);
  // Read gets a ServiceFault. Other types get empty Bytes, which makes Answer fall back to its
  // normal replies.
  peer.handler = [](const testing::SeenRequest& r) {
    return r.type == kReadRequestId ? ResponseBody(kServiceFaultId, kBadTooManyOperations) : Bytes{};
  };
  std::vector<ItemValue> values;
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadTooManyOperations);
  // The fault's status is also copied to each item of the failed request.
  EXPECT_EQ(values[0].status, kBadTooManyOperations);
  EXPECT_TRUE(client.Connected());
  // Clearing the handler restores normal answers on the same session.
  peer.handler = nullptr;
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood);
}

TEST_F(ClientTest, ALostSessionOrConnectionFailsEveryLaterCallUntilConnect) {
  // Each case breaks the peer after a good connect and names the status the next read must return.
  struct Case {
    const char* name;
    std::function<void(FakePeer&)> breaks;
    StatusCode status;
  } const cases[] = {
      {"session gone",
       [](FakePeer& p) {
         // A changed token no longer matches the client's, so the peer treats every request as
         // outside the session.
         p.auth_token = {0x00, 0x01};
       },
       kBadSessionIdInvalid},
      {"no answer", [](FakePeer& p) { p.answer = false; }, kBadTimeout},
      {"broken response",
       [](FakePeer& p) {
         p.handler = [](const testing::SeenRequest&) {
           return ResponseBody(kReadResponseId, kGood, [](Encoder& e) {
             e.Int32(1);
             e.Byte(0x01);
             e.Byte(0x0C);  // a String value, cut short
           });
         };
       },
       kBadDecodingError},
  };
  for (const Case& c : cases) {
    // FakeStream keeps a reference to the member `peer`. Swapping contents therefore changes what
    // the open stream talks to, while `fresh` holds an unbroken copy.
    FakePeer fresh = peer;
    std::swap(peer, fresh);
    ASSERT_EQ(Connect(), kGood) << c.name;
    c.breaks(peer);
    std::vector<ItemValue> values;
    EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), c.status) << c.name;
    EXPECT_FALSE(client.Connected()) << c.name;
    std::swap(peer, fresh);  // a healthy server again
    const int connects_before = connects;
    // After a loss the client fails at once, without calling the connector again.
    EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadServerNotConnected) << c.name;
    std::vector<StatusCode> results;
    const WriteItem item{NodeId::String(1, "Flow"), BuiltinType::Double, "1"};
    EXPECT_EQ(client.WriteValues({&item, 1}, results), kBadServerNotConnected) << c.name;
    // A result is still filled in for each item that was not sent.
    EXPECT_EQ(results[0], kBadServerNotConnected) << c.name;
    EXPECT_EQ(connects, connects_before) << c.name << ": no reconnection on its own";
    ASSERT_EQ(Connect(), kGood) << c.name;
    EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood) << c.name;
  }
}

TEST_F(ClientTest, ServerClosingWhileIdleIsReopenedOnceAtTheNextCall) {
  // Setting `closed` makes Send and Receive fail with kBadConnectionClosed until the peer's
  // Connect clears it.
  ASSERT_EQ(Connect(), kGood);
  peer.closed = true;  // e.g. the server's idle timeout between two passes
  std::vector<ItemValue> values;
  ASSERT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood) << client.last_error();
  EXPECT_EQ(client.reconnects(), 1);
  EXPECT_EQ(values[0].text, "10,5");

  // When reopening fails, the call fails and so does every later one.
  peer.closed = true;
  // This time the one reopening attempt itself is refused.
  refuse = true;
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadCommunicationError);
  const int connects_before = connects;
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadServerNotConnected);
  EXPECT_EQ(connects, connects_before);
}

TEST_F(ClientTest, SessionThatRanOutWhileIdleIsReopenedNotUsed) {
  peer.revised_session_timeout_ms = 20;
  ASSERT_EQ(Connect(), kGood);
  // The 20 ms revised timeout has passed, so the client must open a new channel before reading;
  // `issues` counts only non-renewal OpenSecureChannel requests.
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::vector<ItemValue> values;
  ASSERT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood);
  EXPECT_EQ(client.reconnects(), 1);
  EXPECT_EQ(peer.issues, 2);  // a new channel, not a request into the expired session
}

TEST_F(ClientTest, DisconnectClosesSessionAndChannel) {
  ASSERT_EQ(Connect(), kGood);
  client.Disconnect();
  EXPECT_EQ(peer.requests.back().type, kCloseSessionRequestId);
  EXPECT_EQ(peer.chunk_types.back(), "CLO");
  EXPECT_FALSE(client.Connected());
}

TEST_F(ClientTest, OneUnansweredRequestFailsAloneWhenAllowedTwoInARowLoseTheConnection) {
  // Allows one request to go unanswered without dropping the connection.
  options.unanswered_kept = 1;
  ASSERT_EQ(Connect(), kGood);
  std::vector<ItemValue> values;
  peer.late = true;  // the answer comes, but only after the client gave up on it
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadTimeout);
  EXPECT_TRUE(client.Connected());
  peer.late = false;
  // A different value tells the fresh answer from the held late one, which still says 10.5.
  peer.nodes["ns=1;s=Flow"].value.value = Variant::Of(BuiltinType::Double, 11.5);
  ASSERT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood) << client.last_error();
  EXPECT_EQ(values[0].text, "11,5");  // the late answer was dropped, not taken for this one

  // Two unanswered requests in a row exceed the limit of one, so the second drops the connection.
  peer.answer = false;
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadTimeout);
  EXPECT_TRUE(client.Connected());
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kBadTimeout);
  EXPECT_FALSE(client.Connected());
}

TEST_F(ClientTest, ReconnectReactivatesTheSessionTheServerStillHasOrCreatesANewOne) {
  ASSERT_EQ(Connect(), kGood);
  bool reactivated = false;
  // The peer still accepts the token, so ActivateSession succeeds and no second CreateSession is
  // sent.
  ASSERT_EQ(client.Reconnect(reactivated), kGood) << client.last_error();
  EXPECT_TRUE(reactivated);
  EXPECT_EQ(peer.Requests(kCreateSessionRequestId).size(), 1u);
  EXPECT_EQ(peer.requests.back().type, kActivateSessionRequestId);

  // A restarted server knows the old token no more: it is closed and a new session made.
  const Bytes old_token = peer.auth_token;
  // ActivateSession with the old token now gets kBadSessionIdInvalid. The client closes the old
  // session under its old token, then creates a new one.
  peer.auth_token = {0x00, 0x09};
  ASSERT_EQ(client.Reconnect(reactivated), kGood) << client.last_error();
  EXPECT_FALSE(reactivated);
  EXPECT_EQ(peer.Requests(kCreateSessionRequestId).size(), 2u);
  const auto closes = peer.Requests(kCloseSessionRequestId);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0]->auth_token, old_token);
  std::vector<ItemValue> values;
  EXPECT_EQ(client.ReadValues(Nodes({"Flow"}), values), kGood);
}

TEST_F(ClientTest, RequestsRefusedAsTooManyAreSplitInHalves) {
  ASSERT_EQ(Connect(), kGood);
  // Skips two fields to reach the node count and refuses any Read of more than two nodes. The five
  // nodes must therefore arrive in parts of at most two, with values still returned in input
  // order.
  peer.handler = [](const testing::SeenRequest& r) {
    if (r.type != kReadRequestId) return Bytes{};
    Decoder d(r.body);
    d.Double();  // max age
    d.Int32();   // timestamps
    return d.Int32() > 2 ? ResponseBody(kServiceFaultId, kBadTooManyOperations) : Bytes{};
  };
  std::vector<ItemValue> values;
  ASSERT_EQ(client.ReadValues(Nodes({"Flow", "Count", "Temp", "Flow", "Count"}), values), kGood);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].text, "10,5");
  EXPECT_EQ(values[2].text, "356,25");
  EXPECT_EQ(values[4].text, "-42");
  EXPECT_TRUE(client.Connected());
}

}  // namespace
}  // namespace velmora::opcua
