// Session set-up, calls and close of the OPC UA client.
#include "io/opcua_session.h"

#include <algorithm>

#include <openssl/crypto.h>

#include "io/opcua_crypto.h"
#include "io/opcua_endpoints.h"
#include "io/opcua_status.h"

namespace velmora::opcua {
namespace {

// 32 random bytes: the client nonce CreateSession carries; a server's nonce is at least as long.
constexpr std::size_t kSessionNonce = 32;
// Called once per CreateSession, so each session gets a fresh nonce. It throws when RandomBytes
// does.
std::string Nonce() { return RandomBytes(kSessionNonce); }

}  // namespace

// Every failing path of Open, Resume, Discover and Establish ends here. It records the reason,
// drops the channel and clears open_. auth_token_ and the chosen policies survive, and Resume
// reads them later.
StatusCode Session::Fail(StatusCode status, std::string why) {
  last_error_ = std::move(why);
  Drop();
  return status;
}

// Builds the header that every request carries: the current token, the wall-clock time, a new
// handle and the channel timeout as a hint.
RequestHeader Session::Header() {
  RequestHeader h;
  h.auth_token = auth_token_;
  h.timestamp = DateTimeFromUnixMillis(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
  // Handles count up by one for each header built, including headers for calls that then fail.
  h.handle = next_handle_++;
  // Example: a 10 s channel timeout gives a hint of 10000.
  h.timeout_hint_ms = static_cast<uint32_t>(channel_.timeout().count());
  return h;
}

StatusCode Session::Open(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                         const SessionOptions& options) {
  // Opening always starts from scratch: the old channel is dropped and every per-session value is
  // reset, so nothing from an earlier server carries over.
  Drop();
  // Two zero bytes are the value that Resume treats as holding no session.
  auth_token_ = {0x00, 0x00};
  anonymous_policy_.clear();
  user_policy_uri_.clear();
  server_certificate_.clear();
  server_application_uri_.clear();
  server_nonce_.clear();
  last_error_.clear();
  if (const StatusCode s = channel_.Open(std::move(stream), channel); s != kGood)
    return Fail(s, channel_.last_error());
  return Establish(channel, options);
}

StatusCode Session::Resume(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                           const SessionOptions& options, bool& reactivated) {
  reactivated = false;
  // Reactivation needs both a token other than the two zero bytes and a chosen anonymous policy;
  // without both, the session is opened anew.
  const bool had_session = auth_token_ != Bytes{0x00, 0x00} && !anonymous_policy_.empty();
  if (!had_session) return Open(std::move(stream), channel, options);
  // Only the channel is dropped here; the token, the policies and the server nonce stay for
  // ActivateSession on the new channel.
  Drop();
  last_error_.clear();
  if (const StatusCode s = channel_.Open(std::move(stream), channel); s != kGood)
    return Fail(s, channel_.last_error());
  // The new channel may be secured otherwise than the first: its token is chosen anew, and what the
  // server lists on it must be what discovery gave (a stripped list would go unnoticed otherwise).
  std::vector<EndpointDescription> endpoints;
  if (const StatusCode s = ChooseOnChannel(channel, options, endpoints); s != kGood)
    return Fail(s, last_error_);
  if (!options.discovered.empty())
    if (const std::string diff = EndpointDifference(options.discovered, endpoints); !diff.empty())
      return Fail(kBadSecurityChecksFailed,
                  "GetEndpoints on the secured channel differs from discovery: " + diff);
  // Receives the CloseSession reply below; the reply is not read.
  Bytes response;
  // Reactivates the old session on the new channel, against the server nonce kept from its last
  // activation.
  const StatusCode s = Activate(options);
  if (s == kGood) {
    reactivated = true;
    open_ = true;
    return kGood;
  }
  // Whatever went wrong, the next attempt starts a new session.
  const Bytes old_token = auth_token_;
  // The token is reset first, so a later Resume opens a new session even if the steps below fail.
  auth_token_ = {0x00, 0x00};
  // With the connection lost there is nothing to send CloseSession on.
  if (!channel_.IsOpen()) return Fail(s, last_error_);
  // The server no longer has it (restarted, or the session ran out): close it, then start anew.
  RequestHeader close = Header();
  // CloseSession must name the old session, so the new header's zero token is replaced.
  close.auth_token = old_token;
  // Its status is ignored. The wait is at most 500 ms, or the channel timeout when that is shorter
  // (e.g. 200 ms).
  channel_.Call(EncodeCloseSessionRequest(close), response,
                std::min(channel_.timeout(), std::chrono::milliseconds(500)));
  if (!channel_.IsOpen()) return Fail(kBadConnectionClosed, "CloseSession: " + channel_.last_error());
  // Starts a new session on this same channel, choosing the endpoint and token again.
  return Establish(channel, options);
}

StatusCode Session::Discover(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                             std::vector<EndpointDescription>& endpoints) {
  Drop();
  last_error_.clear();
  ChannelOptions discovery = channel;
  // Discovery runs with default-constructed security whatever the caller asked for; the URL and
  // the other channel options are kept.
  discovery.security = ChannelSecurity{};
  if (const StatusCode s = channel_.Open(std::move(stream), discovery); s != kGood)
    return Fail(s, channel_.last_error());
  Bytes response;
  if (const StatusCode s = channel_.Call(EncodeGetEndpointsRequest(Header(), channel.endpoint_url), response);
      s != kGood)
    return Fail(s, "GetEndpoints: " + channel_.last_error());
  const DecodeOutcome out = DecodeGetEndpointsResponse(response, endpoints);
  // The discovery channel is closed whether the reply decoded or not; only endpoints leaves this
  // call.
  channel_.Close();
  if (out.status != kGood) return Fail(out.status, "GetEndpoints: " + out.error);
  return kGood;
}

// On failure this does not drop the channel. It only sets last_error_ and returns the status,
// leaving the callers to call Fail.
StatusCode Session::ChooseOnChannel(const ChannelOptions& channel, const SessionOptions& options,
                                    std::vector<EndpointDescription>& endpoints) {
  Bytes response;
  if (const StatusCode s = channel_.Call(EncodeGetEndpointsRequest(Header(), channel.endpoint_url), response);
      s != kGood) {
    last_error_ = "GetEndpoints: " + channel_.last_error();
    return s;
  }
  if (const DecodeOutcome out = DecodeGetEndpointsResponse(response, endpoints); out.status != kGood) {
    last_error_ = "GetEndpoints: " + out.error;
    return out.status;
  }
  const ChannelSecurity& security = channel.security;
  SecurityChoice choice;
  choice.user = options.user;
  // The filtering is done on a copy, so endpoints keeps the full list that the callers compare
  // with discovery.
  std::vector<EndpointDescription> candidates = endpoints;
  if (security.policy != nullptr) {
    // Only the endpoints of this very channel's policy and mode.
    choice.policy = security.policy;
    // Example: an encrypting channel keeps only SignAndEncrypt endpoints, and a signing-only
    // channel keeps only Sign endpoints. Without a policy, every endpoint stays and ChooseEndpoint
    // decides.
    choice.least_mode = security.encrypt ? kSecurityModeSignAndEncrypt : kSecurityModeSign;
    std::erase_if(candidates,
                  [&](const EndpointDescription& ep) { return ep.security_mode != choice.least_mode; });
  }
  EndpointChoice chosen;
  // When no fitting endpoint and token are found, this is reported as a rejected identity token,
  // with the reason ChooseEndpoint wrote.
  if (!ChooseEndpoint(candidates, choice, chosen, last_error_)) return kBadIdentityTokenRejected;
  // Only leaves are compared, so a server may send a different chain behind the same leaf.
  const std::string_view channel_leaf = LeafCertificate(security.server_certificate);
  if (security.policy != nullptr) {
    if (LeafCertificate(chosen.endpoint.server_certificate) != channel_leaf) {
      last_error_ = "the endpoint's certificate is not the one the channel was opened with";
      return kBadCertificateInvalid;
    }
    // The application URI from this authenticated reply binds the certificate to the server.
    if (options.check_server &&
        !options.check_server(channel_leaf, chosen.endpoint.application_uri, last_error_))
      return kBadCertificateUntrusted;
  }
  // The choices are stored only after every check has passed; a failed call leaves the previous
  // values in place.
  anonymous_policy_ = chosen.token.policy_id;
  user_policy_uri_ = chosen.secret_policy_uri;
  server_application_uri_ = chosen.endpoint.application_uri;
  server_certificate_ = chosen.endpoint.server_certificate;
  return kGood;
}

StatusCode Session::Establish(const ChannelOptions& channel, const SessionOptions& options) {
  std::vector<EndpointDescription> endpoints;
  if (const StatusCode s = ChooseOnChannel(channel, options, endpoints); s != kGood)
    return Fail(s, last_error_);
  const ChannelSecurity& security = channel.security;
  // Empty on an unsecured channel, where it is never used.
  const std::string_view channel_leaf = LeafCertificate(security.server_certificate);
  Bytes response;
  // The same nonce goes into the request and into the data checked against the server's signature
  // below.
  const std::string client_nonce = Nonce();
  const Bytes create = EncodeCreateSessionRequest(Header(), channel.endpoint_url, options.session_name, client_nonce,
                                                  options.requested_timeout_ms, channel.limits.max_message,
                                                  security.own_certificate, options.application_uri);
  if (const StatusCode s = channel_.Call(create, response); s != kGood)
    return Fail(s, "CreateSession: " + channel_.last_error());
  CreateSessionResult created;
  if (const DecodeOutcome out = DecodeCreateSessionResponse(response, created); out.status != kGood)
    return Fail(out.status, "CreateSession: " + out.error);
  if (security.policy != nullptr) {
    if (LeafCertificate(created.server_certificate) != channel_leaf)
      return Fail(kBadCertificateInvalid, "CreateSession: the server's certificate is not its endpoint's");
    const Pkey server_key = PublicKeyOf(channel_leaf);
    // The server proves it holds its certificate's key by signing the station's certificate
    // followed by this session's client nonce.
    const std::string data = security.own_certificate + client_nonce;
    const auto& sig = created.server_signature.signature;
    if (!server_key || created.server_signature.algorithm != kRsaSha256SignatureUri ||
        !RsaVerify(server_key.get(), {reinterpret_cast<const uint8_t*>(data.data()), data.size()},
                   {reinterpret_cast<const uint8_t*>(sig.data()), sig.size()}))
      return Fail(kBadApplicationSignatureInvalid, "CreateSession: the server's signature does not match its certificate");
  }
  // With no discovery list given, CreateSession's list must match the endpoints just read on this
  // channel.
  const std::vector<EndpointDescription>& discovered =
      options.discovered.empty() ? endpoints : options.discovered;
  if (const std::string diff = EndpointDifference(discovered, created.endpoints); !diff.empty())
    return Fail(kBadSecurityChecksFailed, "CreateSession lists other endpoints than discovery gave: " + diff);
  // Session state is taken from the reply only after its certificate, signature and endpoints have
  // been checked.
  auth_token_ = created.auth_token;
  revised_timeout_ms_ = created.revised_timeout_ms;
  server_nonce_ = created.server_nonce;
  // When the reply carries no certificate, the endpoint's certificate is kept.
  if (!created.server_certificate.empty()) server_certificate_ = created.server_certificate;

  // A refused activation drops the channel through Fail but leaves the token set, so the next
  // Resume tries to reactivate.
  if (const StatusCode s = Activate(options); s != kGood) return Fail(s, last_error_);
  open_ = true;
  return kGood;
}

StatusCode Session::Activate(const SessionOptions& options) {
  // The nonce is signed on a secured channel and binds an encrypted password to this activation.
  if ((channel_.Secured() || !options.user.empty()) && server_nonce_.size() < kSessionNonce) {
    // Example: a 16-byte server nonce is refused on a secured channel or for a named user. An
    // anonymous user on an unsecured channel goes on with any nonce.
    last_error_ = "the server gave a session nonce of " + std::to_string(server_nonce_.size()) +
                  " bytes, at least " + std::to_string(kSessionNonce) + " are needed";
    return kBadNonceInvalid;
  }
  SignatureData signature;
  if (channel_.Secured()) {
    // The server's certificate alone, not the chain it may have sent with it.
    const std::string data = std::string(LeafCertificate(server_certificate_)) + server_nonce_;
    signature.algorithm = kRsaSha256SignatureUri;
    // Signs the server's leaf followed by its latest nonce with the station's own key. On an
    // unsecured channel the signature stays empty.
    if (!RsaSign(channel_.own_key().get(), {reinterpret_cast<const uint8_t*>(data.data()), data.size()},
                 signature.signature)) {
      last_error_ = "ActivateSession: the station's key could not sign";
      return kBadSecurityChecksFailed;
    }
  }
  ExtensionObject identity;
  std::string encrypted, algorithm, error;
  // An anonymous token carries only the policy id, as a binary body (encoding 1).
  if (options.user.empty()) {
    Encoder token;
    token.String(anonymous_policy_);
    identity.type_id = NodeId::Numeric(0, kAnonymousIdentityTokenId);
    identity.encoding = 1;
    identity.body.assign(token.bytes().begin(), token.bytes().end());
  } else {
    // No password, encrypted or not, to a server whose certificate is not trusted and bound to it.
    if (!options.check_server) {
      last_error_ =
          "user " + options.user + ": no certificate folder to check the server's certificate against";
      return kBadCertificateUntrusted;
    }
    // Checked against the application URI stored by ChooseOnChannel. This holds on unsecured
    // channels too, where ChooseOnChannel checked nothing.
    if (!options.check_server(server_certificate_, server_application_uri_, error)) {
      last_error_ = "user " + options.user + ": the password is not sent: " + error;
      return kBadCertificateUntrusted;
    }
    if (user_policy_uri_ == kSecurityPolicyNone) {
      // In clear only inside a channel that encrypts, this one and every resumed one.
      if (!channel_.Encrypted()) {
        last_error_ = "the server would take the password of user " + options.user +
                      " unencrypted on a channel that does not encrypt; it is not sent";
        return kBadIdentityTokenRejected;
      }
      identity = UserNameToken(anonymous_policy_, options.user, options.password, "");
    } else {
      // Encrypts the password for the server's certificate under the token's policy, bound to the
      // current server nonce.
      if (!EncryptUserSecret(user_policy_uri_, server_certificate_, options.password, server_nonce_,
                             encrypted, algorithm, error)) {
        last_error_ = "user " + options.user + ": " + error;
        return kBadIdentityTokenInvalid;
      }
      identity = UserNameToken(anonymous_policy_, options.user, encrypted, algorithm);
    }
  }
  Bytes response;
  Bytes request = EncodeActivateSessionRequest(Header(), identity, signature);
  // The identity body held the user's secret, so it is wiped once encoded; the request is wiped
  // once sent.
  OPENSSL_cleanse(identity.body.data(), identity.body.size());
  const StatusCode s = channel_.Call(request, response);
  OPENSSL_cleanse(request.data(), request.size());
  if (s != kGood) {
    last_error_ = "ActivateSession: " + channel_.last_error();
    return s;
  }
  // The reply's nonce replaces server_nonce_, so a later reactivation in Resume signs and encrypts
  // against it.
  const DecodeOutcome out = DecodeActivateSessionResponse(response, &server_nonce_);
  if (out.status != kGood)
    last_error_ = options.user.empty() ? "ActivateSession: " + out.error
                                       : "user " + options.user + " refused by the server: " + out.error;
  return out.status;
}

// encode is handed a fresh header on each call and must put that header in the request.
StatusCode Session::Call(const std::function<Bytes(const RequestHeader&)>& encode, Bytes& response) {
  response.clear();
  if (!IsOpen()) return kBadSessionClosed;
  const StatusCode s = channel_.Call(encode(Header()), response);
  // A failure that leaves the channel open keeps the session open; only a lost channel marks it
  // closed.
  if (s != kGood && !channel_.IsOpen()) {
    last_error_ = channel_.last_error();
    open_ = false;
  }
  return s;
}

void Session::Close() {
  // CloseSession is sent only while the session counts as open. Either way the session is then
  // marked closed and the channel closed.
  if (IsOpen()) {
    // Closing never holds the station long: a server that does not answer soon is simply left.
    Bytes response;
    channel_.Call(EncodeCloseSessionRequest(Header()), response,
                  std::min(channel_.timeout(), std::chrono::milliseconds(500)));
  }
  open_ = false;
  channel_.Close();
}

// Unlike Close, this drops the channel without telling the server, and it keeps the token and
// policies.
void Session::Drop() {
  open_ = false;
  channel_.Drop();
}

}  // namespace velmora::opcua
