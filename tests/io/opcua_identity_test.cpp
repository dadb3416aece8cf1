// Server settings (servers.conf), owner-only password files, and user name access to the node-opcua plant.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "io/opcua_backend.h"
#include "io/opcua_settings.h"
#include "opcua/plant_process.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace ua = opcua;
namespace fs = std::filesystem;

// The sample mixes a comment line, a station-wide pki key, a key written as "Policy" with a
// lower-case value, and a bare second section. The expectations show that key names and policy
// values are matched regardless of case and stored in their canonical spelling. Relative paths
// resolve against the folder of the settings file, so "plant.pass" becomes
// "/cfg/velmora/plant.pass".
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
  // A server with no section of its own gets the defaults: policy None, no user, reconnect on.
  const ua::ServerSettings other = out.For("opc.tcp://elsewhere:4840");
  EXPECT_EQ(other.policy, "None");
  EXPECT_TRUE(other.user.empty());
  EXPECT_TRUE(other.reconnect);

  // Each entry pairs a text with the start of its expected error. Faults on a single line carry
  // "file:line". Checks made on a finished section, such as policy against mode or a user without
  // a password file, carry "file: server name" with no line number.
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
      {"[a]\npki=certs\n",
       "/cfg/velmora/servers.conf:2: pki is the station's own: write it before the first"},
      {"[a]\n[a]\n", "/cfg/velmora/servers.conf:2: server a is given twice"},
      {"[opc.tcp://A/]\n[opc.tcp://a:4840]\n",
       "/cfg/velmora/servers.conf:2: server opc.tcp://a:4840 is given twice"},
      {"[a]\nthumbprint=12AB\n",
       "/cfg/velmora/servers.conf:2: thumbprint is the certificate's SHA-1 thumbprint"},
      {"require-security=yes\n", "/cfg/velmora/servers.conf:1: require-security is on or off"},
      {"[a]\nrequire-security=on\n", "/cfg/velmora/servers.conf:2: require-security is the station's own"},
      {"[a]\npolicy=Basic256Sha256\n",
       "/cfg/velmora/servers.conf: server a: policy None goes with mode None"},
      {"[a]\nuser=op\n", "/cfg/velmora/servers.conf: server a: user op needs a password_file"},
  };
  // rfind(c.error, 0) == 0 is a prefix test, so a message may continue past the expected text, as
  // the pki one does. The check for "secret" makes sure a refused password line never echoes its
  // value. The same `out` is reused after each failure.
  for (const auto& c : bad) {
    EXPECT_FALSE(ua::ParseSettings(c.text, file, out, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
}

// A '#' starts a comment only after a space or tab, so "user=op#1" keeps its '#'. The thumbprint
// may use colons and mixed case.
TEST(OpcUaSettings, CommentsAfterValuesAndSpellingsOfTheSameServer) {
  ua::SettingsFile out;
  std::string error;
  ASSERT_TRUE(
      ua::ParseSettings("require-security=on   # every server secured\n"
                        "[OPC.TCP://Plant.Example/plant/]  # the DCS gateway\n"
                        "policy=Basic256Sha256\t# as the gateway offers\n"
                        "mode=Sign # or better\n"
                        "user=op#1\n"
                        "password_file=plant.pass # first line only\n"
                        "thumbprint=ab:cd:ef:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:ab:cd:ef:01\n",
                        "/cfg/servers.conf", out, error))
      << error;
  // require-security is accepted only before the first section, as a station-wide key.
  EXPECT_TRUE(out.require_security);
  const struct {
    const char* name;
    bool found;
  } names[] = {
      {"opc.tcp://plant.example:4840/plant", true},   {"opc.tcp://PLANT.example/plant/?ns=3", true},
      {"opc.tcp://plant.example:4840/plant//", true}, {"opc.tcp://plant.example:4841/plant", false},
      {"opc.tcp://plant.example/Plant", false},       {"opc.tcp://10.0.0.5/plant", false},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(out.Has(n.name), n.found);
    const ua::ServerSettings s = out.For(n.name);
    EXPECT_EQ(s.policy, n.found ? "Basic256Sha256" : "None");
    // An unmatched name has only the defaults, so there is nothing more to compare.
    if (!n.found) continue;
    EXPECT_EQ(s.mode, "Sign");
    EXPECT_EQ(s.user, "op#1");
    EXPECT_EQ(s.password_file, "/cfg/plant.pass");
    // The colons are dropped and the letters upper-cased, leaving 40 hex digits.
    EXPECT_EQ(s.thumbprint, "ABCDEF0123456789ABCDEF0123456789ABCDEF01");
  }
  // The canonical key lower-cases the scheme and host, including a bracketed IPv6 literal, adds
  // the default port 4840, and drops the trailing slash.
  EXPECT_EQ(ua::ServerKey("opc.tcp://[FE80::1]/x/"), "opc.tcp://[fe80::1]:4840/x");
}

TEST(OpcUaSettings, TheReadmeExampleIsTakenAsPrinted) {
  // The README is read whole so that its printed example is parsed exactly as a reader would copy
  // it.
  std::ifstream in(fs::path(VELMORA_SOURCE_DIR) / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const auto section = readme.find("## OPC UA servers: servers.conf");
  ASSERT_NE(section, std::string::npos);
  // The offset from + 7 skips the seven characters of "```ini\n", so the substring begins at the
  // first settings line. Its length, to - from - 7, stops just before the closing fence.
  const auto from = readme.find("```ini\n", section);
  ASSERT_NE(from, std::string::npos);
  const auto to = readme.find("```", from + 7);
  ua::SettingsFile out;
  std::string error;
  // The path given here sets the folder that relative password files resolve against, as the
  // dcs-gw.pass expectation shows.
  ASSERT_TRUE(ua::ParseSettings(readme.substr(from + 7, to - from - 7),
                                "/home/op/.config/velmora/servers.conf", out, error))
      << error;
  const ua::ServerSettings s = out.For("opc.tcp://dcs-gw:4840/plant");
  EXPECT_EQ(s.policy, "Basic256Sha256");
  EXPECT_EQ(s.mode, "SignAndEncrypt");
  EXPECT_EQ(s.user, "operator");
  EXPECT_EQ(s.password_file, "/home/op/.config/velmora/dcs-gw.pass");
  EXPECT_TRUE(s.reconnect);
  // Has finds the section despite a different case, a missing port and a trailing slash.
  EXPECT_TRUE(out.Has("OPC.TCP://DCS-GW/plant/"));
}

// A folder of its own for settings and password files.
class SettingsFolder : public ::testing::Test {
 protected:
  // Write defaults to owner read and write only, so files made without an explicit mode pass the
  // owner-only checks.
  fs::path Write(const std::string& name, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                      fs::perms::owner_write) {
    const fs::path p = dir / name;
    // The temporary stream is flushed and closed at the end of this statement, before the
    // permissions are changed.
    std::ofstream(p) << text;
    fs::permissions(p, perms);
    return p;
  }

  // scratch_ is declared before dir, so it is constructed first and dir can take its path;
  // swapping the two would read an unbuilt object.
  test::ScratchDir scratch_{"settings"};
  const fs::path dir = scratch_.path();
};

TEST_F(SettingsFolder, PasswordFileIsTakenOnlyWhenNobodyElseMayReadIt) {
  std::string password, error;
  // The trailing newline is not part of the password.
  ASSERT_TRUE(ua::ReadPasswordFile(Write("ok.pass", "s3cret\n"), password, error)) << error;
  EXPECT_EQ(password, "s3cret");

  // Group read alone is enough for refusal: a password file must be readable by its owner only.
  const fs::path open = Write("open.pass", "s3cret\n", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(ua::ReadPasswordFile(open, password, error));
  EXPECT_EQ(error, "password file " + open.string() + " may be read or changed by others; allow its owner only (chmod 600 " +
                       open.string() + ")");
  // password held "s3cret" from the call above, so this shows a failing read leaves it empty
  // rather than stale.
  EXPECT_TRUE(password.empty());
  EXPECT_FALSE(ua::ReadPasswordFile(dir / "missing.pass", password, error));
  EXPECT_NE(error.find("is missing"), std::string::npos);
  // An empty password file is refused as well.
  EXPECT_FALSE(ua::ReadPasswordFile(Write("empty.pass", ""), password, error));
}

// servers.conf and password files are read only when they are the operator's own, unchangeable by
// others, and not symbolic links (checked on the descriptor they are read from).
TEST_F(SettingsFolder, SettingsAndPasswordFilesOfOthersOrBehindLinksAreRefusedWithTheFix) {
  // The valid conf and pass files are the targets of the links, so the links are refused for being
  // links, not for their contents.
  const fs::path conf = Write("servers.conf", "[opc.tcp://a]\n");
  const fs::path pass = Write("ok.pass", "s3cret\n");
  fs::create_symlink(conf, dir / "linked.conf");
  fs::create_symlink(pass, dir / "linked.pass");
  const fs::path group_writable =
      Write("group.conf", "[opc.tcp://a]\n",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  const fs::path foreign = Write("foreign.conf", "[opc.tcp://a]\n");
  // Handing a file to another user id needs root. Without it, the foreign case is skipped in the
  // loop below.
  const bool can_chown = ::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;
  const struct {
    fs::path file;
    bool password;
    std::string error;
  } cases[] = {
      {group_writable, false,
       "servers.conf " + group_writable.string() +
           " may be changed by others; allow only its owner to write it "
           "(chmod go-w " +
           group_writable.string() + ")"},
      {dir / "linked.conf", false,
       "servers.conf " + (dir / "linked.conf").string() +
           " is a symbolic link, which is not followed; put the file "
           "itself there"},
      {dir / "linked.pass", true,
       "password file " + (dir / "linked.pass").string() +
           " is a symbolic link, which is not followed; put the "
           "file itself there"},
      {foreign, false,
       "servers.conf " + foreign.string() +
           " belongs to another user; it must be the operator's own (chown $USER " + foreign.string() + ")"},
      {dir, false, "servers.conf " + dir.string() + " is not a regular file"},
  };
  for (const auto& c : cases) {
    if (c.file == foreign && !can_chown) continue;
    SCOPED_TRACE(c.file);
    std::string error, password;
    ua::SettingsFile settings;
    // c.password picks the reader under test; both must fail with the exact message and leave
    // password empty.
    EXPECT_FALSE(c.password ? ua::ReadPasswordFile(c.file, password, error)
                            : ua::LoadSettings(c.file, settings, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(password.empty());
  }
  std::string error;
  ua::SettingsFile settings;
  // A missing servers.conf, unlike a missing password file, is not an error; it yields no servers.
  EXPECT_TRUE(ua::LoadSettings(dir / "absent.conf", settings, error)) << error;
  EXPECT_TRUE(settings.servers.empty());
  ASSERT_TRUE(ua::LoadSettings(conf, settings, error)) << error;
  EXPECT_TRUE(settings.Has("opc.tcp://A:4840/"));
}

// The plant admits two users and nobody anonymous.
class PlantWithUsers : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    // NodeMissing returns a reason when the plant cannot run here, and the test is then skipped
    // instead of failed.
    if (const std::string why = testing::NodeMissing(); !why.empty()) GTEST_SKIP() << why;
    std::string error;
    ASSERT_TRUE(plant.Start(error)) << error;
  }

  // A password goes only to a trusted server, on a None channel too: the first connect is refused
  // and leaves the plant's certificate in rejected/, which is then trusted.
  std::shared_ptr<OpcServerObject> ConnectAs(const std::string& password_text) {
    // Both files are rewritten on every call, so a second call with another password replaces the
    // first.
    Write("plant.pass", password_text);
    const fs::path conf =
        Write("servers.conf", "pki=pki\n[" + plant.Url() + "]\nuser=operator\npassword_file=plant.pass\n");
    ua::ClientOptions options;
    options.connect_timeout = options.request_timeout = std::chrono::milliseconds(3000);
    // The first connection is made only while no certificate is trusted yet. It must be refused,
    // and its message goes to a separate notifier so that `notifier` holds only the connect under
    // test. A connection that unexpectedly succeeds returns nullptr, which fails the caller's
    // assertion.
    if (!fs::exists(dir / "pki" / "trusted" / "certs") || fs::is_empty(dir / "pki" / "trusted" / "certs")) {
      RecordingNotifier refused;
      if (ConnectWithSettings(plant.Url(), refused, conf, options)) return nullptr;
      EXPECT_NE(refused.message_list.back().find("the password is not sent: the server's certificate"),
                std::string::npos)
          << refused.message_list.back();
      // Moving each rejected certificate into trusted/ lets the next connect send the password.
      for (const auto& f : fs::directory_iterator(dir / "pki" / "rejected" / "certs"))
        fs::rename(f.path(), dir / "pki" / "trusted" / "certs" / f.path().filename());
    }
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

  // The plant's certificate is already trusted from the first ConnectAs, so this connect produces
  // exactly one message: the refusal of the user.
  notifier.message_list.clear();
  EXPECT_FALSE(ConnectAs("Wrong-pass-42\n"));
  ASSERT_EQ(notifier.message_list.size(), 1u);
  EXPECT_NE(notifier.message_list[0].find("user operator refused by the server"), std::string::npos)
      << notifier.message_list[0];
  // The wrong password must not appear in what the operator is shown.
  EXPECT_EQ(notifier.message_list[0].find("Wrong-pass-42"), std::string::npos);

  // Nobody anonymous.
  ua::ClientOptions options;
  // none.conf is never written, so it loads as empty and this server has no user configured. The
  // plant, which admits no anonymous users, refuses the connection.
  EXPECT_FALSE(ConnectWithSettings(plant.Url(), notifier, dir / "none.conf", options));
  EXPECT_NE(notifier.message_list.back().find("no anonymous access"), std::string::npos)
      << notifier.message_list.back();
}

}  // namespace
}  // namespace velmora
