// Endpoint and user token policy choice: the most secure the settings allow, with clear refusals.
#include "io/opcua_endpoints.h"

#include <algorithm>

#include "io/opcua_crypto.h"
#include "io/opcua_text.h"

namespace velmora::opcua {
namespace {

// How the endpoint may take the identity: the token policy and the secret's policy; false when not.
// `clear_only` is set when a user name token exists but would carry the password unprotected.
bool TokenFor(const EndpointDescription& ep, bool user, UserTokenPolicy& token, std::string& secret_policy,
              bool& clear_only) {
  // For anonymous access the first anonymous policy in the server's order is taken; for a user
  // name, each user-name policy is tried in order until one fits.
  for (const UserTokenPolicy& p : ep.tokens) {
    if (!user) {
      if (p.token_type != kUserTokenAnonymous) continue;
      token = p;
      return true;
    }
    if (p.token_type != kUserTokenUserName) continue;
    // A token policy without its own URI falls back to the endpoint's policy for protecting the
    // secret.
    const std::string& uri = p.security_policy_uri.empty() ? ep.security_policy_uri : p.security_policy_uri;
    // A policy that UserSecretPolicySupported accepts can encrypt the password, and the first such
    // token wins.
    if (UserSecretPolicySupported(uri)) {
      token = p;
      secret_policy = uri;
      return true;
    }
    if (uri == kSecurityPolicyNone) {
      // Inside an encrypted channel the password is protected by the channel itself.
      if (ep.security_mode == kSecurityModeSignAndEncrypt) {
        token = p;
        secret_policy = uri;
        return true;
      }
      // The flag stays set even if a later token fits. ChooseEndpoint passes the same flag to
      // every endpoint, so it records whether any endpoint offered only a clear password.
      clear_only = true;
    }
  }
  return false;
}

// The policy's name as a message shows it (the server supplied the URI).
std::string PolicyName(const std::string& uri) {
  // Keeps the text after the last '#', so a URI ending "#Basic256Sha256" shows as Basic256Sha256.
  // A URI without '#' is shown whole.
  const auto hash = uri.rfind('#');
  return ServerText(hash == std::string::npos ? uri : uri.substr(hash + 1));
}

std::string ModeName(int32_t mode) {
  switch (mode) {
    case kSecurityModeNone:
      return "None";
    case kSecurityModeSign:
      return "Sign";
    case kSecurityModeSignAndEncrypt:
      return "SignAndEncrypt";
    default:
      return "mode " + std::to_string(mode);
  }
}

std::string Named(const EndpointDescription& ep) {
  return ServerText(ep.url) + " " + PolicyName(ep.security_policy_uri) + "/" + ModeName(ep.security_mode);
}

bool SameEndpoint(const EndpointDescription& a, const EndpointDescription& b) {
  // These three fields identify an endpoint; Difference compares the level, tokens, certificate
  // and application URI separately.
  return a.url == b.url && a.security_mode == b.security_mode &&
         a.security_policy_uri == b.security_policy_uri;
}

std::string TokensText(const std::vector<UserTokenPolicy>& tokens) {
  std::string out;
  for (const UserTokenPolicy& t : tokens)
    out += (out.empty() ? "" : ", ") + ServerText(t.policy_id) + " (" +
           (t.token_type == kUserTokenAnonymous  ? std::string("anonymous")
            : t.token_type == kUserTokenUserName ? "user name"
                                                 : "type " + std::to_string(t.token_type)) +
           (t.security_policy_uri.empty() ? "" : " " + PolicyName(t.security_policy_uri)) + ")";
  // An empty list reads as "none" in the message.
  return out.empty() ? "none" : out;
}

bool SameTokens(const std::vector<UserTokenPolicy>& a, const std::vector<UserTokenPolicy>& b) {
  // Compared position by position, so the same policies in another order count as different.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].policy_id != b[i].policy_id || a[i].token_type != b[i].token_type ||
        a[i].security_policy_uri != b[i].security_policy_uri)
      return false;
  return true;
}

// What differs between two descriptions of the same endpoint; empty when nothing does.
std::string Difference(const EndpointDescription& a, const EndpointDescription& b) {
  const std::string name = "endpoint " + Named(a);
  if (a.security_level != b.security_level)
    return name + ": security level " + std::to_string(a.security_level) + " at discovery, " +
           std::to_string(b.security_level) + " now";
  if (!SameTokens(a.tokens, b.tokens))
    return name + ": token policies " + TokensText(a.tokens) + " at discovery, " + TokensText(b.tokens) +
           " now";
  // The certificate and application URI are compared only when the second list gives them.
  if (!b.server_certificate.empty() &&
      LeafCertificate(a.server_certificate) != LeafCertificate(b.server_certificate))
    return name + ": another server certificate than at discovery";
  if (!b.application_uri.empty() && a.application_uri != b.application_uri)
    return name + ": application URI " + ServerText(a.application_uri) + " at discovery, " +
           ServerText(b.application_uri) + " now";
  return {};
}

}  // namespace

std::string EndpointDifference(const std::vector<EndpointDescription>& discovered,
                               const std::vector<EndpointDescription>& listed) {
  // Returns the first difference found; duplicate endpoints in the second list pair only with the
  // first match.
  for (const EndpointDescription& a : discovered) {
    const auto b =
        std::find_if(listed.begin(), listed.end(), [&](const auto& e) { return SameEndpoint(a, e); });
    if (b == listed.end()) return "endpoint " + Named(a) + " was offered at discovery and is missing now";
    if (std::string why = Difference(a, *b); !why.empty()) return why;
  }
  // This second pass catches endpoints that appear only in the newer list.
  for (const EndpointDescription& b : listed)
    if (std::none_of(discovered.begin(), discovered.end(), [&](const auto& e) { return SameEndpoint(b, e); }))
      return "endpoint " + Named(b) + " is offered now and was missing at discovery";
  return {};
}

std::string EndpointSecurityText(const std::string& policy_uri, int32_t mode) {
  return PolicyName(policy_uri) + "/" + ModeName(mode);
}

bool ChooseEndpoint(const std::vector<EndpointDescription>& endpoints, const SecurityChoice& choice,
                    EndpointChoice& out, std::string& error) {
  std::vector<const EndpointDescription*> allowed;
  for (const EndpointDescription& ep : endpoints) {
    if (choice.policy == nullptr) {
      // Without a policy, only None/None endpoints qualify. Otherwise the policy URI must match,
      // and the mode must lie between least_mode and SignAndEncrypt, which drops any unknown
      // higher mode.
      if (ep.security_mode == kSecurityModeNone && ep.security_policy_uri == kSecurityPolicyNone)
        allowed.push_back(&ep);
    } else if (ep.security_policy_uri == choice.policy->uri && ep.security_mode >= choice.least_mode &&
               ep.security_mode <= kSecurityModeSignAndEncrypt) {
      allowed.push_back(&ep);
    }
  }
  // Orders by higher mode first, then higher security level, and stable_sort keeps the server's
  // order among equals. A Sign endpoint at level 5 still ranks after a SignAndEncrypt one at level
  // 1.
  std::stable_sort(allowed.begin(), allowed.end(), [](const EndpointDescription* a, const EndpointDescription* b) {
    return a->security_mode != b->security_mode ? a->security_mode > b->security_mode
                                                : a->security_level > b->security_level;
  });
  // Shared across every endpoint tried, so the error can tell a password that would go unprotected
  // apart from no user-name access at all.
  bool clear_only = false;
  for (const EndpointDescription* ep : allowed) {
    UserTokenPolicy token;
    std::string secret;
    // The first endpoint in ranked order with a fitting token is taken, and out is written only on
    // success.
    if (TokenFor(*ep, !choice.user.empty(), token, secret, clear_only)) {
      out.endpoint = *ep;
      out.token = std::move(token);
      out.secret_policy_uri = std::move(secret);
      return true;
    }
  }
  if (choice.policy == nullptr) {
    if (choice.user.empty())
      error = "the server offers no anonymous access with SecurityPolicy None";
    else if (clear_only)
      error = "the server would take the password of user " + choice.user + " unencrypted; it is not sent";
    else
      error =
          "the server offers no user name access on SecurityPolicy None with a password encryption this "
          "station uses (Basic256Sha256, Aes128_Sha256_RsaOaep, Aes256_Sha256_RsaPss)";
    return false;
  }
  const std::string wanted = std::string(choice.policy->name) + "/" +
                             (choice.least_mode == kSecurityModeSignAndEncrypt ? "SignAndEncrypt" : "Sign or better");
  // With nothing allowed, the message lists each endpoint's policy and mode, so the settings can
  // be compared with what is offered.
  if (allowed.empty()) {
    std::string offered;
    for (const EndpointDescription& ep : endpoints)
      offered += (offered.empty() ? "" : ", ") + EndpointSecurityText(ep.security_policy_uri, ep.security_mode);
    error = "the server offers no endpoint with " + wanted + " (it offers " +
            (offered.empty() ? std::string("none") : offered) + ")";
  } else if (choice.user.empty()) {
    error = "the server offers no anonymous access with " + wanted;
  } else if (clear_only) {
    error = "the server would take the password of user " + choice.user +
            " unencrypted on a channel that only signs; it is not sent";
  } else {
    error = "the server offers no user name access with " + wanted;
  }
  return false;
}

}  // namespace velmora::opcua
