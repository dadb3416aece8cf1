// The in-memory OPC UA server of the client's unit tests.
#include "opcua_fake_peer.h"

#include <algorithm>

#include "io/opcua_status.h"
#include "io/opcua_text.h"

namespace velmora::opcua::testing {
namespace {

// Send hands bytes to the peer, which parses chunks and queues answers in `outgoing`. Receive
// succeeds only when the whole requested count is already queued. Deadlines are ignored, so
// nothing ever waits.
class FakeStream final : public Stream {
 public:
  explicit FakeStream(FakePeer& peer) : peer_(peer) {}

  StatusCode Send(std::span<const uint8_t> bytes, Deadline) override {
    if (peer_.closed) return kBadConnectionClosed;
    peer_.Consume(bytes.data(), bytes.size());
    return kGood;
  }

  StatusCode Receive(std::span<uint8_t> into, Deadline) override {
    // There are no partial reads. A shortfall is a timeout, or a closed connection once `closed`
    // is set; answer = false and `late` rely on this.
    if (peer_.outgoing.size() < into.size()) return peer_.closed ? kBadConnectionClosed : kBadTimeout;
    std::copy_n(peer_.outgoing.begin(), into.size(), into.begin());
    peer_.outgoing.erase(peer_.outgoing.begin(),
                         peer_.outgoing.begin() + static_cast<std::ptrdiff_t>(into.size()));
    return kGood;
  }

  // A closed peer counts as pending input, so a waiting client goes on to Receive and sees the
  // closed error.
  bool InputPending() override { return peer_.closed || !peer_.outgoing.empty(); }
  bool WaitInput(Deadline) override { return InputPending(); }

 private:
  FakePeer& peer_;
};

// Writes the three-letter type, 'F' or 'C', and a size of 0 that the caller patches at offset 4
// once the chunk is complete.
void Header(Encoder& e, const char* type, char chunk) {
  for (int i = 0; i < 3; ++i) e.Byte(static_cast<uint8_t>(type[i]));
  e.Byte(static_cast<uint8_t>(chunk));
  e.UInt32(0);
}

// Reads a request header in order, keeping the token's exact bytes in `token`; the other fields
// are read and dropped.
void SkipRequestHeader(Decoder& d, Bytes& token) {
  d.NodeId(token);
  d.DateTime();
  d.UInt32();
  d.UInt32();
  d.String();
  d.UInt32();
  d.ExtensionObject();
}

// The endpoint as GetEndpoints and CreateSession carry it.
void PutEndpoint(Encoder& e, const EndpointDescription& ep) {
  // An empty certificate or token policy URI goes out as a null string rather than an empty one.
  e.String(ep.url);
  e.String(ep.application_uri);
  e.String("urn:fake:product");
  e.LocalizedText({"", "Fake"});
  e.Int32(0);
  e.NullString();
  e.NullString();
  e.Int32(-1);
  if (ep.server_certificate.empty())
    e.NullString();
  else
    e.ByteString(ep.server_certificate);
  e.Int32(ep.security_mode);
  e.String(ep.security_policy_uri);
  e.Int32(static_cast<int32_t>(ep.tokens.size()));
  for (const UserTokenPolicy& t : ep.tokens) {
    e.String(t.policy_id);
    e.Int32(t.token_type);
    e.NullString();
    e.NullString();
    if (t.security_policy_uri.empty())
      e.NullString();
    else
      e.String(t.security_policy_uri);
  }
  e.String("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary");
  e.Byte(ep.security_level);
}

void PutEndpoints(Encoder& e, const std::vector<EndpointDescription>& endpoints) {
  e.Int32(static_cast<int32_t>(endpoints.size()));
  for (const EndpointDescription& ep : endpoints) PutEndpoint(e, ep);
}

}  // namespace

// Writes the type id and a response header with zero time and handle and the given result, then
// the caller's fields. Without fields the body is the header alone, as a ServiceFault needs.
Bytes ResponseBody(uint32_t type, StatusCode result, const std::function<void(Encoder&)>& fields) {
  Encoder e;
  e.NodeId(NodeId::Numeric(0, type));
  e.DateTime(0);
  e.UInt32(0);
  e.UInt32(result);
  e.Byte(0);    // no diagnostics
  e.Int32(-1);  // no string table
  e.NullExtensionObject();
  if (fields) fields(e);
  return std::move(e.bytes());
}

// Resets only the state of one connection. Requests, counters, nodes, token_id, the sequence and
// held answers carry over, so they count across reconnects.
std::unique_ptr<Stream> FakePeer::Connect() {
  incoming_.clear();
  pending_message_.clear();
  outgoing.clear();
  closed = false;
  secured_ = false;
  return std::make_unique<FakeStream>(*this);
}

std::vector<const SeenRequest*> FakePeer::Requests(uint32_t type) const {
  std::vector<const SeenRequest*> out;
  for (const SeenRequest& r : requests)
    if (r.type == type) out.push_back(&r);
  return out;
}

// Takes whole chunks while their 8-byte header is present. The size at bytes 4..7 counts the
// header, and a partial chunk waits for the next Send.
void FakePeer::Consume(const uint8_t* data, std::size_t n) {
  incoming_.insert(incoming_.end(), data, data + n);
  while (incoming_.size() >= 8) {
    const uint32_t size = static_cast<uint32_t>(incoming_[4]) | static_cast<uint32_t>(incoming_[5]) << 8 |
                          static_cast<uint32_t>(incoming_[6]) << 16 |
                          static_cast<uint32_t>(incoming_[7]) << 24;
    if (incoming_.size() < size) return;
    const Bytes chunk(incoming_.begin(), incoming_.begin() + size);
    incoming_.erase(incoming_.begin(), incoming_.begin() + size);
    HandleChunk(chunk);
  }
}

void FakePeer::SendMessage(const char* type, uint32_t request_id, const Bytes& body) {
  // chunk_body 0 means one chunk for the whole body. The minimum of 1 and the do-while make an
  // empty body still send one 'F' chunk. Example: body 10 with chunk_body 4 goes out as 4, 4, 2
  // bytes marked C, C, F.
  const std::size_t room = chunk_body == 0 ? std::max<std::size_t>(body.size(), 1) : chunk_body;
  const bool open = std::string(type) == "OPN";
  std::size_t from = 0;
  do {
    const std::size_t n = std::min(room, body.size() - from);
    const bool last = from + n >= body.size();
    Encoder e;
    Header(e, type, last ? 'F' : 'C');
    e.UInt32(channel_id);
    // OPN carries the asymmetric header: policy URI, this peer's certificate and the thumbprint of
    // the client's leaf certificate, or None and two nulls when unsecured. Other types carry the
    // token id.
    if (open && secured_) {
      e.String(keys_.policy->uri);
      e.ByteString(certificate);
      e.ByteString(Thumbprint(LeafCertificate(client_certificate_)));
    } else if (open) {
      e.String(kSecurityPolicyNone);
      e.NullString();
      e.NullString();
    } else {
      e.UInt32(token_id);
    }
    // Where the sequence header begins; it is passed to sealing as the length of the clear header.
    const std::size_t plain_from = e.size();
    e.UInt32(sequence_++);
    e.UInt32(request_id);
    e.Raw(std::span<const uint8_t>(body).subspan(from, n));
    e.PatchUInt32(4, static_cast<uint32_t>(e.size()));
    Bytes chunk = std::move(e.bytes());
    if (secured_) {
      std::string why;
      // If sealing fails, this chunk and the rest of the message are dropped and nothing more is
      // queued.
      if (!(open ? SealAsymmetric(keys_, chunk, plain_from, why)
                 : SealSymmetric(keys_, chunk, plain_from, why)))
        return;
    }
    // Lets a test alter each chunk after sealing, just before it is queued.
    if (tamper) tamper(chunk);
    outgoing.insert(outgoing.end(), chunk.begin(), chunk.end());
    from += n;
  } while (from < body.size());
}

void FakePeer::HandleChunk(const Bytes& chunk) {
  const std::string type(chunk.begin(), chunk.begin() + 3);
  chunk_types.push_back(type);
  chunks.push_back(chunk);
  Decoder d(std::span<const uint8_t>(chunk).subspan(8));
  if (type == "HEL") {
    // With answer off, HEL is swallowed and no ACK is sent.
    if (!answer) return;
    // A nonzero refuse_hello answers with ERR carrying that code and closes the connection.
    if (refuse_hello != 0) {
      Encoder e;
      Header(e, "ERR", 'F');
      e.UInt32(refuse_hello);
      e.String("endpoint unknown");
      e.PatchUInt32(4, static_cast<uint32_t>(e.size()));
      outgoing.insert(outgoing.end(), e.bytes().begin(), e.bytes().end());
      closed = true;
      return;
    }
    Encoder e;
    Header(e, "ACK", 'F');
    // Version 0, then the buffer and limit settings a test can change.
    e.UInt32(0);
    e.UInt32(receive_buffer);
    e.UInt32(65536);
    e.UInt32(max_message);
    e.UInt32(max_chunks);
    e.PatchUInt32(4, static_cast<uint32_t>(e.size()));
    outgoing.insert(outgoing.end(), e.bytes().begin(), e.bytes().end());
    return;
  }
  if (type == "CLO") {
    closed = true;
    return;
  }
  d.UInt32();  // channel id
  // Defaults to the current token for OPN. For other types it is read from the chunk, and a
  // mismatch is counted in stale_tokens.
  uint32_t chunk_token = token_id;
  if (type == "OPN") {
    const std::string policy = d.String();
    const std::string sender = d.ByteString();
    d.ByteString();
    // Any policy but None turns security on for this connection. An unknown URI or a missing key
    // closes the connection.
    secured_ = policy != kSecurityPolicyNone;
    if (secured_) {
      if (!key || ChannelPolicyByUri(policy) == nullptr) {
        closed = true;
        return;
      }
      client_certificate_ = sender;
      keys_.policy = ChannelPolicyByUri(policy);
      keys_.own_key = key;
      keys_.peer_key = PublicKeyOf(LeafCertificate(sender));
    }
  } else {
    chunk_token = d.UInt32();
    if (chunk_token != token_id) ++stale_tokens;
  }
  Bytes opened = chunk;
  if (secured_ && type != "CLO") {
    if (!OpenSecured(opened, type == "OPN", chunk_token, 8 + d.position())) {
      closed = true;
      return;
    }
    // The decoder is rebuilt over the opened copy at the same offset, because opening changed the
    // bytes after it.
    d = Decoder(std::span<const uint8_t>(opened).subspan(8 + d.position()));
  }
  d.UInt32();  // sequence number
  const uint32_t request_id = d.UInt32();
  const auto rest = d.Take(d.remaining());
  // Reads the request type id, the header, the client protocol version, the request type (1 is a
  // renewal), the mode and the client nonce. Both counts and token_id move on even when answer is
  // off.
  if (type == "OPN") {
    Decoder body(rest);
    body.NodeId();
    Bytes token;
    SkipRequestHeader(body, token);
    body.UInt32();
    const bool renew = body.UInt32() == 1;
    const int32_t mode = body.Int32();
    const std::string client_nonce = body.ByteString();
    renew ? ++renewals : ++issues;
    ++token_id;
    if (!answer) return;
    // A server nonce of channel_nonce bytes only on a secured channel.
    const std::string server_nonce = secured_ ? RandomBytes(channel_nonce) : std::string();
    SendMessage("OPN", request_id, ResponseBody(kOpenSecureChannelResponseId, kGood, [&](Encoder& e) {
                  e.UInt32(0);
                  e.UInt32(channel_id);
                  e.UInt32(token_id);
                  e.DateTime(0);
                  e.UInt32(revised_lifetime_ms);
                  if (server_nonce.empty())
                    e.NullString();
                  else
                    e.ByteString(server_nonce);
                }));
    // Keys are derived only after the response went out under the asymmetric keys. The old
    // receiving keys are kept so chunks still under the earlier token can open. The nonce order
    // matches the server end of the chunk test's Ends.
    if (secured_) {
      keys_.encrypt = mode == kSecurityModeSignAndEncrypt;
      keys_.previous_receiving = keys_.receiving;
      DeriveKeys(*keys_.policy, client_nonce, server_nonce, keys_.receiving, keys_.sending);
    }
    return;
  }
  // Message bodies collect across 'C' chunks and are handled once the 'F' chunk arrives.
  pending_message_.insert(pending_message_.end(), rest.begin(), rest.end());
  if (chunk[3] != 'F') return;
  Decoder message(pending_message_);
  SeenRequest request;
  request.type = message.NodeId().numeric;
  SkipRequestHeader(message, request.auth_token);
  const auto body = message.Take(message.remaining());
  request.body.assign(body.begin(), body.end());
  pending_message_.clear();
  // Skips the signature, the certificate array and the locales, then counts identity tokens of the
  // user-name type.
  if (request.type == kActivateSessionRequestId) {
    Decoder a(request.body);
    a.String();
    a.ByteString();
    a.SkipArray(8, [&a] {
      a.ByteString();
      a.ByteString();
    });
    a.SkipStringArray();
    if (a.ExtensionObject().type_id.numeric == kUserNameIdentityTokenId) ++user_tokens;
  }
  requests.push_back(request);
  if (!answer) return;
  // `before` marks where this answer starts. A late answer moves into `held_`, and the next timely
  // answer puts the held bytes ahead of itself, so the client meets the stale answer first.
  const std::size_t before = outgoing.size();
  SendMessage("MSG", request_id, Answer(requests.back()));
  if (late) {
    held_.insert(held_.end(), outgoing.begin() + static_cast<std::ptrdiff_t>(before), outgoing.end());
    outgoing.resize(before);
  } else if (!held_.empty()) {
    outgoing.insert(outgoing.begin() + static_cast<std::ptrdiff_t>(before), held_.begin(), held_.end());
    held_.clear();
  }
}

// Endpoints set by the test, or one None endpoint with a user-name token and, if allowed, an
// anonymous one.
std::vector<EndpointDescription> FakePeer::Offered() const {
  if (!endpoints.empty()) return endpoints;
  EndpointDescription none;
  none.url = "opc.tcp://fake:4840";
  none.application_uri = "urn:fake";
  none.security_mode = kSecurityModeNone;
  none.security_policy_uri = kSecurityPolicyNone;
  none.tokens.push_back({"user-2", kUserTokenUserName, ""});
  if (anonymous) none.tokens.push_back({"anon-1", kUserTokenAnonymous, ""});
  return {none};
}

bool FakePeer::OpenSecured(Bytes& chunk, bool open, uint32_t token, std::size_t plain_from) {
  std::string why;
  // The flag tells OpenSymmetric whether the chunk's token differs from the current one.
  return open ? OpenAsymmetric(keys_, chunk, plain_from, why)
              : OpenSymmetric(keys_, token != token_id, chunk, plain_from, why);
}

Bytes FakePeer::Answer(const SeenRequest& request) {
  if (handler) {
    // An empty result from the handler means no override, and normal handling follows.
    Bytes custom = handler(request);
    if (!custom.empty()) return custom;
  }
  Decoder d(request.body);
  // The session is matched by exact token bytes.
  const bool in_session = request.auth_token == auth_token;
  switch (request.type) {
    case kGetEndpointsRequestId: {
      std::vector<EndpointDescription> offered = Offered();
      // The rewrite applies only to endpoint lists sent over an unsecured channel.
      if (!secured_ && rewrite_unsecured) rewrite_unsecured(offered);
      return ResponseBody(kGetEndpointsResponseId, kGood, [&](Encoder& e) { PutEndpoints(e, offered); });
    }
    case kCreateSessionRequestId: {
      // The client's description, server URI, endpoint URL and session name, then its nonce and certificate.
      d.String();
      d.String();
      d.LocalizedText();
      d.Int32();
      d.String();
      d.String();
      d.SkipStringArray();
      d.String();
      d.String();
      d.String();
      const std::string client_nonce = d.ByteString();
      const std::string client_certificate = d.ByteString();
      std::vector<EndpointDescription> listed = Offered();
      if (rewrite_session_endpoints) rewrite_session_endpoints(listed);
      std::string signature;
      // On a secured channel the server signs the client's certificate followed by its nonce.
      const std::string signed_data = client_certificate + client_nonce;
      if (secured_)
        RsaSign(key.get(), {reinterpret_cast<const uint8_t*>(signed_data.data()), signed_data.size()},
                signature);
      // A new nonce of session_nonce bytes, kept to check the signature of the next
      // ActivateSession.
      session_nonce_ = RandomBytes(session_nonce);
      return ResponseBody(kCreateSessionResponseId, kGood, [&](Encoder& e) {
        e.NodeId(NodeId::Numeric(1, 99));
        // Writes the token bytes raw, so a longer-than-needed form reaches the client unchanged.
        e.Raw(auth_token);
        e.Double(revised_session_timeout_ms);
        if (session_nonce_.empty())
          e.NullString();
        else
          e.ByteString(session_nonce_);
        if (certificate.empty())
          e.NullString();
        else
          e.ByteString(certificate);
        PutEndpoints(e, listed);
        e.Int32(0);
        if (secured_) {
          e.String(kRsaSha256SignatureUri);
          e.ByteString(signature);
        } else {
          e.NullString();
          e.NullString();
        }
        e.UInt32(0);
      });
    }
    case kActivateSessionRequestId: {
      // A stale token gets a fault here, the path Reconnect takes before creating a new session.
      if (!in_session) return ResponseBody(kServiceFaultId, kBadSessionIdInvalid);
      if (secured_) {
        // The client signs the server's certificate alone (its leaf) and the last nonce.
        const std::string algorithm = d.String();
        const std::string client_signature = d.ByteString();
        const std::string data = std::string(LeafCertificate(certificate)) + session_nonce_;
        const Pkey client_key = PublicKeyOf(LeafCertificate(client_certificate_));
        if (algorithm != kRsaSha256SignatureUri || !client_key ||
            !RsaVerify(client_key.get(), {reinterpret_cast<const uint8_t*>(data.data()), data.size()},
                       {reinterpret_cast<const uint8_t*>(client_signature.data()), client_signature.size()}))
          return ResponseBody(kServiceFaultId, kBadApplicationSignatureInvalid);
      }
      // A fresh nonce after each successful activation.
      session_nonce_ = RandomBytes(session_nonce);
      return ResponseBody(kActivateSessionResponseId, kGood, [&](Encoder& e) {
        if (session_nonce_.empty())
          e.NullString();
        else
          e.ByteString(session_nonce_);
        e.Int32(0);
        e.Int32(0);
      });
    }
    case kCloseSessionRequestId:
      return ResponseBody(kCloseSessionResponseId, kGood);
    case kReadRequestId: {
      if (!in_session) return ResponseBody(kServiceFaultId, kBadSessionIdInvalid);
      // Skips max age and timestamps; the node count is bounded at 100000.
      d.Double();
      d.Int32();
      const std::size_t n = d.ArrayLength(1, 100000);
      std::vector<DataValue> results;
      for (std::size_t i = 0; i < n; ++i) {
        const NodeId node = d.NodeId();
        const uint32_t attribute = d.UInt32();
        d.String();
        d.QualifiedName();
        DataValue dv;
        // Nodes are keyed by their text form, e.g. "ns=1;s=Flow".
        const auto it = nodes.find(NodeIdText(node));
        if (it == nodes.end()) {
          dv.status = kBadNodeIdUnknown;
        } else if (attribute == kAttributeDataType) {
          dv.has_value = true;
          dv.value = Variant::Of(BuiltinType::NodeId, it->second.data_type);
        } else {
          dv = it->second.value;
        }
        results.push_back(dv);
      }
      return ResponseBody(kReadResponseId, kGood, [&](Encoder& e) {
        e.Int32(static_cast<int32_t>(results.size()));
        for (const DataValue& dv : results) e.DataValue(dv);
        e.Int32(0);
      });
    }
    case kWriteRequestId: {
      if (!in_session) return ResponseBody(kServiceFaultId, kBadSessionIdInvalid);
      const std::size_t n = d.ArrayLength(1, 100000);
      std::vector<StatusCode> results;
      for (std::size_t i = 0; i < n; ++i) {
        const NodeId node = d.NodeId();
        d.UInt32();
        d.String();
        const DataValue dv = d.DataValue();
        const auto it = nodes.find(NodeIdText(node));
        if (it == nodes.end()) {
          results.push_back(kBadNodeIdUnknown);
        } else if (!it->second.writable) {
          results.push_back(kBadNotWritable);
        } else if (dv.value.type != it->second.value.value.type) {
          results.push_back(kBadTypeMismatch);
        } else {
          it->second.value.value = dv.value;
          results.push_back(kGood);
        }
      }
      return ResponseBody(kWriteResponseId, kGood, [&](Encoder& e) {
        e.Int32(static_cast<int32_t>(results.size()));
        for (StatusCode s : results) e.UInt32(s);
        e.Int32(0);
      });
    }
    default:
      // Any other request type gets kBadServiceUnsupported.
      return ResponseBody(kServiceFaultId, kBadServiceUnsupported);
  }
}

}  // namespace velmora::opcua::testing
