// The station's certificate folder judging a server's certificate: trusted by its file in trusted/,
// and refused when it names another application than the server says it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "io/opcua_pki.h"

namespace velmora::opcua {
namespace {

namespace fs = std::filesystem;

class TwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(station.LoadOwn(error)) << error;
    ASSERT_TRUE(server.LoadOwn(error)) << error;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir = fs::temp_directory_path() / ("velmora-pki-" + std::to_string(::getpid()));
  Pki station{dir / "station"};
  Pki server{dir / "server"};  // its own certificate stands for a server's
};

TEST_F(TwoStations, TrustedCertificateMustNameTheApplicationTheServerSaysItIs) {
  std::string error;
  ASSERT_FALSE(station.CheckServer(server.certificate(), error));
  EXPECT_NE(error.find("is not trusted"), std::string::npos) << error;
  std::ofstream(station.root() / "trusted" / "certs" / "server.der", std::ios::binary) << server.certificate();

  const std::string uri = server.application_uri();
  ASSERT_FALSE(uri.empty());
  const struct {
    std::string described;  // the application URI of the endpoint's description
    bool accepted;
  } cases[] = {{"", true}, {uri, true}, {"urn:elsewhere:plant-server", false}};
  for (const auto& c : cases) {
    error.clear();
    EXPECT_EQ(station.CheckServer(server.certificate(), error, c.described), c.accepted) << c.described;
    if (!c.accepted) {
      EXPECT_NE(error.find("is made for " + uri), std::string::npos) << error;
      EXPECT_NE(error.find("calls itself " + c.described), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace velmora::opcua
