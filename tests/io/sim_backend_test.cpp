// Tests of "sim:" servers: plant files in the project folder, shared plants, items, outages.
#include "io/sim_backend.h"

#include <gtest/gtest.h>

#include <fstream>

#include "io_fixture.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

class SimBackendTest : public ::testing::Test {
 protected:
  SimBackendTest()
      : clock_(TestStart()), access_(OpcBackendContext{clock_, notifier_, plants_, dir_.string()}) {}

  void File(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  // Connects, adds a group and one item; the item's handle, or 0 when any step failed.
  uint32_t Item(OpcAccess& access, const std::string& server, const std::string& tag,
                std::shared_ptr<OpcItemMgt>& group) {
    auto s = access.CreateServerObject(server);
    if (!s) return 0;
    OpcGroupAdded g;
    if (Failed(access.AddGroupToServer(*s, "G", kOpcUpdateRate, g))) return 0;
    group = g.ItemMgt;
    OpcItemAdded added;
    if (Failed(access.AddItemToGroup(group.get(), tag, added))) return 0;
    return added.ServerHandle;
  }

  test::ScratchDir scratch_{"sim"};
  const std::filesystem::path dir_ = scratch_.path();
  ManualClock clock_;
  RecordingNotifier notifier_;
  SimPlantCache plants_;
  BackendOpcAccess access_;
};

TEST_F(SimBackendTest, PlantFileNameIsMadeSafeInsideTheProjectFolder) {
  EXPECT_EQ(SimPlantPath("sim:unit", "/p"), std::filesystem::path("/p/unit.plant"));
  const std::filesystem::path odd = SimPlantPath("sim:../etc/unit", "/p");
  EXPECT_EQ(odd.parent_path(), std::filesystem::path("/p"));
  EXPECT_EQ(SimPlantPath("sim:unit", ""), std::filesystem::path("./unit.plant"));
}

// Two servers naming the same plant see one plant: a value written through one is read through the other.
TEST_F(SimBackendTest, ServersOfOneNameShareThePlant) {
  File("unit.plant", "*=tag\nname=SP\nvalue=1\n");
  std::shared_ptr<OpcItemMgt> g1, g2;
  const uint32_t h1 = Item(access_, "sim:unit", "SP", g1);
  const uint32_t h2 = Item(access_, "sim:unit", "sp", g2);  // tag names match in any case
  ASSERT_NE(h1, 0u);
  ASSERT_NE(h2, 0u);
  EXPECT_EQ(access_.SyncWriteItem(g1.get(), h1, "7,5"), kS_OK);
  OpcItemRead read;
  EXPECT_EQ(access_.SyncReadItem(g2.get(), h2, read), kS_OK);
  EXPECT_EQ(read.Value, "7,5");
  EXPECT_EQ(read.Quality, kQualityGood);
}

TEST_F(SimBackendTest, UnknownAndEmptyItemsFailToAdd) {
  File("unit.plant", "*=tag\nname=SP\n");
  auto s = access_.CreateServerObject("sim:unit");
  ASSERT_TRUE(s);
  OpcGroupAdded g;
  ASSERT_EQ(access_.AddGroupToServer(*s, "G", kOpcUpdateRate, g), kS_OK);
  OpcItemAdded added;
  EXPECT_EQ(access_.AddItemToGroup(g.ItemMgt.get(), "PV", added), kOPC_E_UNKNOWNITEMID);
  EXPECT_EQ(access_.AddItemToGroup(g.ItemMgt.get(), "", added), kOPC_E_INVALIDITEMID);
  EXPECT_EQ(access_.AddItemToGroup(nullptr, "SP", added), kE_POINTER);
  OpcItemRead read;
  EXPECT_EQ(access_.SyncReadItem(g.ItemMgt.get(), 1, read), kOPC_E_INVALIDHANDLE);  // SP was never added
  EXPECT_EQ(access_.SyncReadItem(nullptr, 1, read), kE_FAIL);
  EXPECT_EQ(access_.SyncWriteItem(nullptr, 1, "1"), kE_FAIL);
}

// A broken file is reported with its line and read again on the next attempt.
TEST_F(SimBackendTest, BrokenFileIsReportedAndReadAgainOnceCorrected) {
  File("unit.plant", "*=tag\nname=SP\nvalue=x\n");
  EXPECT_FALSE(access_.CreateServerObject("sim:unit"));
  ASSERT_EQ(notifier_.message_list.size(), 1u);
  EXPECT_EQ(notifier_.message_list[0], (dir_ / "unit.plant").string() + " line 3: value: 'x' is not a number");
  File("unit.plant", "*=tag\nname=SP\nvalue=2\n");
  EXPECT_TRUE(access_.CreateServerObject("sim:unit"));
  EXPECT_FALSE(access_.CreateServerObject("sim:other"));
  EXPECT_EQ(notifier_.message_list.back(), (dir_ / "other.plant").string() + ": cannot be opened");
}

// During an outage nothing connects and old connections fail; after it they stay broken (the server
// restarted) while a new connection works.
TEST_F(SimBackendTest, OutageBreaksConnectionsUntilTheClientConnectsAgain) {
  File("unit.plant", "*=tag\nname=SP\nvalue=3\n*=event\nat=10\naction=unreachable\nfor=5\n");
  std::shared_ptr<OpcItemMgt> group;
  const uint32_t h = Item(access_, "sim:unit", "SP", group);
  ASSERT_NE(h, 0u);
  OpcItemRead read;
  clock_.Advance(std::chrono::seconds(10));
  EXPECT_EQ(access_.SyncReadItem(group.get(), h, read), kRPC_S_SERVER_UNAVAILABLE);
  EXPECT_EQ(access_.SyncWriteItem(group.get(), h, "1"), kRPC_S_SERVER_UNAVAILABLE);
  EXPECT_FALSE(access_.CreateServerObject("sim:unit"));
  clock_.Advance(std::chrono::seconds(5));
  EXPECT_EQ(access_.SyncReadItem(group.get(), h, read), kRPC_E_DISCONNECTED);
  std::shared_ptr<OpcItemMgt> fresh;
  const uint32_t h2 = Item(access_, "sim:unit", "SP", fresh);
  ASSERT_NE(h2, 0u);
  EXPECT_EQ(access_.SyncReadItem(fresh.get(), h2, read), kS_OK);
  EXPECT_EQ(read.Value, "3");  // the plant kept its state
}

}  // namespace
}  // namespace velmora
