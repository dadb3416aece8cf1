// Server settings (servers.conf), owner-only password files, and user name access to the node-opcua plant.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "io/opcua_backend.h"
#include "io/opcua_settings.h"
#include "opcua/plant_process.h"

namespace velmora {
namespace {

namespace ua = opcua;
namespace fs = std::filesystem;

TEST(OpcUaSettings, FileIsParsedOrRefusedWithItsLine) {
  const fs::path file = "/cfg/velmora/servers.conf";
  ua::SettingsFile out;
  std::string error;
  ASSERT_TRUE(ua::ParseSettings("# plant 1\n"
                                "pki=certs\n"
                                "[opc.tcp://plant:4840/plant]\n"
                                "Policy = basic256sha256\n"
                                "mode=SignAndEncrypt\n"
                                "user=operator\n"
                                "password_file=plant.pass\n"
                                "reconnect=off\n"
                                "\n"
                                "[opc.tcp://lab:4840]\n",
                                file, out, error))
      << error;
  const ua::ServerSettings plant = out.For("opc.tcp://plant:4840/plant?ns=2");
  EXPECT_EQ(plant.policy, "Basic256Sha256");
  EXPECT_EQ(plant.mode, "SignAndEncrypt");
  EXPECT_EQ(plant.user, "operator");
  EXPECT_EQ(plant.password_file, "/cfg/velmora/plant.pass");
  EXPECT_FALSE(plant.reconnect);
  EXPECT_EQ(out.pki, "/cfg/velmora/certs");
  const ua::ServerSettings other = out.For("opc.tcp://elsewhere:4840");
  EXPECT_EQ(other.policy, "None");
  EXPECT_TRUE(other.user.empty());
  EXPECT_TRUE(other.reconnect);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"user=x\n", "/cfg/velmora/servers.conf:1: \"user\" before the first [server] section"},
      {"[a]\npolicy=Basic128\n", "/cfg/velmora/servers.conf:2: policy is one of None, Basic256Sha256"},
      {"[a]\nmode=Encrypt\n", "/cfg/velmora/servers.conf:2: mode is one of None, Sign, SignAndEncrypt"},
      {"[a]\npassword=secret\n", "/cfg/velmora/servers.conf:2: a password is not written here"},
      {"[a]\nreconnect=yes\n", "/cfg/velmora/servers.conf:2: reconnect is on or off"},
      {"[a]\ncolour=red\n", "/cfg/velmora/servers.conf:2: unknown key \"colour\""},
      {"[a]\npki=certs\n", "/cfg/velmora/servers.conf:2: pki is the station's own: write it before the first"},
      {"[a]\n[a]\n", "/cfg/velmora/servers.conf:2: server a is given twice"},
      {"[a]\npolicy=Basic256Sha256\n", "/cfg/velmora/servers.conf: server a: policy None goes with mode None"},
      {"[a]\nuser=op\n", "/cfg/velmora/servers.conf: server a: user op needs a password_file"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ua::ParseSettings(c.text, file, out, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
}

// A folder of its own for settings and password files.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velmora-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                      fs::perms::owner_write) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    fs::permissions(p, perms);
    return p;
  }

  fs::path dir;
};

TEST_F(SettingsFolder, PasswordFileIsTakenOnlyWhenNobodyElseMayReadIt) {
  std::string password, error;
  ASSERT_TRUE(ua::ReadPasswordFile(Write("ok.pass", "s3cret\n"), password, error)) << error;
  EXPECT_EQ(password, "s3cret");

  const fs::path open = Write("open.pass", "s3cret\n", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(ua::ReadPasswordFile(open, password, error));
  EXPECT_EQ(error, "password file " + open.string() + " may be read or changed by others; allow its owner only (chmod 600 " +
                       open.string() + ")");
  EXPECT_TRUE(password.empty());
  EXPECT_FALSE(ua::ReadPasswordFile(dir / "missing.pass", password, error));
  EXPECT_NE(error.find("is missing"), std::string::npos);
  EXPECT_FALSE(ua::ReadPasswordFile(Write("empty.pass", ""), password, error));
}

// The plant admits two users and nobody anonymous.
class PlantWithUsers : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    if (const std::string why = testing::NodeMissing(); !why.empty()) GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(plant.Start(error)) << error;
  }

  std::shared_ptr<OpcServerObject> ConnectAs(const std::string& password_text) {
    Write("plant.pass", password_text);
    const fs::path conf = Write("servers.conf", "[" + plant.Url() + "]\nuser=operator\npassword_file=plant.pass\n");
    ua::ClientOptions options;
    options.connect_timeout = options.request_timeout = std::chrono::milliseconds(3000);
    return ConnectWithSettings(plant.Url(), notifier, conf, options);
  }

  testing::PlantProcess plant{{"--users", "operator:Pa55-word,viewer:other"}};
  RecordingNotifier notifier;
};

TEST_F(PlantWithUsers, RightPasswordReadsAndWritesWrongOneIsRefusedWithoutShowingIt) {
  auto server = ConnectAs("Pa55-word\n");
  ASSERT_TRUE(server) << notifier.message_list.back();
  std::shared_ptr<OpcItemMgt> group;
  uint32_t group_handle = 0;
  ASSERT_EQ(server->AddGroup("Plant", 500, group, group_handle), kS_OK);
  uint32_t handle = 0;
  uint16_t type = 0;
  ASSERT_EQ(group->AddItem("Plant.Flow", handle, type), kS_OK);
  ASSERT_EQ(group->Write(handle, "33,5"), kS_OK);
  std::string value;
  uint16_t quality = 0;
  ASSERT_EQ(group->Read(handle, value, quality), kS_OK);
  EXPECT_EQ(value, "33,5");

  notifier.message_list.clear();
  EXPECT_FALSE(ConnectAs("Wrong-pass-42\n"));
  ASSERT_EQ(notifier.message_list.size(), 1u);
  EXPECT_NE(notifier.message_list[0].find("user operator refused by the server"), std::string::npos)
      << notifier.message_list[0];
  EXPECT_EQ(notifier.message_list[0].find("Wrong-pass-42"), std::string::npos);

  // Nobody anonymous.
  ua::ClientOptions options;
  EXPECT_FALSE(ConnectWithSettings(plant.Url(), notifier, dir / "none.conf", options));
  EXPECT_NE(notifier.message_list.back().find("no anonymous access"), std::string::npos)
      << notifier.message_list.back();
}

}  // namespace
}  // namespace velmora
