// The OPC UA secure channel: connection handshake, token issue and renewal, chunked exchanges, close.
#include "io/opcua_transport.h"

#include <algorithm>
#include <string_view>

#include "io/opcua_status.h"
#include "io/opcua_text.h"

namespace velmora::opcua {
namespace {

// Chunk header size: three letters of message type, one chunk letter and a four-byte little-endian
// size. ReadChunk reads exactly this much first, and every Decoder starts after it.
constexpr std::size_t kHeaderSize = 8;
// Open refuses a server whose Acknowledge offers a receive buffer below this size. The check also
// keeps the unsecured per-chunk room (buffer minus kSymmetricOverhead) from going negative.
constexpr uint32_t kMinBuffer = 8192;
// Open checks the URL length before anything is sent, so an overlong URL never reaches the Hello.
constexpr std::size_t kMaxUrlLength = 4096;
// Chunk header, channel id, token id, sequence number and request id.
constexpr uint32_t kSymmetricOverhead = 8 + 4 + 4 + 8;
// Sequence numbers may wrap to a small value once they pass this.
constexpr uint32_t kSequenceWrapFrom = 4294966271u;

// Writes the three-letter type and the chunk letter ('F' final, 'C' more to come), then a zero
// size. PatchSize must fill in the size once the whole chunk is written.
void PutHeader(Encoder& e, std::string_view type, char chunk) {
  for (char c : type) e.Byte(static_cast<uint8_t>(c));
  e.Byte(static_cast<uint8_t>(chunk));
  e.UInt32(0);  // patched with the chunk size
}

// Stores the encoder's full length, header included, in the size field at offset 4. Callers run it
// after the body is written, and for secured chunks before sealing.
void PatchSize(Encoder& e) { e.PatchUInt32(4, static_cast<uint32_t>(e.size())); }

// Callers hold at least the 8 bytes ReadChunk always reads, so the three bytes exist.
std::string_view TypeOf(const Bytes& chunk) {
  return std::string_view(reinterpret_cast<const char*>(chunk.data()), 3);
}

// Error code and reason of an ERR message or an aborted chunk.
std::string ErrorReason(Decoder& d, StatusCode& code) {
  // The code comes first, then the reason, passed through ServerText. The result is "<status
  // text>: <reason>", or just the status text when the reason is empty. A DecodeError here reaches
  // the caller's catch.
  code = d.UInt32();
  const std::string reason = ServerText(d.String());
  return StatusText(code) + (reason.empty() ? "" : ": " + reason);
}

}  // namespace

// The threshold is computed in integer milliseconds. For example, 600000 ms × 3 / 4 = 450000 ms,
// so a token received at t is due from t + 450 s.
bool RenewalDue(SteadyClock::time_point received, uint32_t lifetime_ms, SteadyClock::time_point now) {
  return now - received >= std::chrono::milliseconds(lifetime_ms) * 3 / 4;
}

// Records the reason and drops the stream, so IsOpen turns false. Each error path that returns
// through Fail leaves the channel closed for good.
StatusCode SecureChannel::Fail(StatusCode status, std::string why) {
  last_error_ = std::move(why);
  Drop();
  return status;
}

// Resetting the stream is what IsOpen tests, so everything after this sees a closed channel.
void SecureChannel::Drop() { stream_.reset(); }

// The timestamp comes from the wall clock, not the steady clock. The handle rises by one with each
// header built, and the timeout hint is the channel's own timeout.
RequestHeader SecureChannel::ChannelHeader() {
  RequestHeader h;
  h.timestamp = DateTimeFromUnixMillis(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
  h.handle = next_handle_++;
  h.timeout_hint_ms = static_cast<uint32_t>(options_.timeout.count());
  return h;
}

// Assigning a fresh SecureChannel first clears all state: sequence numbers, request ids, tokens
// and unanswered ids. Then come Hello, the Acknowledge or ERR, the buffer check and the key setup,
// and last the Issue through OpenToken.
StatusCode SecureChannel::Open(std::unique_ptr<Stream> stream, const ChannelOptions& options) {
  *this = SecureChannel{};
  stream_ = std::move(stream);
  options_ = options;
  if (!stream_) return Fail(kBadServerNotConnected, "no connection");
  if (options_.endpoint_url.size() > kMaxUrlLength)
    return Fail(kBadTcpEndpointUrlInvalid, "endpoint URL too long");
  // One deadline covers both Hello/Acknowledge and the OpenSecureChannel Issue that follows.
  const Deadline deadline = SteadyClock::now() + options_.timeout;

  Encoder hello;
  PutHeader(hello, "HEL", 'F');
  hello.UInt32(0);  // protocol version
  hello.UInt32(options_.limits.receive_buffer);
  // The same value is offered for both buffers, so the server's chunks are never larger than what
  // ReadChunk accepts.
  hello.UInt32(options_.limits.receive_buffer);  // send buffer
  hello.UInt32(options_.limits.max_message);
  hello.UInt32(options_.limits.max_chunks);
  hello.String(options_.endpoint_url);
  PatchSize(hello);
  if (const StatusCode s = stream_->Send(hello.bytes(), deadline); s != kGood)
    return Fail(s, "cannot send Hello: " + StatusText(s));

  Bytes chunk;
  // ReadChunk has already called Fail on any error, so its status is returned as it is.
  if (const StatusCode s = ReadChunk(chunk, deadline); s != kGood) return s;
  try {
    Decoder d(std::span<const uint8_t>(chunk).subspan(kHeaderSize));
    if (TypeOf(chunk) == "ERR") {
      StatusCode code = 0;
      const std::string why = ErrorReason(d, code);
      // A non-Bad code in an ERR becomes BadTcpInternalError, so a refusal never reads as Good.
      return Fail(IsBad(code) ? code : kBadTcpInternalError, "the server refused the connection: " + why);
    }
    if (TypeOf(chunk) != "ACK") return Fail(kBadTcpMessageTypeInvalid, "no Acknowledge after Hello");
    d.UInt32();  // protocol version
    // Limits the chunks sent. SendMessage sizes every chunk against this value.
    peer_receive_buffer_ = d.UInt32();
    d.UInt32();  // the server's send buffer: every chunk is checked against ours anyway
    peer_max_message_ = d.UInt32();
    peer_max_chunks_ = d.UInt32();
  } catch (const DecodeError& e) {
    return Fail(kBadDecodingError, std::string("Acknowledge: ") + e.what());
  }
  if (peer_receive_buffer_ < kMinBuffer)
    return Fail(kBadTcpInternalError, "the server's receive buffer is below 8192 bytes");
  // Copies the policy and keys into keys_ and keeps only the leaf of the server's chain. Open
  // fails when either RSA key is missing or the station has no certificate.
  if (Secured()) {
    const ChannelSecurity& sec = options_.security;
    keys_.policy = sec.policy;
    keys_.encrypt = sec.encrypt;
    keys_.own_key = sec.own_key;
    server_leaf_ = std::string(LeafCertificate(sec.server_certificate));
    keys_.peer_key = PublicKeyOf(server_leaf_);
    if (!keys_.own_key || !keys_.peer_key || sec.own_certificate.empty())
      return Fail(kBadCertificateInvalid, "the server's certificate holds no RSA key");
  }
  // The Issue runs under the same deadline as the Hello.
  return OpenToken(false, deadline);
}

StatusCode SecureChannel::OpenToken(bool renew, Deadline deadline) {
  std::string client_nonce;
  int32_t mode = kSecurityModeNone;
  if (Secured()) {
    // The nonce length comes from the policy, and the server's nonce must match it below.
    client_nonce = RandomBytes(keys_.policy->nonce);
    mode = keys_.encrypt ? kSecurityModeSignAndEncrypt : kSecurityModeSign;
  }
  const Bytes body =
      EncodeOpenSecureChannelRequest(ChannelHeader(), renew, options_.requested_lifetime_ms, mode, client_nonce);
  const uint32_t request_id = next_request_id_++;
  if (const StatusCode s = SendMessage("OPN", body, request_id, deadline); s != kGood) return s;
  Bytes response;
  if (const StatusCode s = ReceiveMessage("OPN", request_id, response, deadline); s != kGood) {
    // A failed exchange that left the channel open, such as an aborted response, is closed here
    // too. A failed OpenSecureChannel therefore always ends the channel.
    return IsOpen() ? Fail(s, "OpenSecureChannel aborted: " + last_error_) : s;
  }
  ChannelSecurityToken t;
  std::string server_nonce;
  const DecodeOutcome out = DecodeOpenSecureChannelResponse(response, t, &server_nonce);
  if (out.status != kGood) return Fail(out.status, "OpenSecureChannel: " + out.error);
  if (Secured()) {
    // DeriveKeys needs both nonces at the policy's length, so a server nonce of any other size
    // ends the channel.
    if (server_nonce.size() != keys_.policy->nonce)
      return Fail(kBadNonceInvalid, "OpenSecureChannel gave a server nonce of " +
                                        std::to_string(server_nonce.size()) + " bytes, and the policy asks " +
                                        std::to_string(keys_.policy->nonce));
    // On renewal the current receiving keys are saved before being replaced. On Issue the previous
    // keys equal the new ones. OpenChunk uses the previous keys for chunks under the old token.
    if (renew) keys_.previous_receiving = keys_.receiving;
    DeriveKeys(*keys_.policy, client_nonce, server_nonce, keys_.sending, keys_.receiving);
    if (!renew) keys_.previous_receiving = keys_.receiving;
  }
  // received_channel_id_ comes from this response's own chunk header. The token's id must be
  // non-zero, must equal that header id, and on renewal must stay the channel already in use.
  if (t.channel_id == 0 || t.channel_id != received_channel_id_ ||
      (renew && t.channel_id != token_.channel_id))
    return Fail(kBadSecureChannelIdInvalid, "OpenSecureChannel gave channel " + std::to_string(t.channel_id));
  // A lifetime of 0 from the server falls back to the requested one, so RenewalDue never sees 0.
  if (t.revised_lifetime_ms == 0) t.revised_lifetime_ms = options_.requested_lifetime_ms;
  // After renewal the old token id stays acceptable. After Issue the only acceptable id is the new
  // one.
  previous_token_id_ = renew ? token_.token_id : t.token_id;
  // The old token's keys serve late answers until the new token's first message, within its lifetime.
  previous_token_until_ = token_received_ + std::chrono::milliseconds(token_.revised_lifetime_ms);
  // After a renewal the old token is still accepted until the first message under the new one
  // arrives.
  new_token_heard_ = !renew;
  token_ = t;
  // The renewal clock starts when the response arrives, not when the request was sent.
  token_received_ = SteadyClock::now();
  if (renew) ++renewals_;
  return kGood;
}

StatusCode SecureChannel::SendMessage(const char* type, const Bytes& body, uint32_t request_id,
                                      Deadline deadline) {
  const std::string_view kind(type);
  if (kind == "OPN") {
    Encoder e;
    PutHeader(e, kind, 'F');
    e.UInt32(token_.channel_id);
    if (Secured()) {
      e.String(keys_.policy->uri);
      e.ByteString(options_.security.own_certificate);
      e.ByteString(Thumbprint(server_leaf_));
    } else {
      e.String(kSecurityPolicyNone);
      e.NullString();  // sender certificate
      e.NullString();  // receiver thumbprint
    }
    // The sequence header starts here, and SealAsymmetric seals from this offset.
    const std::size_t plain_from = e.size();
    // The body must fit one asymmetric chunk. OpenSecureChannel is never split.
    if (Secured() && body.size() > AsymmetricRoom(keys_, peer_receive_buffer_, plain_from))
      return kBadRequestTooLarge;
    e.UInt32(next_sequence_);
    e.UInt32(request_id);
    e.Raw(body);
    PatchSize(e);
    if (Secured()) {
      std::string why;
      if (!SealAsymmetric(keys_, e.bytes(), plain_from, why)) return Fail(kBadSecurityChecksFailed, why);
    }
    // The size is checked after sealing, since sealing may change it. A refused chunk does not use
    // up a sequence number.
    if (e.size() > peer_receive_buffer_) return kBadRequestTooLarge;
    ++next_sequence_;
    const StatusCode s = stream_->Send(e.bytes(), deadline);
    return s == kGood ? s : Fail(s, "cannot send OpenSecureChannel: " + StatusText(s));
  }
  // A limit of 0 from the server means no limit.
  if (peer_max_message_ != 0 && body.size() > peer_max_message_) return kBadRequestTooLarge;
  const std::size_t room =
      Secured() ? SymmetricRoom(keys_, peer_receive_buffer_) : peer_receive_buffer_ - kSymmetricOverhead;
  const std::size_t chunks = std::max<std::size_t>(1, (body.size() + room - 1) / room);
  if (peer_max_chunks_ != 0 && chunks > peer_max_chunks_) return kBadRequestTooLarge;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t from = i * room;
    const std::size_t n = std::min(room, body.size() - from);
    Encoder e;
    PutHeader(e, kind, i + 1 == chunks ? 'F' : 'C');
    e.UInt32(token_.channel_id);
    e.UInt32(token_.token_id);
    // Every chunk takes its own sequence number, while all chunks share the request id.
    e.UInt32(next_sequence_++);
    e.UInt32(request_id);
    e.Raw(std::span<const uint8_t>(body).subspan(from, n));
    PatchSize(e);
    if (Secured()) {
      std::string why;
      // Offset 16 skips the header, channel id and token id, which is where the sequence header
      // starts.
      if (!SealSymmetric(keys_, e.bytes(), kHeaderSize + 8, why)) return Fail(kBadSecurityChecksFailed, why);
    }
    if (const StatusCode s = stream_->Send(e.bytes(), deadline); s != kGood)
      return Fail(s, "cannot send a request: " + StatusText(s));
  }
  return kGood;
}

// Reads the 8-byte header, then the rest. Any of the first three bytes outside 'A'–'Z' is refused.
// The little-endian size must lie between 12 and our receive buffer; for example, bytes 18 00 00
// 00 give 24. Every error closes the channel.
StatusCode SecureChannel::ReadChunk(Bytes& chunk, Deadline deadline) {
  chunk.assign(kHeaderSize, 0);
  if (const StatusCode s = stream_->Receive(chunk, deadline); s != kGood)
    return Fail(s, s == kBadTimeout ? "no answer in time" : "connection lost: " + StatusText(s));
  for (std::size_t i = 0; i < 3; ++i)
    if (chunk[i] < 'A' || chunk[i] > 'Z') return Fail(kBadTcpMessageTypeInvalid, "not an OPC UA message");
  const uint32_t size = static_cast<uint32_t>(chunk[4]) | static_cast<uint32_t>(chunk[5]) << 8 |
                        static_cast<uint32_t>(chunk[6]) << 16 | static_cast<uint32_t>(chunk[7]) << 24;
  if (size < kHeaderSize + 4 || size > options_.limits.receive_buffer) {
    return Fail(kBadTcpMessageTooLarge, "a chunk of " + std::to_string(size) + " bytes, at most " +
                                            std::to_string(options_.limits.receive_buffer) + " accepted");
  }
  chunk.resize(size);
  if (const StatusCode s = stream_->Receive(std::span<uint8_t>(chunk).subspan(kHeaderSize), deadline);
      s != kGood)
    return Fail(s, s == kBadTimeout ? "no answer in time" : "connection lost: " + StatusText(s));
  return kGood;
}

StatusCode SecureChannel::ReceiveMessage(const char* type, uint32_t request_id, Bytes& body,
                                         Deadline deadline) {
  body.clear();
  const bool open = std::string_view(type) == "OPN";
  uint32_t chunks = 0;
  Bytes chunk;
  // Only a service request waits for input first; OpenSecureChannel reads directly.
  if (!open && !stream_->WaitInput(deadline)) {
    // Nothing of the answer has come: the stream is still in step, so the channel may stay.
    if (++unanswered_in_row_ > options_.unanswered_kept)
      return Fail(kBadTimeout, "no answer in time");
    unanswered_.push_back(request_id);
    last_error_ = "no answer in time";
    return kBadTimeout;
  }
  // Reads chunks until the final chunk of this request, skipping chunks that answer earlier
  // timed-out requests.
  for (;;) {
    if (const StatusCode s = ReadChunk(chunk, deadline); s != kGood) return s;
    try {
      Decoder d(std::span<const uint8_t>(chunk).subspan(kHeaderSize));
      if (TypeOf(chunk) == "ERR") {
        StatusCode code = 0;
        const std::string why = ErrorReason(d, code);
        return Fail(IsBad(code) ? code : kBadTcpInternalError, "the server closed the channel: " + why);
      }
      if (TypeOf(chunk) != type) {
        return Fail(kBadTcpMessageTypeInvalid,
                    "a " + std::string(TypeOf(chunk)) + " message in place of " + std::string(type));
      }
      const uint32_t channel_id = d.UInt32();
      uint32_t token = 0;
      // The asymmetric header must name our policy, carry the endpoint's certificate and hold the
      // thumbprint of our own certificate.
      if (open) {
        const std::string policy = d.String();
        if (policy != (Secured() ? std::string(keys_.policy->uri) : std::string(kSecurityPolicyNone)))
          return Fail(kBadSecurityPolicyRejected, "the server answered with another security policy");
        const std::string sender = d.ByteString();
        const std::string thumbprint = d.ByteString();
        if (Secured() && LeafCertificate(sender) != server_leaf_)
          return Fail(kBadCertificateInvalid, "the server answered with another certificate than its endpoint's");
        if (Secured() && thumbprint != Thumbprint(options_.security.own_certificate))
          return Fail(kBadCertificateInvalid, "the server answered for another client certificate");
      } else {
        token = d.UInt32();
        // The current token is always accepted. The previous one is accepted only until the first
        // message under the current token and before its own lifetime ends.
        if (token != token_.token_id &&
            (token != previous_token_id_ || new_token_heard_ || SteadyClock::now() >= previous_token_until_))
          return Fail(kBadSecureChannelTokenUnknown,
                      token == previous_token_id_
                          ? "a response under the previous token " + std::to_string(token) +
                                ", which has been replaced"
                          : "a response under unknown token " + std::to_string(token));
        if (token == token_.token_id) new_token_heard_ = true;
      }
      if (Secured()) {
        // Sealing is checked and undone from the sequence header on. The decoder is then rebuilt
        // at that offset over the opened bytes.
        if (const StatusCode s = OpenChunk(chunk, open, token, kHeaderSize + d.position()); s != kGood) return s;
        d = Decoder(std::span<const uint8_t>(chunk).subspan(kHeaderSize + d.position()));
      }
      // During the Issue token_.channel_id is 0, so any channel id passes here, and OpenToken then
      // checks it.
      if (token_.channel_id != 0 && channel_id != token_.channel_id)
        return Fail(kBadSecureChannelIdInvalid, "a response on channel " + std::to_string(channel_id));
      received_channel_id_ = channel_id;
      const uint32_t sequence = d.UInt32();
      // Each sequence number must follow the last one by one. The only exception is a wrap: after
      // a number above kSequenceWrapFrom, any number below 1024 is accepted. The first number
      // received is taken as it is.
      if (have_peer_sequence_ && sequence != peer_sequence_ + 1 &&
          !(peer_sequence_ > kSequenceWrapFrom && sequence < 1024))
        return Fail(kBadSequenceNumberInvalid, "sequence number " + std::to_string(sequence) + " after " +
                                                   std::to_string(peer_sequence_));
      have_peer_sequence_ = true;
      peer_sequence_ = sequence;
      const uint32_t answered = d.UInt32();
      const char chunk_type = static_cast<char>(chunk[3]);
      // A skipped late chunk still advances the sequence number. Its request id is forgotten on
      // its last chunk, whether final or aborted.
      if (answered != request_id) {
        const auto late = std::find(unanswered_.begin(), unanswered_.end(), answered);
        if (late == unanswered_.end()) return Fail(kBadUnknownResponse, "a response to another request");
        if (chunk_type != 'C') unanswered_.erase(late);  // its last chunk: dropped in full
        continue;
      }
      // An aborted response leaves the channel open. A non-Bad code becomes BadUnknownResponse.
      if (chunk_type == 'A') {
        StatusCode code = 0;
        last_error_ = "the server aborted the response: " + ErrorReason(d, code);
        body.clear();
        return IsBad(code) ? code : kBadUnknownResponse;
      }
      if (chunk_type != 'C' && chunk_type != 'F')
        return Fail(kBadTcpMessageTypeInvalid, "unknown chunk type");
      // These limits are our own options, not the server's.
      if (++chunks > options_.limits.max_chunks)
        return Fail(kBadResponseTooLarge,
                    "a response of more than " + std::to_string(options_.limits.max_chunks) + " chunks");
      if (body.size() + d.remaining() > options_.limits.max_message)
        return Fail(kBadResponseTooLarge,
                    "a response of more than " + std::to_string(options_.limits.max_message) + " bytes");
      const auto rest = d.Take(d.remaining());
      body.insert(body.end(), rest.begin(), rest.end());
      if (chunk_type == 'F') {
        // A completed response ends the streak of unanswered requests.
        unanswered_in_row_ = 0;
        return kGood;
      }
    } catch (const DecodeError& e) {
      return Fail(kBadDecodingError, std::string("a chunk that does not decode: ") + e.what());
    }
  }
}

StatusCode SecureChannel::OpenChunk(Bytes& chunk, bool open, uint32_t token, std::size_t plain_from) {
  std::string why;
  const bool ok = open ? OpenAsymmetric(keys_, chunk, plain_from, why)
                       : OpenSymmetric(keys_, token != token_.token_id, chunk, plain_from, why);
  return ok ? kGood : Fail(kBadSecurityChecksFailed, why);
}

StatusCode SecureChannel::Call(const Bytes& request, Bytes& response, std::chrono::milliseconds timeout) {
  response.clear();
  // A closed channel is reported without changing last_error_.
  if (!IsOpen()) return kBadSecureChannelClosed;
  if (timeout.count() <= 0) timeout = options_.timeout;
  Deadline deadline = SteadyClock::now() + timeout;
  if (RenewalDue(token_received_, token_.revised_lifetime_ms, SteadyClock::now())) {
    if (const StatusCode s = OpenToken(true, deadline); s != kGood) return s;
    // After a renewal the request gets a full timeout of its own.
    deadline = SteadyClock::now() + timeout;
  }
  const uint32_t request_id = next_request_id_++;
  if (const StatusCode s = SendMessage("MSG", request, request_id, deadline); s != kGood) return s;
  return ReceiveMessage("MSG", request_id, response, deadline);
}

void SecureChannel::Close() {
  if (!IsOpen()) return;
  // The wait is capped at 500 ms. The send's status is ignored and the channel is dropped in any
  // case.
  const Deadline deadline = SteadyClock::now() + std::min(options_.timeout, std::chrono::milliseconds(500));
  const Bytes body = EncodeCloseSecureChannelRequest(ChannelHeader());
  SendMessage("CLO", body, next_request_id_++, deadline);
  Drop();
}

bool SecureChannel::BrokenWhileIdle() {
  // A late answer may be waiting; the next exchange drops it (or finds the connection closed).
  if (!IsOpen() || !unanswered_.empty() || !stream_->InputPending()) return false;
  Fail(kBadConnectionClosed, "the server closed the connection");
  return true;
}

}  // namespace velmora::opcua
