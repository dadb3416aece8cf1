// The in-memory OPC UA server of the client's unit tests.
#include "opcua_fake_peer.h"

#include <algorithm>

#include "io/opcua_status.h"
#include "io/opcua_text.h"

namespace velmora::opcua::testing {
namespace {

class FakeStream final : public Stream {
 public:
  explicit FakeStream(FakePeer& peer) : peer_(peer) {}

  StatusCode Send(std::span<const uint8_t> bytes, Deadline) override {
    if (peer_.closed) return kBadConnectionClosed;
    peer_.Consume(bytes.data(), bytes.size());
    return kGood;
  }

  StatusCode Receive(std::span<uint8_t> into, Deadline) override {
    if (peer_.outgoing.size() < into.size()) return peer_.closed ? kBadConnectionClosed : kBadTimeout;
    std::copy_n(peer_.outgoing.begin(), into.size(), into.begin());
    peer_.outgoing.erase(peer_.outgoing.begin(),
                         peer_.outgoing.begin() + static_cast<std::ptrdiff_t>(into.size()));
    return kGood;
  }

  bool InputPending() override { return peer_.closed || !peer_.outgoing.empty(); }
  bool WaitInput(Deadline) override { return InputPending(); }

 private:
  FakePeer& peer_;
};

void Header(Encoder& e, const char* type, char chunk) {
  for (int i = 0; i < 3; ++i) e.Byte(static_cast<uint8_t>(type[i]));
  e.Byte(static_cast<uint8_t>(chunk));
  e.UInt32(0);
}

void SkipRequestHeader(Decoder& d, Bytes& token) {
  d.NodeId(token);
  d.DateTime();
  d.UInt32();
  d.UInt32();
  d.String();
  d.UInt32();
  d.ExtensionObject();
}

}  // namespace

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

std::unique_ptr<Stream> FakePeer::Connect() {
  incoming_.clear();
  pending_message_.clear();
  outgoing.clear();
  closed = false;
  return std::make_unique<FakeStream>(*this);
}

std::vector<const SeenRequest*> FakePeer::Requests(uint32_t type) const {
  std::vector<const SeenRequest*> out;
  for (const SeenRequest& r : requests)
    if (r.type == type) out.push_back(&r);
  return out;
}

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
  const std::size_t room = chunk_body == 0 ? std::max<std::size_t>(body.size(), 1) : chunk_body;
  const bool open = std::string(type) == "OPN";
  std::size_t from = 0;
  do {
    const std::size_t n = std::min(room, body.size() - from);
    const bool last = from + n >= body.size();
    Encoder e;
    Header(e, type, last ? 'F' : 'C');
    e.UInt32(channel_id);
    if (open) {
      e.String(kSecurityPolicyNone);
      e.NullString();
      e.NullString();
    } else {
      e.UInt32(token_id);
    }
    e.UInt32(sequence_++);
    e.UInt32(request_id);
    e.Raw(std::span<const uint8_t>(body).subspan(from, n));
    e.PatchUInt32(4, static_cast<uint32_t>(e.size()));
    Bytes chunk = std::move(e.bytes());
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
    if (!answer) return;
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
  if (type == "OPN") {
    d.String();
    d.ByteString();
    d.ByteString();
  } else if (d.UInt32() != token_id) {
    ++stale_tokens;
  }
  d.UInt32();  // sequence number
  const uint32_t request_id = d.UInt32();
  const auto rest = d.Take(d.remaining());
  if (type == "OPN") {
    Decoder body(rest);
    body.NodeId();
    Bytes token;
    SkipRequestHeader(body, token);
    body.UInt32();
    const bool renew = body.UInt32() == 1;
    renew ? ++renewals : ++issues;
    ++token_id;
    if (!answer) return;
    SendMessage("OPN", request_id, ResponseBody(kOpenSecureChannelResponseId, kGood, [&](Encoder& e) {
                  e.UInt32(0);
                  e.UInt32(channel_id);
                  e.UInt32(token_id);
                  e.DateTime(0);
                  e.UInt32(revised_lifetime_ms);
                  e.NullString();
                }));
    return;
  }
  pending_message_.insert(pending_message_.end(), rest.begin(), rest.end());
  if (chunk[3] != 'F') return;
  Decoder message(pending_message_);
  SeenRequest request;
  request.type = message.NodeId().numeric;
  SkipRequestHeader(message, request.auth_token);
  const auto body = message.Take(message.remaining());
  request.body.assign(body.begin(), body.end());
  pending_message_.clear();
  requests.push_back(request);
  if (!answer) return;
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

Bytes FakePeer::Answer(const SeenRequest& request) {
  if (handler) {
    Bytes custom = handler(request);
    if (!custom.empty()) return custom;
  }
  Decoder d(request.body);
  const bool in_session = request.auth_token == auth_token;
  switch (request.type) {
    case kGetEndpointsRequestId:
      return ResponseBody(kGetEndpointsResponseId, kGood, [&](Encoder& e) {
        e.Int32(1);
        e.String("opc.tcp://fake:4840");
        e.String("urn:fake");
        e.String("urn:fake:product");
        e.LocalizedText({"", "Fake"});
        e.Int32(0);
        e.NullString();
        e.NullString();
        e.Int32(-1);
        e.NullString();  // certificate
        e.Int32(kSecurityModeNone);
        e.String(kSecurityPolicyNone);
        e.Int32(anonymous ? 2 : 1);
        e.String("user-2");
        e.Int32(1);
        e.NullString();
        e.NullString();
        e.NullString();
        if (anonymous) {
          e.String("anon-1");
          e.Int32(kUserTokenAnonymous);
          e.NullString();
          e.NullString();
          e.NullString();
        }
        e.String("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary");
        e.Byte(0);
      });
    case kCreateSessionRequestId:
      return ResponseBody(kCreateSessionResponseId, kGood, [&](Encoder& e) {
        e.NodeId(NodeId::Numeric(1, 99));
        e.Raw(auth_token);
        e.Double(revised_session_timeout_ms);
        e.ByteString(std::string(32, 'n'));
        e.NullString();
        e.Int32(0);
        e.Int32(0);
        e.NullString();
        e.NullString();
        e.UInt32(0);
      });
    case kActivateSessionRequestId:
      if (!in_session) return ResponseBody(kServiceFaultId, kBadSessionIdInvalid);
      return ResponseBody(kActivateSessionResponseId, kGood, [](Encoder& e) {
        e.NullString();
        e.Int32(0);
        e.Int32(0);
      });
    case kCloseSessionRequestId:
      return ResponseBody(kCloseSessionResponseId, kGood);
    case kReadRequestId: {
      if (!in_session) return ResponseBody(kServiceFaultId, kBadSessionIdInvalid);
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
      return ResponseBody(kServiceFaultId, kBadServiceUnsupported);
  }
}

}  // namespace velmora::opcua::testing
