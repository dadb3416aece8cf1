// The station's certificate folder judging a server's certificate: trusted by its file in trusted/,
// and refused when it names another application than the server says it is.
#include "io/opcua_pki.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "opcua_test_certificates.h"
#include "support/scratch_dir.h"

namespace velmora::opcua {
namespace {

namespace fs = std::filesystem;

// The host name the station's own certificate (standing for a server's here) is made for.
std::string Host() {
  // The buffer is zero-filled and gethostname gets one byte less than its size, so the name stays
  // terminated even if it is cut. An error or an empty name falls back to "localhost".
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
}

// Two certificate folders sit in one scratch directory. SetUp loads or makes each one's own
// certificate, and the "server" folder's certificate plays the server's part.
class TwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(station.LoadOwn(error)) << error;
    ASSERT_TRUE(server.LoadOwn(error)) << error;
  }

  test::ScratchDir scratch_{"pki"};
  const fs::path dir = scratch_.path();
  Pki station{dir / "station"};
  Pki server{dir / "server"};  // its own certificate stands for a server's
};

TEST_F(TwoStations, TrustedCertificateMustNameTheApplicationTheServerSaysItIs) {
  std::string error;
  // The certificate is refused until its file lies in the station's trusted/certs.
  ASSERT_FALSE(station.CheckServer(server.certificate(), {Host(), "", ""}, error));
  EXPECT_NE(error.find("is not trusted"), std::string::npos) << error;
  // Writing the DER bytes into trusted/certs is all it takes to trust the certificate; the file
  // name does not matter.
  std::ofstream(station.root() / "trusted" / "certs" / "server.der", std::ios::binary) << server.certificate();

  const std::string uri = server.application_uri();
  ASSERT_FALSE(uri.empty());
  const struct {
    std::string described;  // the application URI of the endpoint's description
    bool accepted;
  } cases[] = {{"", true}, {uri, true}, {"urn:elsewhere:plant-server", false}};
  for (const auto& c : cases) {
    error.clear();
    EXPECT_EQ(station.CheckServer(server.certificate(), {Host(), c.described, ""}, error), c.accepted)
        << c.described;
    if (!c.accepted) {
      EXPECT_NE(error.find("is made for " + uri), std::string::npos) << error;
      EXPECT_NE(error.find("calls itself " + c.described), std::string::npos) << error;
    }
  }
}

// A trusted certificate serves only the server it is made for, with a key, usage, digest and validity
// the policies accept; each refusal names the file and the way out.
TEST_F(TwoStations, TrustedCertificateIsBoundToItsHostAndApplicationAndMustBeSound) {
  // Each case changes the default recipe (DNS "fake", URI "urn:fake" going by the cases), writes
  // it as the only trusted file, checks it, then removes the file so cases stay independent. Host
  // names compare without case, and IPv6 addresses compare as addresses ("fe80::0:1" matches
  // "fe80::1"). An address written as a DNS name does not match, and wildcards are not honoured. A
  // missing key usage passes, but one that is present must allow both uses.
  const struct {
    const char* name;
    std::function<void(testing::CertificateRecipe&)> change;
    std::string host;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {"dns", nullptr, "fake", ""},
      {"dns in other case", nullptr, "FAKE", ""},
      {"ip",
       [](auto& s) {
         s.dns = "";
         s.ip = "10.1.2.3";
       },
       "10.1.2.3", ""},
      {"ipv6", [](auto& s) { s.ip = "fe80::1"; }, "fe80::0:1", ""},
      {"another host", nullptr, "plant.example",
       "is not made for host plant.example (its subjectAltName names DNS:fake); "
       "connect by a name it holds"},
      {"address not in it", [](auto& s) { s.ip = "10.1.2.3"; }, "10.1.2.4", "names DNS:fake, IP:10.1.2.3"},
      {"name of an address", [](auto& s) { s.dns = "10.1.2.3"; }, "10.1.2.3",
       "is not made for host 10.1.2.3"},
      {"no wildcard", [](auto& s) { s.dns = "*.example"; }, "plant.example",
       "is not made for host plant.example"},
      {"no URI", [](auto& s) { s.uri = ""; }, "fake", "names no application URI"},
      {"other application", [](auto& s) { s.uri = "urn:other"; }, "fake",
       "is made for urn:other, but the server calls itself urn:fake"},
      {"1024-bit key", [](auto& s) { s.bits = 1024; }, "fake",
       "has an RSA key of 1024 bits, and the security policy asks 2048 to 4096"},
      {"tiny key", [](auto& s) { s.bits = 256; }, "fake", "has an RSA key of 256 bits"},
      {"no key encipherment", [](auto& s) { s.key_usage = "critical,digitalSignature"; }, "fake",
       "does not allow digitalSignature and keyEncipherment"},
      {"no key usage at all", [](auto& s) { s.key_usage = ""; }, "fake", ""},
      {"SHA-1", [](auto& s) { s.digest = "SHA1"; }, "fake", "is signed with SHA1, weaker than SHA-256"},
      {"SHA-512", [](auto& s) { s.digest = "SHA512"; }, "fake", ""},
      {"expired",
       [](auto& s) {
         s.valid_from_days = -10;
         s.valid_days = 5;
       },
       "fake", "has expired"},
      {"not yet valid", [](auto& s) { s.valid_from_days = 2; }, "fake", "is not valid yet"},
      {"malformed time", [](auto& s) { s.malformed_time = true; }, "fake",
       "has a validity time that does not parse"},
  };
  const fs::path trusted = station.root() / "trusted" / "certs";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CertificateRecipe recipe;
    if (c.change) c.change(recipe);
    const testing::TestCertificate cert = testing::MakeCertificate(recipe);
    const fs::path file = trusted / "server.der";
    std::ofstream(file, std::ios::binary) << cert.der;
    std::string error;
    EXPECT_EQ(station.CheckServer(cert.der, {c.host, "urn:fake", ""}, error), c.refusal.empty()) << error;
    if (!c.refusal.empty()) {
      EXPECT_EQ(error.rfind("the server's certificate " + file.string() + " ", 0), 0u) << error;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
    // The trusted file is removed after each case so the next case's certificate is the only one
    // present.
    fs::remove(file);
  }
}

TEST_F(TwoStations, PinnedThumbprintAndTrustedFilesOthersMayChangeAreRefused) {
  const testing::TestCertificate cert = testing::MakeCertificate({});
  const fs::path trusted = station.root() / "trusted" / "certs";
  std::ofstream(trusted / "server.der", std::ios::binary) << cert.der;
  std::string error;
  // A pin equal to the certificate's thumbprint passes, and any other pin is refused with both
  // values named.
  const std::string pin = ThumbprintHex(cert.der);
  EXPECT_TRUE(station.CheckServer(cert.der, {"fake", "urn:fake", pin}, error)) << error;
  EXPECT_FALSE(station.CheckServer(cert.der, {"fake", "urn:fake", std::string(40, '0')}, error));
  EXPECT_NE(error.find("has thumbprint " + pin + ", and servers.conf pins " + std::string(40, '0')),
            std::string::npos)
      << error;

  // A trusted file that its group may write is refused with the exact message and the chmod to
  // run. Once the group write is removed, a trusted folder that others may write is refused in the
  // same way.
  fs::permissions(trusted / "server.der", fs::perms::group_write, fs::perm_options::add);
  EXPECT_FALSE(station.CheckServer(cert.der, {"fake", "urn:fake", ""}, error));
  EXPECT_EQ(error, "trusted certificate " + (trusted / "server.der").string() +
                       " may be changed by others; allow only its owner to write it (chmod go-w " +
                       (trusted / "server.der").string() + ")");
  fs::permissions(trusted / "server.der", fs::perms::group_write, fs::perm_options::remove);
  fs::permissions(trusted, fs::perms::others_write, fs::perm_options::add);
  EXPECT_FALSE(station.CheckServer(cert.der, {"fake", "urn:fake", ""}, error));
  EXPECT_NE(error.find("(chmod go-w " + trusted.string() + ")"), std::string::npos) << error;
  fs::permissions(trusted, fs::perms::others_write, fs::perm_options::remove);

  // A link into trusted/ is not followed: the certificate counts as not trusted, and the message says why.
  fs::rename(trusted / "server.der", dir / "server.der");
  fs::create_symlink(dir / "server.der", trusted / "server.der");
  EXPECT_FALSE(station.CheckServer(cert.der, {"fake", "urn:fake", ""}, error));
  EXPECT_NE(error.find("is not trusted"), std::string::npos) << error;
  EXPECT_NE(error.find("symbolic links in " + trusted.string() + " are not followed"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace velmora::opcua
