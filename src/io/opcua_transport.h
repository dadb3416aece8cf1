// The OPC UA secure channel (SecurityPolicy None, or signed/encrypted): HEL/ACK/ERR, OPN Issue and Renew, chunked MSG, CLO.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/opcua_chunk_security.h"
#include "io/opcua_messages.h"
#include "io/opcua_tcp.h"

namespace velmora::opcua {

struct ChannelLimits {
  uint32_t receive_buffer = 65536;         // largest chunk accepted (what HEL offers)
  uint32_t max_message = 4 * 1024 * 1024;  // largest reassembled response; a larger one is refused
  uint32_t max_chunks = 1024;              // most chunks in one response
};

// How a channel is secured. No policy: SecurityPolicy None. Otherwise every OpenSecureChannel is
// signed with the station's key and encrypted with the server's, and every other chunk is signed
// (Sign) or signed and encrypted (SignAndEncrypt) with keys derived from the nonces of its token.
struct ChannelSecurity {
  const ChannelPolicy* policy = nullptr;
  bool encrypt = false;
  std::string own_certificate;  // DER
  Pkey own_key;
  std::string server_certificate;  // DER (a chain: its first certificate counts)
};

struct ChannelOptions {
  std::string endpoint_url;
  std::chrono::milliseconds timeout{3000};  // each exchange: HEL/ACK, OPN, or a request and its response
  uint32_t requested_lifetime_ms = 600'000;
  ChannelLimits limits;
  // Service requests that may go unanswered in time in a row while the channel stays open (their
  // late answers are dropped when they come); one more closes it. 0: the first closes it.
  int unanswered_kept = 0;
  ChannelSecurity security;
};

// A token is renewed once three quarters of its lifetime have passed since it was received.
bool RenewalDue(SteadyClock::time_point received, uint32_t lifetime_ms, SteadyClock::time_point now);

class SecureChannel {
 public:
  // HEL/ACK, then OpenSecureChannel (Issue) on a connected stream.
  StatusCode Open(std::unique_ptr<Stream> stream, const ChannelOptions& options);

  // One service exchange: `request` as the Encode* functions build it, `response` the body of the
  // answer (its type NodeId first). Renews the token first when due. Any failure of the exchange
  // itself (timeout, broken connection, ERR, a chunk that does not decode, a response past the
  // limits) closes the channel for good; an aborted response leaves it open, and so does a request
  // that got no answer at all in time, as long as unanswered_kept allows. A `timeout` other than 0
  // replaces the channel's own for this exchange.
  StatusCode Call(const Bytes& request, Bytes& response, std::chrono::milliseconds timeout = {});

  // CloseSecureChannel (best effort, not answered) and the connection closed.
  void Close();
  // The connection closed at once.
  void Drop();

  bool IsOpen() const { return stream_ != nullptr; }
  bool Secured() const { return options_.security.policy != nullptr; }
  bool Encrypted() const { return Secured() && options_.security.encrypt; }
  const Pkey& own_key() const { return options_.security.own_key; }
  // True (and the channel dropped) when the server closed the connection or sent something unasked
  // since the last exchange.
  bool BrokenWhileIdle();

  const ChannelSecurityToken& token() const { return token_; }
  int renewals() const { return renewals_; }
  const std::string& last_error() const { return last_error_; }
  std::chrono::milliseconds timeout() const { return options_.timeout; }

 private:
  StatusCode OpenToken(bool renew, Deadline deadline);
  StatusCode SendMessage(const char* type, const Bytes& body, uint32_t request_id, Deadline deadline);
  StatusCode ReceiveMessage(const char* type, uint32_t request_id, Bytes& body, Deadline deadline);
  StatusCode ReadChunk(Bytes& chunk, Deadline deadline);
  StatusCode Fail(StatusCode status, std::string why);
  RequestHeader ChannelHeader();
  // Checks the security header of a received chunk and opens it: `plain_from` is where its sequence
  // header starts.
  StatusCode OpenChunk(Bytes& chunk, bool open, uint32_t token, std::size_t plain_from);

  std::unique_ptr<Stream> stream_;
  ChannelOptions options_;
  // What the server accepts, from its ACK.
  uint32_t peer_receive_buffer_ = 8192;
  uint32_t peer_max_message_ = 0;  // 0: no limit
  uint32_t peer_max_chunks_ = 0;
  ChannelSecurityToken token_;
  ChunkKeys keys_;
  std::string server_leaf_;  // the server's certificate, without its chain
  uint32_t previous_token_id_ = 0;
  SteadyClock::time_point previous_token_until_{};  // the end of the previous token's lifetime
  bool new_token_heard_ = true;                     // a message came under the current token
  SteadyClock::time_point token_received_{};
  uint32_t next_sequence_ = 1;
  uint32_t next_request_id_ = 1;
  uint32_t next_handle_ = 1;
  bool have_peer_sequence_ = false;
  uint32_t peer_sequence_ = 0;
  uint32_t received_channel_id_ = 0;  // of the last message received
  std::vector<uint32_t> unanswered_;   // request ids whose answers are dropped when they come
  int unanswered_in_row_ = 0;
  int renewals_ = 0;
  std::string last_error_;
};

}  // namespace velmora::opcua
