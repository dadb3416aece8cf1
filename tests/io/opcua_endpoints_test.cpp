// The endpoint the station takes from GetEndpoints: the most secure its settings allow, or a refusal that says why.
#include <gtest/gtest.h>

#include "io/opcua_endpoints.h"

namespace velmora::opcua {
namespace {

constexpr const char* kB256 = "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";
constexpr const char* kAes128 = "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep";

EndpointDescription Endpoint(const char* policy, int32_t mode, uint8_t level, std::vector<UserTokenPolicy> tokens) {
  EndpointDescription ep;
  ep.security_policy_uri = policy;
  ep.security_mode = mode;
  ep.security_level = level;
  ep.tokens = std::move(tokens);
  ep.server_certificate = std::string(policy) + std::to_string(mode);  // tells the endpoints apart
  return ep;
}

TEST(OpcUaEndpoints, MostSecureAllowedEndpointWithTheIdentityAsked) {
  const UserTokenPolicy anonymous{"anon", kUserTokenAnonymous, ""};
  const UserTokenPolicy user{"user", kUserTokenUserName, ""};  // the password as the endpoint's policy
  const UserTokenPolicy clear_user{"clear", kUserTokenUserName, kSecurityPolicyNone};
  const std::vector<EndpointDescription> endpoints{
      Endpoint(kSecurityPolicyNone, kSecurityModeNone, 0, {anonymous, clear_user}),
      Endpoint(kB256, kSecurityModeSign, 5, {user}),
      Endpoint(kB256, kSecurityModeSignAndEncrypt, 10, {clear_user}),
      Endpoint(kAes128, kSecurityModeSign, 3, {anonymous}),
  };
  const ChannelPolicy* b256 = ChannelPolicyByName("Basic256Sha256");
  const ChannelPolicy* aes128 = ChannelPolicyByName("Aes128_Sha256_RsaOaep");
  const struct {
    SecurityChoice choice;
    const char* chosen;  // the endpoint's certificate, or the start of the refusal
    const char* secret;  // the password's policy
  } cases[] = {
      {{nullptr, kSecurityModeNone, ""}, "http://opcfoundation.org/UA/SecurityPolicy#None1", ""},
      {{nullptr, kSecurityModeNone, "op"}, "the server would take the password of user op unencrypted", ""},
      // Sign or better: SignAndEncrypt, where the password may travel inside the encrypted channel.
      {{b256, kSecurityModeSign, "op"}, "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha2563",
       kSecurityPolicyNone},
      {{b256, kSecurityModeSignAndEncrypt, "op"}, "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha2563",
       kSecurityPolicyNone},
      {{b256, kSecurityModeSign, ""}, "the server offers no anonymous access with Basic256Sha256/Sign or better", ""},
      {{aes128, kSecurityModeSign, ""}, "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep2", ""},
      {{aes128, kSecurityModeSignAndEncrypt, ""},
       "the server offers no endpoint with Aes128_Sha256_RsaOaep/SignAndEncrypt (it offers None/None, "
       "Basic256Sha256/Sign, Basic256Sha256/SignAndEncrypt, Aes128_Sha256_RsaOaep/Sign)",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    EndpointChoice out;
    std::string error;
    if (ChooseEndpoint(endpoints, c.choice, out, error)) {
      EXPECT_EQ(out.endpoint.server_certificate, c.chosen);
      EXPECT_EQ(out.secret_policy_uri, c.secret);
    } else {
      EXPECT_EQ(error.rfind(c.chosen, 0), 0u) << error;
    }
  }
  // A signing-only channel never carries a password in clear; an encrypted password is taken.
  std::vector<EndpointDescription> sign_only{Endpoint(kB256, kSecurityModeSign, 5, {clear_user})};
  EndpointChoice out;
  std::string error;
  EXPECT_FALSE(ChooseEndpoint(sign_only, {b256, kSecurityModeSign, "op"}, out, error));
  EXPECT_NE(error.find("unencrypted on a channel that only signs"), std::string::npos) << error;
  sign_only.push_back(Endpoint(kB256, kSecurityModeSign, 4, {user}));
  ASSERT_TRUE(ChooseEndpoint(sign_only, {b256, kSecurityModeSign, "op"}, out, error)) << error;
  EXPECT_EQ(out.secret_policy_uri, kB256);
}

}  // namespace
}  // namespace velmora::opcua
