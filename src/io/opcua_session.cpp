// Session set-up, calls and close of the OPC UA client.
#include "io/opcua_session.h"

#include <algorithm>
#include <random>

#include "io/opcua_crypto.h"
#include "io/opcua_status.h"

namespace velmora::opcua {
namespace {

// 32 random bytes: the client nonce CreateSession carries.
std::string Nonce() {
  std::random_device random;
  std::string nonce(32, '\0');
  for (char& c : nonce) c = static_cast<char>(random() & 0xFF);
  return nonce;
}

}  // namespace

StatusCode Session::Fail(StatusCode status, std::string why) {
  last_error_ = std::move(why);
  Drop();
  return status;
}

RequestHeader Session::Header() {
  RequestHeader h;
  h.auth_token = auth_token_;
  h.timestamp = DateTimeFromUnixMillis(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
  h.handle = next_handle_++;
  h.timeout_hint_ms = static_cast<uint32_t>(channel_.timeout().count());
  return h;
}

StatusCode Session::Open(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                         const SessionOptions& options) {
  Drop();
  auth_token_ = {0x00, 0x00};
  anonymous_policy_.clear();
  user_policy_uri_.clear();
  server_certificate_.clear();
  server_nonce_.clear();
  last_error_.clear();
  if (const StatusCode s = channel_.Open(std::move(stream), channel); s != kGood)
    return Fail(s, channel_.last_error());
  return Establish(channel, options);
}

StatusCode Session::Resume(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                           const SessionOptions& options, bool& reactivated) {
  reactivated = false;
  const bool had_session = auth_token_ != Bytes{0x00, 0x00} && !anonymous_policy_.empty();
  if (!had_session) return Open(std::move(stream), channel, options);
  Drop();
  last_error_.clear();
  if (const StatusCode s = channel_.Open(std::move(stream), channel); s != kGood)
    return Fail(s, channel_.last_error());
  Bytes response;
  const StatusCode s = Activate(options);
  if (s == kGood) {
    reactivated = true;
    open_ = true;
    return kGood;
  }
  // Whatever went wrong, the next attempt starts a new session.
  const Bytes old_token = auth_token_;
  auth_token_ = {0x00, 0x00};
  if (!channel_.IsOpen()) return Fail(s, last_error_);
  // The server no longer has it (restarted, or the session ran out): close it, then start anew.
  RequestHeader close = Header();
  close.auth_token = old_token;
  channel_.Call(EncodeCloseSessionRequest(close), response,
                std::min(channel_.timeout(), std::chrono::milliseconds(500)));
  if (!channel_.IsOpen()) return Fail(kBadConnectionClosed, "CloseSession: " + channel_.last_error());
  return Establish(channel, options);
}

StatusCode Session::Establish(const ChannelOptions& channel, const SessionOptions& options) {
  Bytes response;
  if (const StatusCode s = channel_.Call(EncodeGetEndpointsRequest(Header(), channel.endpoint_url), response);
      s != kGood)
    return Fail(s, "GetEndpoints: " + channel_.last_error());
  std::vector<EndpointDescription> endpoints;
  if (const DecodeOutcome out = DecodeGetEndpointsResponse(response, endpoints); out.status != kGood)
    return Fail(out.status, "GetEndpoints: " + out.error);
  if (options.user.empty()) {
    if (!FindAnonymousPolicy(endpoints, anonymous_policy_))
      return Fail(kBadIdentityTokenRejected, "the server offers no anonymous access with SecurityPolicy None");
  } else {
    const EndpointDescription* endpoint = nullptr;
    const UserTokenPolicy* policy = nullptr;
    bool clear_only = false;
    for (const EndpointDescription& ep : endpoints) {
      if (ep.security_mode != kSecurityModeNone || ep.security_policy_uri != kSecurityPolicyNone) continue;
      for (const UserTokenPolicy& p : ep.tokens) {
        if (p.token_type != kUserTokenUserName || policy != nullptr) continue;
        const std::string& uri = p.security_policy_uri.empty() ? ep.security_policy_uri : p.security_policy_uri;
        if (uri == kSecurityPolicyNone) clear_only = true;
        if (!UserSecretPolicySupported(uri)) continue;
        endpoint = &ep;
        policy = &p;
        user_policy_uri_ = uri;
      }
    }
    if (policy == nullptr && clear_only)
      return Fail(kBadIdentityTokenRejected, "the server would take the password of user " + options.user +
                                                 " unencrypted; it is not sent");
    if (policy == nullptr)
      return Fail(kBadIdentityTokenRejected,
                  "the server offers no user name access on SecurityPolicy None with a password encryption this "
                  "station uses (Basic256Sha256, Aes128_Sha256_RsaOaep, Aes256_Sha256_RsaPss)");
    anonymous_policy_ = policy->policy_id;
    server_certificate_ = endpoint->server_certificate;
  }

  const Bytes create =
      EncodeCreateSessionRequest(Header(), channel.endpoint_url, options.session_name, Nonce(),
                                 options.requested_timeout_ms, channel.limits.max_message);
  if (const StatusCode s = channel_.Call(create, response); s != kGood)
    return Fail(s, "CreateSession: " + channel_.last_error());
  CreateSessionResult created;
  if (const DecodeOutcome out = DecodeCreateSessionResponse(response, created); out.status != kGood)
    return Fail(out.status, "CreateSession: " + out.error);
  auth_token_ = created.auth_token;
  revised_timeout_ms_ = created.revised_timeout_ms;
  server_nonce_ = created.server_nonce;
  if (server_certificate_.empty()) server_certificate_ = created.server_certificate;

  if (const StatusCode s = Activate(options); s != kGood) return Fail(s, last_error_);
  open_ = true;
  return kGood;
}

StatusCode Session::Activate(const SessionOptions& options) {
  if (options.user.empty()) {
    Bytes body = EncodeActivateSessionRequest(Header(), anonymous_policy_);
    Bytes response;
    if (const StatusCode s = channel_.Call(body, response); s != kGood) {
      last_error_ = "ActivateSession: " + channel_.last_error();
      return s;
    }
    const DecodeOutcome out = DecodeActivateSessionResponse(response, &server_nonce_);
    if (out.status != kGood) last_error_ = "ActivateSession: " + out.error;
    return out.status;
  }
  std::string encrypted, algorithm, error;
  if (!EncryptUserSecret(user_policy_uri_, server_certificate_, options.password, server_nonce_, encrypted, algorithm,
                         error)) {
    last_error_ = "user " + options.user + ": " + error;
    return kBadIdentityTokenInvalid;
  }
  Bytes response;
  if (const StatusCode s =
          channel_.Call(EncodeActivateSessionRequest(Header(), UserNameToken(anonymous_policy_, options.user,
                                                                             encrypted, algorithm)),
                        response);
      s != kGood) {
    last_error_ = "ActivateSession: " + channel_.last_error();
    return s;
  }
  const DecodeOutcome out = DecodeActivateSessionResponse(response, &server_nonce_);
  if (out.status != kGood) last_error_ = "user " + options.user + " refused by the server: " + out.error;
  return out.status;
}

StatusCode Session::Call(const std::function<Bytes(const RequestHeader&)>& encode, Bytes& response) {
  response.clear();
  if (!IsOpen()) return kBadSessionClosed;
  const StatusCode s = channel_.Call(encode(Header()), response);
  if (s != kGood && !channel_.IsOpen()) {
    last_error_ = channel_.last_error();
    open_ = false;
  }
  return s;
}

void Session::Close() {
  if (IsOpen()) {
    // Closing never holds the station long: a server that does not answer soon is simply left.
    Bytes response;
    channel_.Call(EncodeCloseSessionRequest(Header()), response,
                  std::min(channel_.timeout(), std::chrono::milliseconds(500)));
  }
  open_ = false;
  channel_.Close();
}

void Session::Drop() {
  open_ = false;
  channel_.Drop();
}

}  // namespace velmora::opcua
