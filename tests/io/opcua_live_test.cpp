// Tests of the OPC UA client against a real server: the node-opcua plant on 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>

#include "io/opcua_client.h"
#include "io/opcua_status.h"
#include "opcua/plant_process.h"

namespace velmora::opcua {
namespace {

using velmora::testing::PlantProcess;

// Each test gets a fresh plant process and a client that is not yet connected; a test that changes
// options (such as the token lifetime) must do so before calling Connect.
class LivePlant : public ::testing::Test {
 protected:
  // The plant must start before anything else runs, and an ASSERT failure here ends the test. The
  // 2000 ms connect and request timeouts bound every call, and the timing checks below rely on
  // that bound, such as the lost read ending within 2500 ms.
  void SetUp() override {
    VELMORA_NEEDS_NODE();
    std::string error;
    ASSERT_TRUE(plant.Start(error)) << error;
    options.connect_timeout = std::chrono::milliseconds(2000);
    options.request_timeout = std::chrono::milliseconds(2000);
  }

  // The plant's URL is parsed again on every call, so a reconnect after a restart on the same port
  // reaches the new process. A parse failure is only EXPECTed, so Connect still runs and its own
  // status is returned.
  StatusCode Connect() {
    std::string error;
    EXPECT_TRUE(ParseEndpointAddress(plant.Url(), address, error)) << error;
    return client.Connect(address, options);
  }

  static NodeId Tag(const char* name) { return NodeId::String(1, name); }

  // The service status is ignored here; the caller checks the item's own status, text and quality.
  // values.at(0) throws std::out_of_range if the client returned no value.
  ItemValue Read(const NodeId& node) {
    std::vector<ItemValue> values;
    client.ReadValues({&node, 1}, values);
    return values.at(0);
  }

  PlantProcess plant;
  EndpointAddress address;
  ClientOptions options;
  Client client;
};

// Values read back always use a comma as the decimal separator. Writes accept a comma or a point:
// "0.75" reads back as "0,75". An integer type keeps only the whole part, so "1600,4" written to a
// UInt16 reads back as "1600".
TEST_F(LivePlant, EveryTypeIsReadAndWrittenThroughItsText) {
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  struct Case {
    const char* tag;
    BuiltinType type;
    const char* initial;
    const char* write;
    const char* read_back;
  } const cases[] = {
      {"Plant.Flow", BuiltinType::Double, "10,5", "12,5", "12,5"},
      {"Plant.Ratio", BuiltinType::Float, "0,25", "0.75", "0,75"},
      {"Plant.Count", BuiltinType::Int32, "-42", "17", "17"},
      {"Plant.Speed", BuiltinType::UInt16, "1500", "1600,4", "1600"},
      {"Plant.Running", BuiltinType::Boolean, "1", "0", "0"},
      {"Plant.Label", BuiltinType::String, "Печь 1", "Печь 2", "Печь 2"},
  };
  // The types, values and results vectors are indexed by the same i as nodes, so the client must
  // return its outputs in request order.
  std::vector<NodeId> nodes;
  for (const Case& c : cases) nodes.push_back(Tag(c.tag));
  std::vector<ItemType> types;
  ASSERT_EQ(client.ResolveTypes(nodes, types), kGood) << client.last_error();
  std::vector<ItemValue> values;
  ASSERT_EQ(client.ReadValues(nodes, values), kGood);
  std::vector<WriteItem> writes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(types[i].status, kGood) << cases[i].tag;
    EXPECT_EQ(types[i].type, cases[i].type) << cases[i].tag;
    EXPECT_EQ(values[i].text, cases[i].initial) << cases[i].tag;
    EXPECT_EQ(values[i].quality, 0xC0) << cases[i].tag;
    // The write uses the type the server reported, not the one in the table, so a wrong resolution
    // fails both the type check and the read-back.
    writes.push_back({nodes[i], types[i].type, cases[i].write});
  }
  std::vector<StatusCode> results;
  ASSERT_EQ(client.WriteValues(writes, results), kGood);
  // Reading again after the write makes read_back show what the server stored, not what the client
  // sent.
  ASSERT_EQ(client.ReadValues(nodes, values), kGood);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(results[i], kGood) << cases[i].tag << ": " << StatusText(results[i]);
    EXPECT_EQ(values[i].text, cases[i].read_back) << cases[i].tag;
  }
}

TEST_F(LivePlant, ItemsTheServerRefuses) {
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  std::vector<ItemType> types;
  // The three nodes are a tag the server lacks, a read-only Double, and a node addressed by a
  // numeric id rather than a string.
  const NodeId nodes[] = {Tag("Plant.Nope"), Tag("Plant.Temperature"), NodeId::Numeric(1, 2001)};
  ASSERT_EQ(client.ResolveTypes(nodes, types), kGood);
  // An unknown node fails only its own entry; the ResolveTypes call as a whole still returns
  // kGood.
  EXPECT_EQ(types[0].status, kBadNodeIdUnknown);
  EXPECT_EQ(types[1].type, BuiltinType::Double);
  EXPECT_EQ(Read(nodes[2]).text, "2,5");  // a numeric node id

  // A read-only node fails its write and keeps its value; a text that does not convert is not sent.
  const WriteItem writes[] = {{nodes[1], BuiltinType::Double, "1"},
                              {Tag("Plant.Flow"), BuiltinType::Double, "x"}};
  std::vector<StatusCode> results;
  ASSERT_EQ(client.WriteValues(writes, results), kGood);
  // Either access-refusal status is accepted for the read-only node.
  EXPECT_TRUE(results[0] == kBadNotWritable || results[0] == kBadUserAccessDenied) << StatusText(results[0]);
  // The text "x" does not convert to a Double, so its item gets kBadTypeMismatch while the
  // WriteValues call itself returns kGood.
  EXPECT_EQ(results[1], kBadTypeMismatch);
  // Both refused writes leave their nodes at their initial values.
  EXPECT_EQ(Read(nodes[1]).text, "356,25");
  EXPECT_EQ(Read(Tag("Plant.Flow")).text, "10,5");
}

// The item status stays kGood while the quality byte carries the server's status class.
TEST_F(LivePlant, QualityOfUncertainAndBadValues) {
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  const ItemValue stale = Read(Tag("Plant.Stale"));
  EXPECT_EQ(stale.status, kGood);
  EXPECT_EQ(stale.quality, 0x44);                       // uncertain, last usable value
  EXPECT_EQ(Read(Tag("Plant.Broken")).quality, 0x10);   // bad, sensor failure
  EXPECT_EQ(Read(Tag("Plant.Offline")).quality, 0x18);  // bad, communication failure
}

// The run of 6500 ms covers more than two 2500 ms token lifetimes, with a read every 250 ms. At
// least two renewals must happen, and zero reconnects shows they happened on the same channel.
TEST_F(LivePlant, ChannelSurvivesTokenRenewalsInALongRun) {
  options.token_lifetime_ms = 2500;  // the server's shortest
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  // This checks that the server granted exactly the requested lifetime; without that, the renewal
  // count would prove nothing.
  ASSERT_EQ(client.session().channel().token().revised_lifetime_ms, 2500u);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
  int reads = 0;
  while (std::chrono::steady_clock::now() < end) {
    const ItemValue v = Read(Tag("Plant.Flow"));
    ASSERT_EQ(v.status, kGood) << "after " << reads << " reads: " << client.last_error();
    ASSERT_EQ(v.text, "10,5");
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_GE(client.session().channel().renewals(), 2);
  EXPECT_EQ(client.reconnects(), 0);
}

TEST_F(LivePlant, KilledServerFailsReadsUntilAReconnectAfterItsRestart) {
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  ASSERT_EQ(Read(Tag("Plant.Flow")).text, "10,5");
  // The port is saved so the restarted plant listens where the parsed address still points.
  const uint16_t port = plant.port();
  plant.Kill();

  const auto before = std::chrono::steady_clock::now();
  const ItemValue lost = Read(Tag("Plant.Flow"));
  EXPECT_NE(lost.status, kGood);
  // The failed read must finish close to the 2000 ms request timeout instead of hanging on the
  // dead socket.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500));
  EXPECT_FALSE(client.Connected());

  std::string error;
  ASSERT_TRUE(plant.Start(error, port)) << error;
  // After the failure the client stays disconnected even though the server is back; only an
  // explicit Connect restores reads.
  EXPECT_EQ(Read(Tag("Plant.Flow")).status, kBadServerNotConnected);  // nothing reconnects on its own
  ASSERT_EQ(Connect(), kGood) << client.last_error();
  EXPECT_EQ(Read(Tag("Plant.Flow")).text, "10,5");
}

// A second plant closes idle connections after 2000 ms, and the 3500 ms sleep goes past that. The
// next read must reopen the connection by itself and succeed, which counts as exactly one
// reconnect. The fixture's own plant is started but not used.
TEST_F(LivePlant, ConnectionTheServerClosedWhileIdleIsReopened) {
  PlantProcess idle({"--idle-timeout", "2000"});
  std::string error;
  ASSERT_TRUE(idle.Start(error)) << error;
  ASSERT_TRUE(ParseEndpointAddress(idle.Url(), address, error)) << error;
  ASSERT_EQ(client.Connect(address, options), kGood) << client.last_error();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  const ItemValue v = Read(Tag("Plant.Flow"));
  EXPECT_EQ(v.status, kGood) << client.last_error();
  EXPECT_EQ(v.text, "10,5");
  EXPECT_EQ(client.reconnects(), 1);
}

// No fixture and no plant: both cases use 500 ms timeouts, so each failure must come quickly.
TEST(OpcUaTcp, UnreachableServersFailWithinTheTimeout) {
  ClientOptions options;
  options.connect_timeout = std::chrono::milliseconds(500);
  options.request_timeout = std::chrono::milliseconds(500);
  Client client;
  EndpointAddress address;
  std::string error;
  // Nothing listens: refused at once.
  ASSERT_TRUE(ParseEndpointAddress("opc.tcp://127.0.0.1:" + std::to_string(velmora::testing::FreePort()),
                                   address, error));
  // FreePort yields a port nothing listens on, so the connection is refused at once and the error
  // text says "cannot connect".
  EXPECT_NE(client.Connect(address, options), kGood);
  EXPECT_NE(client.last_error().find("cannot connect"), std::string::npos) << client.last_error();

  // Something listens but never speaks.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays zero from value-initialisation, so bind takes any free port, and getsockname
  // reads that port back. listen lets the kernel accept the TCP connection while nothing ever
  // answers, so the client fails at the protocol step, not at the TCP connect.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ASSERT_TRUE(
      ParseEndpointAddress("opc.tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port)), address, error));
  const auto before = std::chrono::steady_clock::now();
  // kBadTimeout must arrive well within 1500 ms, showing the 500 ms connect timeout governs the
  // handshake.
  EXPECT_EQ(client.Connect(address, options), kBadTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
  // The same through a host name (the resolver's path; localhost is 127.0.0.1 here).
  ASSERT_TRUE(ParseEndpointAddress("opc.tcp://localhost:" + std::to_string(ntohs(a.sin_port)), address, error));
  // The same silent listener is reached through a host name, so the name-resolving connect path
  // must honour the timeout too.
  EXPECT_EQ(client.Connect(address, options), kBadTimeout) << client.last_error();
  ::close(fd);
}

}  // namespace
}  // namespace velmora::opcua
