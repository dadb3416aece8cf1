// An OPC UA session on its secure channel: endpoint discovery, set-up with its identity, calls under its token, close.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/opcua_transport.h"

namespace velmora::opcua {

struct SessionOptions {
  std::string session_name = "Velmora Control";
  double requested_timeout_ms = 20 * 60 * 1000.0;
  // Empty: anonymous. Otherwise user name and password; the password goes to the server only
  // encrypted with its certificate (in clear only inside a SignAndEncrypt channel), only once
  // check_server accepted that certificate, and never into an error text.
  std::string user;
  std::string password;
  // Judges a server certificate (DER) for the server's application URI: trusted and bound to the
  // server. Asked before any password leaves, and on a secured channel with the URI the channel's own
  // GetEndpoints gives. Not set: no password is ever sent.
  std::function<bool(std::string_view certificate, const std::string& application_uri, std::string& error)>
      check_server;
  // The endpoints discovery gave before the channel was opened (empty: none was made); the server must
  // list the same again (CreateSession, or GetEndpoints on a resumed channel).
  std::vector<EndpointDescription> discovered;
  // The URI of the station's certificate, given on secured channels.
  std::string application_uri = "urn:velmora:station";
};

class Session {
 public:
  // GetEndpoints on a SecurityPolicy None channel opened on the stream, which is closed again.
  StatusCode Discover(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                      std::vector<EndpointDescription>& endpoints);

  // Opens the channel on the stream (secured as `channel` says), finds the endpoint of the channel's
  // security and its token policy (GetEndpoints): anonymous, or user name when a user is given, then
  // CreateSession and ActivateSession, with the signatures of both sides on a secured channel.
  // Anything that fails leaves the session closed with the reason in last_error().
  StatusCode Open(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                  const SessionOptions& options);
  // After a lost connection: opens a new channel on the stream, chooses the identity token again for
  // it, and activates the session held before on it, when the server still has it (`reactivated`
  // true); otherwise closes that session (best effort) and creates a new one as Open does.
  StatusCode Resume(std::unique_ptr<Stream> stream, const ChannelOptions& channel,
                    const SessionOptions& options, bool& reactivated);

  // One service call: `encode` builds the request body from the session's request header; the
  // response body comes back for the caller's decoder.
  StatusCode Call(const std::function<Bytes(const RequestHeader&)>& encode, Bytes& response);

  // CloseSession and CloseSecureChannel, best effort.
  void Close();
  // The connection closed without a word (the server is gone or the session is no longer valid).
  void Drop();

  bool IsOpen() const { return open_ && channel_.IsOpen(); }
  SecureChannel& channel() { return channel_; }
  const SecureChannel& channel() const { return channel_; }
  const std::string& last_error() const { return last_error_; }
  const Bytes& auth_token() const { return auth_token_; }
  const std::string& anonymous_policy() const { return anonymous_policy_; }
  double revised_timeout_ms() const { return revised_timeout_ms_; }

 private:
  RequestHeader Header();
  // GetEndpoints, CreateSession and ActivateSession on the open channel.
  StatusCode Establish(const ChannelOptions& channel, const SessionOptions& options);
  // GetEndpoints on the open channel (all of them in `endpoints`) and the choice of this channel's
  // endpoint and identity token; on a secured channel its certificate is judged again.
  StatusCode ChooseOnChannel(const ChannelOptions& channel, const SessionOptions& options,
                             std::vector<EndpointDescription>& endpoints);
  // ActivateSession with the identity of `options` under the current server nonce.
  StatusCode Activate(const SessionOptions& options);
  StatusCode Fail(StatusCode status, std::string why);

  SecureChannel channel_;
  bool open_ = false;
  Bytes auth_token_{0x00, 0x00};
  std::string anonymous_policy_;  // the token policy id, anonymous or user name
  std::string user_policy_uri_;    // how the password is encrypted (None: in clear inside an encrypted channel)
  std::string server_certificate_;
  std::string server_application_uri_;
  std::string server_nonce_;
  double revised_timeout_ms_ = 0;
  uint32_t next_handle_ = 1;
  std::string last_error_;
};

}  // namespace velmora::opcua
