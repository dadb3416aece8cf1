// The choice of a server endpoint and its user token policy from GetEndpoints, as the station's settings allow.
#pragma once

#include <string>
#include <vector>

#include "io/opcua_messages.h"
#include "io/opcua_security.h"

namespace velmora::opcua {

// What the settings allow: no policy means SecurityPolicy None only; a policy with `least_mode` Sign
// takes Sign or SignAndEncrypt, the most secure one offered, and SignAndEncrypt takes only that.
struct SecurityChoice {
  const ChannelPolicy* policy = nullptr;
  int32_t least_mode = kSecurityModeNone;
  std::string user;  // a user name to give with a password; empty: anonymous
};

struct EndpointChoice {
  EndpointDescription endpoint;
  UserTokenPolicy token;
  // How the password is encrypted (a policy URI); None: it goes in clear inside an encrypted channel.
  std::string secret_policy_uri;
};

// The most secure endpoint the choice allows (by mode, then by the server's security level) that offers
// the identity asked for. False with the reason, which names what the server offers.
bool ChooseEndpoint(const std::vector<EndpointDescription>& endpoints, const SecurityChoice& choice,
                    EndpointChoice& out, std::string& error);

// What differs between the endpoints discovery gave and those the server lists again (CreateSession's
// serverEndpoints, or GetEndpoints on the secured channel); empty when they agree. Compared, in any
// order: URL, mode, policy, token policies and security level of each, and the server's certificate and
// application URI where the second list gives them (servers may leave them out there).
std::string EndpointDifference(const std::vector<EndpointDescription>& discovered,
                               const std::vector<EndpointDescription>& listed);

// "Basic256Sha256/SignAndEncrypt" and the like.
std::string EndpointSecurityText(const std::string& policy_uri, int32_t mode);

}  // namespace velmora::opcua
