// Signed and encrypted channels against the node-opcua plant: certificate trust, every type, renewals, passwords.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "io/opcua_backend.h"
#include "io/opcua_client.h"
#include "io/opcua_status.h"
#include "opcua/plant_process.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace ua = opcua;
namespace fs = std::filesystem;

// The plant with only Basic256Sha256 and Aes128_Sha256_RsaOaep endpoints (Sign, SignAndEncrypt) and
// user name access, and a certificate folder of the station's own for each test.
class SecurePlant : public ::testing::Test {
 protected:
  // The plant is built from PlantArgs(), so subclasses can change the server's flags. The password
  // file is written before each test in that test's own scratch directory.
  void SetUp() override {
    VELMORA_NEEDS_NODE();
    std::string error;
    plant = std::make_unique<testing::PlantProcess>(PlantArgs());
    ASSERT_TRUE(plant->Start(error)) << error;
    ASSERT_TRUE(ua::ParseEndpointAddress(plant->Url(), address, error)) << error;
    Write("plant.pass", "Pa55-word\n");
  }

  // Permissions are set after the text is written, leaving the file readable and writable by its
  // owner only.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
  }

  // servers.conf names the pki folder and the password file by relative paths and holds one
  // section keyed by the plant's URL. Each call overwrites the previous file.
  fs::path Settings(const std::string& mode, const std::string& password_file = "plant.pass",
                    const std::string& policy = "Basic256Sha256") {
    Write("servers.conf", "pki=pki\n[" + plant->Url() + "]\npolicy=" + policy + "\nmode=" + mode +
                              "\nuser=operator\npassword_file=" + password_file + "\n");
    return dir / "servers.conf";
  }

  // Every certificate in rejected/ moved to trusted/.
  void TrustRejected() {
    // The first connection must already have placed the server's certificate in rejected/; moving
    // it to trusted/ is the operator's act of trust.
    for (const auto& f : fs::directory_iterator(dir / "pki" / "rejected" / "certs"))
      fs::rename(f.path(), dir / "pki" / "trusted" / "certs" / f.path().filename());
  }

  // A client of the station's certificate folder, the server already trusted.
  ua::StatusCode ConnectClient(ua::Client& client, int32_t mode, const char* policy = "Basic256Sha256") {
    // A new Pki object on every call sees changes made on disk. On kBadCertificateUntrusted the
    // client trusts what was rejected and retries once. options is a fixture member, so a token
    // lifetime set earlier by the test is kept.
    auto pki = std::make_shared<ua::Pki>(dir / "pki");
    std::string error;
    EXPECT_TRUE(pki->LoadOwn(error)) << error;
    options.policy = ua::ChannelPolicyByName(policy);
    options.least_mode = mode;
    options.pki = pki;
    options.user = "operator";
    options.password = "Pa55-word";
    options.connect_timeout = options.request_timeout = std::chrono::milliseconds(5000);
    ua::StatusCode s = client.Connect(address, options);
    if (s == ua::kBadCertificateUntrusted) {
      TrustRejected();
      s = client.Connect(address, options);
    }
    return s;
  }

  virtual std::vector<std::string> PlantArgs() const { return {"--users", "operator:Pa55-word", "--secure-only"}; }

  test::ScratchDir scratch_{"secure"};
  const fs::path dir = scratch_.path();
  std::unique_ptr<testing::PlantProcess> plant;
  ua::EndpointAddress address;
  ua::ClientOptions options;
  RecordingNotifier notifier;
};

TEST_F(SecurePlant, UntrustedServerIsRefusedUntilTrustedAndAWrongPasswordIsRefusedWithoutShowingIt) {
  const fs::path conf = Settings("SignAndEncrypt");
  ua::ClientOptions timeouts;
  timeouts.connect_timeout = timeouts.request_timeout = std::chrono::milliseconds(5000);
  // The first attempt fails because the server is untrusted. It gives exactly one message naming
  // the rejected file and the trusted folder.
  EXPECT_FALSE(ConnectWithSettings(plant->Url(), notifier, conf, timeouts));
  ASSERT_EQ(notifier.message_list.size(), 1u);
  const std::string& refusal = notifier.message_list[0];
  const fs::path rejected = dir / "pki" / "rejected" / "certs";
  // Exactly one certificate must have been put in rejected/.
  ASSERT_EQ(std::distance(fs::directory_iterator(rejected), fs::directory_iterator{}), 1);
  const fs::path file = fs::directory_iterator(rejected)->path();
  EXPECT_NE(refusal.find("is not trusted; it is now in " + file.string()), std::string::npos) << refusal;
  EXPECT_NE(refusal.find((dir / "pki" / "trusted" / "certs").string()), std::string::npos) << refusal;

  // The station's own certificate was made, its private key readable by its owner only.
  struct stat st{};
  // The private key file must carry mode 0600: readable and writable by its owner only.
  ASSERT_EQ(::stat((dir / "pki" / "own" / "private" / "velmora_station.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::exists(dir / "pki" / "own" / "certs" / "velmora_station.der"));

  TrustRejected();
  notifier.message_list.clear();
  // With the certificate trusted, the same settings connect without any message.
  auto server = ConnectWithSettings(plant->Url(), notifier, conf, timeouts);
  ASSERT_TRUE(server) << notifier.message_list.back();
  std::shared_ptr<OpcItemMgt> group;
  uint32_t group_handle = 0, handle = 0;
  uint16_t type = 0;
  // The group and item interface returns kS_OK at each step, and the written text "33,5" reads
  // back unchanged over the encrypted channel.
  ASSERT_EQ(server->AddGroup("Plant", 500, group, group_handle), kS_OK);
  ASSERT_EQ(group->AddItem("Plant.Flow", handle, type), kS_OK);
  ASSERT_EQ(group->Write(handle, "33,5"), kS_OK);
  std::string value;
  uint16_t quality = 0;
  ASSERT_EQ(group->Read(handle, value, quality), kS_OK);
  EXPECT_EQ(value, "33,5");
  EXPECT_TRUE(notifier.message_list.empty());

  Write("wrong.pass", "Wrong-pass-42\n");
  // A wrong password is refused with a message naming the user, and the message must not contain
  // the password itself.
  EXPECT_FALSE(ConnectWithSettings(plant->Url(), notifier, Settings("SignAndEncrypt", "wrong.pass"), timeouts));
  ASSERT_EQ(notifier.message_list.size(), 1u);
  EXPECT_NE(notifier.message_list[0].find("user operator refused by the server"), std::string::npos)
      << notifier.message_list[0];
  EXPECT_EQ(notifier.message_list[0].find("Wrong-pass-42"), std::string::npos);
}

TEST_F(SecurePlant, EveryTypeIsReadAndWrittenOnEachPolicyAndMode) {
  struct Channel {
    const char* policy;
    int32_t mode;
  } const channels[] = {{"Basic256Sha256", ua::kSecurityModeSignAndEncrypt},
                        {"Aes128_Sha256_RsaOaep", ua::kSecurityModeSignAndEncrypt}};
  struct Case {
    const char* tag;
    const char* write;
    const char* read_back;
  } const cases[] = {
      {"Plant.Flow", "12,5", "12,5"},    {"Plant.Ratio", "0.75", "0,75"},    {"Plant.Count", "17", "17"},
      {"Plant.Speed", "1600,4", "1600"}, {"Plant.Running", "0", "0"},        {"Plant.Label", "Печь 2", "Печь 2"},
  };
  // Each policy gets its own client and connection, and every case must be written and read back
  // the same way on each channel.
  for (const Channel& ch : channels) {
    SCOPED_TRACE(std::string(ch.policy) + " mode " + std::to_string(ch.mode));
    ua::Client client;
    ASSERT_EQ(ConnectClient(client, ch.mode, ch.policy), ua::kGood) << client.last_error();
    EXPECT_TRUE(client.session().channel().Encrypted());
    std::vector<ua::NodeId> nodes;
    for (const Case& c : cases) nodes.push_back(ua::NodeId::String(1, c.tag));
    std::vector<ua::ItemType> types;
    ASSERT_EQ(client.ResolveTypes(nodes, types), ua::kGood) << client.last_error();
    std::vector<ua::WriteItem> writes;
    for (std::size_t i = 0; i < nodes.size(); ++i) writes.push_back({nodes[i], types[i].type, cases[i].write});
    std::vector<ua::StatusCode> results;
    ASSERT_EQ(client.WriteValues(writes, results), ua::kGood) << client.last_error();
    std::vector<ua::ItemValue> values;
    ASSERT_EQ(client.ReadValues(nodes, values), ua::kGood) << client.last_error();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(results[i], ua::kGood) << cases[i].tag;
      EXPECT_EQ(values[i].text, cases[i].read_back) << cases[i].tag;
    }
  }
}

// The client asks for at least Sign. The plant offers SignAndEncrypt, so the channel comes out
// encrypted. The 3000 ms loop spans more than one 2500 ms token, so at least one renewal must
// occur without a reconnect.
TEST_F(SecurePlant, SignAllowsTheMostSecureModeAndKeysSurviveRenewalsAndRestarts) {
  options.token_lifetime_ms = 2500;  // the server's shortest
  ua::Client client;
  ASSERT_EQ(ConnectClient(client, ua::kSecurityModeSign), ua::kGood) << client.last_error();
  // Sign or better: the server offers SignAndEncrypt, so that is taken.
  EXPECT_TRUE(client.session().channel().Encrypted());
  const ua::NodeId node = ua::NodeId::String(1, "Plant.Temperature");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
  std::vector<ua::ItemValue> values;
  while (std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(client.ReadValues({&node, 1}, values), ua::kGood) << client.last_error();
    EXPECT_EQ(values[0].text, "356,25");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_GE(client.session().channel().renewals(), 1);
  EXPECT_EQ(client.reconnects(), 0);

  // A restarted server: a new secured channel and a new session with both signatures again.
  const uint16_t port = plant->port();
  // After the restart the server no longer knows the old session. Reconnect therefore reports
  // reactivated as false, meaning a new session was created and the reads still work.
  plant->Stop();
  std::string error;
  ASSERT_TRUE(plant->Start(error, port)) << error;
  bool reactivated = true;
  ASSERT_EQ(client.Reconnect(reactivated), ua::kGood) << client.last_error();
  EXPECT_FALSE(reactivated);
  ASSERT_EQ(client.ReadValues({&node, 1}, values), ua::kGood) << client.last_error();
  EXPECT_EQ(values[0].text, "356,25");
}

// A plant that only signs.
class SigningPlant : public SecurePlant {
 protected:
  std::vector<std::string> PlantArgs() const override {
    return {"--users", "operator:Pa55-word", "--secure-only", "--sign-only"};
  }
};

// The sign-only plant serves a signed, unencrypted channel. A client that insists on
// SignAndEncrypt gets kBadSecurityPolicyRejected, with an error that lists what the server offers.
TEST_F(SigningPlant, SignedChannelReadsAndWritesAndSignAndEncryptIsRefused) {
  ua::Client client;
  ASSERT_EQ(ConnectClient(client, ua::kSecurityModeSign), ua::kGood) << client.last_error();
  EXPECT_TRUE(client.session().channel().Secured());
  EXPECT_FALSE(client.session().channel().Encrypted());
  const ua::NodeId node = ua::NodeId::String(1, "Plant.Count");
  std::vector<ua::ItemType> types;
  ASSERT_EQ(client.ResolveTypes({&node, 1}, types), ua::kGood) << client.last_error();
  const ua::WriteItem write{node, types[0].type, "-7"};
  std::vector<ua::StatusCode> results;
  ASSERT_EQ(client.WriteValues({&write, 1}, results), ua::kGood) << client.last_error();
  std::vector<ua::ItemValue> values;
  ASSERT_EQ(client.ReadValues({&node, 1}, values), ua::kGood) << client.last_error();
  EXPECT_EQ(values[0].text, "-7");

  ua::Client strict;
  EXPECT_EQ(ConnectClient(strict, ua::kSecurityModeSignAndEncrypt), ua::kBadSecurityPolicyRejected);
  EXPECT_NE(strict.last_error().find("no endpoint with Basic256Sha256/SignAndEncrypt (it offers "), std::string::npos)
      << strict.last_error();
}

// Reconnects forced from the station's side (the connection dropped, the session kept) on a channel
// that only signs: the session is reactivated each time, and the server never sees a password in clear.
TEST_F(SigningPlant, SessionSurvivesForcedReconnectsWithoutAClearPassword) {
  ua::Client client;
  ASSERT_EQ(ConnectClient(client, ua::kSecurityModeSign), ua::kGood) << client.last_error();
  const ua::NodeId node = ua::NodeId::String(1, "Plant.Temperature");
  std::vector<ua::ItemValue> values;
  // Each forced Reconnect must reactivate the existing session, stay unencrypted and still read
  // the value.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    bool reactivated = false;
    ASSERT_EQ(client.Reconnect(reactivated), ua::kGood) << client.last_error();
    EXPECT_TRUE(reactivated);
    EXPECT_FALSE(client.session().channel().Encrypted());
    ASSERT_EQ(client.ReadValues({&node, 1}, values), ua::kGood) << client.last_error();
    EXPECT_EQ(values[0].text, "356,25");
  }
  // The plant logs one ACTIVATE line per activation, so there must be four: the first connect and
  // three reactivations. Each line must show the operator's token with an encryption field
  // starting "http", which the test comment takes as proof the password was never sent in clear.
  std::istringstream log(plant->Log());
  std::string line;
  int activations = 0;
  while (std::getline(log, line)) {
    if (line.rfind("ACTIVATE ", 0) != 0) continue;
    ++activations;
    EXPECT_NE(line.find("user=operator mode=Sign encryption=http"), std::string::npos) << line;
  }
  EXPECT_EQ(activations, 4);
}

}  // namespace
}  // namespace velmora
