// The station against an attacker on the network: the fake peer substitutes certificates, strips or
// changes endpoint lists, shortens nonces, and the operator's files are tampered with. Each case is
// refused with a message that says why, and no password leaves the station.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "io/opcua_backend.h"
#include "io/opcua_client.h"
#include "io/opcua_crypto.h"
#include "io/opcua_status.h"
#include "opcua_fake_peer.h"
#include "opcua_test_certificates.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace ua = opcua;
namespace fs = std::filesystem;
using ua::testing::FakePeer;

// Used both as the section name in servers.conf and as the address the client dials; the last case
// spells the section differently so no settings apply to this address.
constexpr const char* kUrl = "opc.tcp://fake:4840";
// The text written into the password file; the checks look for these bytes in every chunk the peer
// received and in the error text.
constexpr const char* kPassword = "Pa55-word";

// The function-local static builds the certificate once, so every station set up by Secured() in
// the loop shares one certificate and key.
const ua::testing::TestCertificate& ServerCertificate() {
  static const ua::testing::TestCertificate cert = ua::testing::MakeCertificate({});
  return cert;
}

// Every endpoint sits at kUrl with a fixed application URI; mode, policy, token policies, security
// level and certificate come from the caller.
ua::EndpointDescription Endpoint(int32_t mode, const char* policy, std::vector<ua::UserTokenPolicy> tokens,
                                 uint8_t level, const std::string& certificate) {
  ua::EndpointDescription ep;
  ep.url = kUrl;
  ep.application_uri = "urn:fake";
  ep.security_mode = mode;
  ep.security_policy_uri = policy;
  ep.tokens = std::move(tokens);
  ep.security_level = level;
  ep.server_certificate = certificate;
  return ep;
}

// The station's folder (servers.conf, the password file, the certificate folder) and the peer.
struct Station {
  // One folder per case under the scratch root, so the files of one case never reach the next.
  fs::path dir;
  FakePeer peer;

  fs::path Conf() const { return dir / "servers.conf"; }
  // Each file is made readable and writable by its owner only, so the file-permission checks pass
  // unless a case loosens them afterwards.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
  }
  // Every call writes the same file name, so a later call replaces the certificate an earlier one
  // trusted (the tiny-key secured case relies on this).
  void Trust(const std::string& der) {
    std::ofstream(dir / "pki" / "trusted" / "certs" / "server.der", std::ios::binary) << der;
  }
  // A None endpoint that takes the password encrypted with `der`, the peer's certificate.
  void PasswordOnNone(const std::string& der, bool trusted) {
    // The peer shows der both on its channel and on its one endpoint: mode and policy None,
    // security level 0, a single user name token that asks for Basic256Sha256.
    peer.certificate = der;
    peer.endpoints = {Endpoint(ua::kSecurityModeNone, ua::kSecurityPolicyNone,
                               {{"user-enc", ua::kUserTokenUserName, ua::kSecurityPolicyBasic256Sha256}}, 0,
                               der)};
    // Left untrusted, the certificate never reaches the trusted folder, and the refusal has to
    // come from the trust check.
    if (trusted) Trust(der);
  }
  // A trusted secured server: SignAndEncrypt takes the password in clear inside the channel, Sign
  // encrypted; both would take it in clear.
  void Secured() {
    const auto& cert = ServerCertificate();
    peer.certificate = cert.der;
    // The peer also gets the private key, which it needs to take part in a secured channel with
    // this certificate.
    peer.key = cert.key;
    const std::vector<ua::UserTokenPolicy> tokens = {
        {"user-clear", ua::kUserTokenUserName, ua::kSecurityPolicyNone},
        {"user-enc", ua::kUserTokenUserName, ua::kSecurityPolicyBasic256Sha256}};
    // SignAndEncrypt (level 3) comes first and Sign (level 2) sits at index 1; the CreateSession
    // case changes index 1, so its message names Sign.
    peer.endpoints = {
        Endpoint(ua::kSecurityModeSignAndEncrypt, ua::kSecurityPolicyBasic256Sha256, tokens, 3, cert.der),
        Endpoint(ua::kSecurityModeSign, ua::kSecurityPolicyBasic256Sha256, tokens, 2, cert.der)};
    Trust(cert.der);
  }
};

// Whether anything of the password reached the peer: a user name token at all (encrypted for an
// attacker's key it is as good as clear), or its bytes anywhere in what was sent.
bool PasswordLeft(const FakePeer& peer, int tokens_allowed) {
  // Any user token beyond those allowed counts as a leak, whatever its encryption.
  if (peer.user_tokens > tokens_allowed) return true;
  const std::string password(kPassword);
  // The byte search only decides when no token was allowed; after an accepted first connect only
  // the token count is checked.
  for (const ua::Bytes& chunk : peer.chunks)
    if (std::search(chunk.begin(), chunk.end(), password.begin(), password.end()) != chunk.end() &&
        tokens_allowed == 0)
      return true;
  return false;
}

// Each case gets its own folder, peer and client, and must end with a status other than Good, an
// error holding its refusal text, no extra user token at the peer and no password in the error.
TEST(OpcUaAttacks, EachAttackIsRefusedAndNoPasswordLeaves) {
  const std::string user = "user=operator\npassword_file=fake.pass\n";
  const std::string none_user = std::string("[") + kUrl + "]\n" + user;
  const std::string secured =
      std::string("[") + kUrl + "]\npolicy=Basic256Sha256\nmode=SignAndEncrypt\n" + user;
  const struct Attack {
    const char* name;
    std::string conf;
    std::function<void(Station&)> arrange;
    // When set, the first connect must succeed with exactly one user token; then this runs and
    // Reconnect must fail.
    std::function<void(Station&)>
        after_first;  // set: the first connect succeeds, then this, then a reconnect
    // Looked for as a substring of the error, so it may hold only part of the message.
    std::string refusal;
  } attacks[] = {
      {"substituted certificate on a None channel with a user", none_user,
       [](Station& s) { s.PasswordOnNone(ua::testing::MakeCertificate({}).der, false); }, nullptr,
       "user operator: the password is not sent: the server's certificate (Fake server) is not trusted; it "
       "is now in"},
      {"stripped endpoint list on reconnect",
       std::string("[") + kUrl + "]\npolicy=Basic256Sha256\nmode=Sign\n" + user,
       [](Station& s) { s.Secured(); },
       [](Station& s) {
         // On reconnect the list given on the unsecured channel loses the SignAndEncrypt endpoint,
         // while the secured channel still lists it, so the two lists differ.
         s.peer.rewrite_unsecured = [](std::vector<ua::EndpointDescription>& eps) {
           std::erase_if(eps,
                         [](const auto& ep) { return ep.security_mode == ua::kSecurityModeSignAndEncrypt; });
         };
       },
       "GetEndpoints on the secured channel differs from discovery: endpoint opc.tcp://fake:4840 "
       "Basic256Sha256/SignAndEncrypt is offered now and was missing at discovery"},
      {"endpoint list that differs from CreateSession's", secured,
       [](Station& s) {
         s.Secured();
         s.peer.rewrite_session_endpoints = [](std::vector<ua::EndpointDescription>& eps) {
           // Index 1 is the Sign endpoint: its level goes from 2 to 9, the numbers the expected
           // message names.
           eps[1].security_level = 9;
         };
       },
       nullptr,
       "CreateSession lists other endpoints than discovery gave: endpoint opc.tcp://fake:4840 "
       "Basic256Sha256/Sign: "
       "security level 2 at discovery, 9 now"},
      {"trusted certificate of another host", none_user,
       [](Station& s) {
         // The certificate is trusted but names another DNS host, so only the host check can
         // refuse it.
         ua::testing::CertificateRecipe recipe;
         recipe.dns = "plant.example";
         s.PasswordOnNone(ua::testing::MakeCertificate(recipe).der, true);
       },
       nullptr, "is not made for host fake (its subjectAltName names DNS:plant.example)"},
      {"1024-bit key", none_user,
       [](Station& s) {
         ua::testing::CertificateRecipe recipe;
         // 1024 bits is below the 2048 to 4096 that Basic256Sha256 asks, according to the expected
         // message.
         recipe.bits = 1024;
         s.PasswordOnNone(ua::testing::MakeCertificate(recipe).der, true);
       },
       nullptr, "has an RSA key of 1024 bits, and the security policy asks 2048 to 4096"},
      {"tiny key, password on a None channel", none_user,
       [](Station& s) {
         ua::testing::CertificateRecipe recipe;
         recipe.bits = 256;
         s.PasswordOnNone(ua::testing::MakeCertificate(recipe).der, true);
       },
       nullptr, "has an RSA key of 256 bits"},
      {"tiny key, secured channel", secured,
       [](Station& s) {
         s.Secured();
         ua::testing::CertificateRecipe recipe;
         recipe.bits = 256;
         // The weak certificate replaces the one on every endpoint and is trusted, so the key size
         // is the only thing wrong.
         const std::string der = ua::testing::MakeCertificate(recipe).der;
         for (auto& ep : s.peer.endpoints) ep.server_certificate = der;
         s.Trust(der);
       },
       nullptr, "has an RSA key of 256 bits"},
      {"short channel nonce", secured, [](Station& s) { s.Secured(), s.peer.channel_nonce = 16; }, nullptr,
       "OpenSecureChannel gave a server nonce of 16 bytes, and the policy asks 32"},
      {"long channel nonce", secured, [](Station& s) { s.Secured(), s.peer.channel_nonce = 48; }, nullptr,
       "OpenSecureChannel gave a server nonce of 48 bytes, and the policy asks 32"},
      {"short session nonce", secured, [](Station& s) { s.Secured(), s.peer.session_nonce = 8; }, nullptr,
       "the server gave a session nonce of 8 bytes, at least 32 are needed"},
      {"group-writable servers.conf", secured,
       [](Station& s) { fs::permissions(s.Conf(), fs::perms::group_write, fs::perm_options::add); }, nullptr,
       "may be changed by others; allow only its owner to write it (chmod go-w "},
      {"password file swapped for a symbolic link", secured,
       [](Station& s) {
         // The password file becomes a symbolic link to a file with the same text, so the refusal
         // comes from the link itself, not from its contents.
         fs::rename(s.dir / "fake.pass", s.dir / "other.pass");
         fs::create_symlink(s.dir / "other.pass", s.dir / "fake.pass");
       },
       nullptr, "user operator: password file "},
      {"differently spelled section name",
       "[OPC.TCP://Fake/]\npolicy=Basic256Sha256\nmode=SignAndEncrypt\n" + user, nullptr, nullptr,
       "the server offers no endpoint with Basic256Sha256/SignAndEncrypt (it offers None/None)"},
  };
  const test::ScratchDir root("attacks");
  // Numbers the case folders 1, 2, 3 and so on.
  int row = 0;
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.name);
    Station s;
    s.dir = root / std::to_string(++row);
    fs::create_directories(s.dir);
    // The pki line goes first, before any section, and is followed by the case's own
    // configuration.
    s.Write("servers.conf", "pki=pki\n" + a.conf);
    s.Write("fake.pass", std::string(kPassword) + "\n");
    ua::Pki pki(s.dir / "pki");
    std::string error;
    // The station's own certificate is loaded before arrange runs, so a case's changes to the
    // folder come after it.
    ASSERT_TRUE(pki.LoadOwn(error)) << error;
    if (a.arrange) a.arrange(s);

    ua::ClientOptions options;
    // Both timeouts are bounded, so a case that never gets an answer fails within seconds instead
    // of hanging.
    options.connect_timeout = options.request_timeout = std::chrono::milliseconds(2000);
    ua::RecoveryOptions recovery;
    // The connector ignores the address and the deadline and takes a new stream from the same peer
    // each time, so Reconnect meets the peer after after_first has changed it.
    ua::Client client([&](const ua::EndpointAddress&, ua::Deadline, ua::StatusCode&, std::string&) {
      return s.peer.Connect();
    });
    // Starts as a failure, so a case refused by SettingsForServer (group-writable file, linked
    // password file) is still not Good and its error holds the settings message.
    ua::StatusCode status = ua::kBadInternalError;
    int tokens_before = 0;
    if (SettingsForServer(kUrl, s.Conf(), options, recovery, error)) {
      ua::EndpointAddress address;
      ASSERT_TRUE(ua::ParseEndpointAddress(kUrl, address, error));
      status = client.Connect(address, options);
      if (a.after_first) {
        ASSERT_EQ(status, ua::kGood) << client.last_error();
        // The one token the accepted first connect sent is allowed; PasswordLeft then counts only
        // tokens beyond it.
        tokens_before = s.peer.user_tokens;
        EXPECT_EQ(tokens_before, 1);
        a.after_first(s);
        bool reactivated = false;
        status = client.Reconnect(reactivated);
      }
      error = client.last_error();
    }
    EXPECT_NE(status, ua::kGood);
    EXPECT_NE(error.find(a.refusal), std::string::npos) << error;
    EXPECT_FALSE(PasswordLeft(s.peer, tokens_before));
    // The error text must never carry the password, whatever the refusal.
    EXPECT_EQ(error.find(kPassword), std::string::npos);
  }
}

}  // namespace
}  // namespace velmora
