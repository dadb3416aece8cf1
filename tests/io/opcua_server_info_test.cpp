// Server limits and namespace URIs against the node-opcua plant: split passes, "nsu=" item IDs.
#include <gtest/gtest.h>

#include "io/opcua_backend.h"
#include "io/opcua_status.h"
#include "opcua/plant_process.h"

namespace velmora {
namespace {

namespace ua = opcua;

// Pads the index with zeros to three digits, so 7 gives "Bench.Tag007" and 42 gives
// "Bench.Tag042", matching the plant's node names for indexes 0 to 999.
std::string BenchTag(int i) {
  std::string n = std::to_string(i);
  return "Bench.Tag" + std::string(3 - n.size(), '0') + n;
}

// A plant that takes at most 10 nodes per Read or Write, and a group on it.
class LimitedPlant : public ::testing::Test {
 protected:
  void SetUp() override {
    // A non-empty reason from testing::NodeMissing skips the whole fixture instead of failing it.
    if (const std::string why = testing::NodeMissing(); !why.empty()) GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(plant.Start(error)) << error;
    ua::ClientOptions options;
    options.connect_timeout = options.request_timeout = std::chrono::milliseconds(2000);
    server = ConnectOpcUaServer(plant.Url(), notifier, options);
    // When the connect fails, the last line the notifier received, if any, explains why.
    ASSERT_TRUE(server) << (notifier.message_list.empty() ? "" : notifier.message_list.back());
    uint32_t handle = 0;
    ASSERT_EQ(server->AddGroup("Plant", 500, group, handle), kS_OK);
  }

  // Adds one item to the group and checks AddItem's result against `expected`, which is kS_OK
  // unless a caller expects a failure; it returns whatever handle AddItem left.
  uint32_t Add(const std::string& item_id, OpcResult expected = kS_OK) {
    uint32_t handle = 0;
    uint16_t type = 0;
    EXPECT_EQ(group->AddItem(item_id, handle, type), expected) << item_id;
    return handle;
  }

  // The plant is started with "--max-nodes 10", so any request over ten nodes is above the limit
  // the server reports.
  testing::PlantProcess plant{{"--max-nodes", "10"}};
  RecordingNotifier notifier;
  std::shared_ptr<OpcServerObject> server;
  std::shared_ptr<OpcItemMgt> group;
};

TEST_F(LimitedPlant, OnePassServesAHundredItemsAndNamespaceUrisNameTheSameNodes) {
  std::vector<uint32_t> handles;
  // A hundred items, ten times the plant's per-request limit; each Bench.TagNNN is expected to
  // hold its own index as text.
  for (int i = 0; i < 100; ++i) handles.push_back(Add(BenchTag(i)));
  std::vector<OpcItemRead> values;
  std::vector<OpcResult> results;
  group->ReadMany(handles, values, results);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(results[i], kS_OK) << i;
    EXPECT_EQ(values[i].Value, std::to_string(i)) << i;
  }
  std::vector<std::string> texts;
  // Each item gets 1000 plus its index, so the read back of item 99 must give "1099".
  for (int i = 0; i < 100; ++i) texts.push_back(std::to_string(1000 + i));
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  group->WriteMany(handles, views, results);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(results[i], kS_OK) << i;
  group->ReadMany(handles, values, results);
  EXPECT_EQ(values[99].Value, "1099");

  // The plant's own namespace is index 1; its URI names the same nodes.
  ua::Client client;
  ua::EndpointAddress address;
  std::string error;
  ASSERT_TRUE(ua::ParseEndpointAddress(plant.Url(), address, error));
  ASSERT_EQ(client.Connect(address, {}), ua::kGood);
  ASSERT_EQ(client.LearnServer(), ua::kGood);
  // LearnServer must pick up the plant's limit of 10 for both reads and writes.
  EXPECT_EQ(client.server_info().max_nodes_per_read, 10u);
  EXPECT_EQ(client.server_info().max_nodes_per_write, 10u);
  ASSERT_GE(client.server_info().namespaces.size(), 2u);
  const std::string uri = client.server_info().namespaces[1];
  const uint32_t by_index = Add("ns=1;s=Plant.Temperature");
  const uint32_t by_uri = Add("nsu=" + uri + ";s=Plant.Temperature");
  const uint32_t numeric = Add("nsu=" + uri + ";i=2001");
  // The same temperature node by index and by URI, plus a numeric node in that namespace; the
  // first two reads must agree.
  const uint32_t pair[] = {by_index, by_uri, numeric};
  group->ReadMany(pair, values, results);
  EXPECT_EQ(results[1], kS_OK);
  EXPECT_EQ(values[1].Value, values[0].Value);
  EXPECT_EQ(values[1].Value, "356,25");
  EXPECT_EQ(values[2].Value, "2,5");

  // An unknown namespace URI fails the add with kOPC_E_INVALIDITEMID, and the resolver's reason
  // becomes the notifier's last line.
  Add("nsu=urn:nowhere;s=Plant.Temperature", kOPC_E_INVALIDITEMID);
  EXPECT_NE(notifier.message_list.back().find("the server has no namespace \"urn:nowhere\""), std::string::npos)
      << notifier.message_list.back();
}

}  // namespace
}  // namespace velmora
