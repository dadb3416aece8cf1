// Encoding of the client's service requests and bounds-checked decoding of their responses.
#include "io/opcua_messages.h"

#include <functional>

#include "io/opcua_status.h"

namespace velmora::opcua {
namespace {

// Writes the message type as a numeric NodeId in namespace 0. Every request body starts with it,
// and DecodeResponse reads its counterpart first.
void TypeId(Encoder& e, uint32_t id) { e.NodeId(NodeId::Numeric(0, id)); }

// Fills the client's application description inside CreateSession, in wire order: the given
// application URI, a fixed product URI and name, application type Client, two null strings, and a
// -1 length for a null array of discovery URLs.
void EncodeClientDescription(Encoder& e, const std::string& application_uri) {
  e.String(application_uri);
  e.String("urn:velmora");
  e.LocalizedText({"", "Velmora Control"});
  e.Int32(1);  // Client
  e.NullString();
  e.NullString();
  e.Int32(-1);  // no discovery URLs
}

// An empty algorithm stands for "no signature" and is written as two null strings. Otherwise the
// algorithm URI and the signature bytes follow in that order. ActivateSession uses the empty form
// for its user token signature.
void EncodeSignature(Encoder& e, const SignatureData& s) {
  if (s.algorithm.empty()) {
    e.NullString();
    e.NullString();
    return;
  }
  e.String(s.algorithm);
  e.ByteString(s.signature);
}

// Each read advances the decoder, so this order must match the wire layout exactly. The diagnostic
// info, string table and additional header are read past and dropped, which leaves the decoder at
// the first field of the response body.
ResponseHeader DecodeResponseHeader(Decoder& d) {
  ResponseHeader h;
  h.timestamp = d.DateTime();
  h.handle = d.UInt32();
  h.service_result = d.UInt32();
  d.SkipDiagnosticInfo();
  d.SkipStringArray();
  d.ExtensionObject();
  return h;
}

// Runs `fields` on a response of type `expected`; the common handling of faults and broken bodies.
DecodeOutcome DecodeResponse(std::span<const uint8_t> body, uint32_t expected,
                             const std::function<void(Decoder&)>& fields) {
  // Any DecodeError thrown by the decoder or by `fields` lands in the catch below, so callers get
  // a status and a message instead of an exception.
  DecodeOutcome out;
  try {
    Decoder d(body);
    const NodeId type = d.NodeId();
    // Only numeric ids in namespace 0 are accepted. Any other id, or a numeric id that is neither
    // the expected response nor a ServiceFault, yields BadUnknownResponse before the header is
    // read.
    const bool known = type.ns == 0 && type.kind == NodeId::Kind::Numeric;
    if (!known || (type.numeric != expected && type.numeric != kServiceFaultId)) {
      out.status = kBadUnknownResponse;
      out.error = "unexpected response " + std::to_string(type.numeric);
      return out;
    }
    // The header is decoded for faults and real responses alike, so out.header holds the server's
    // handle and result in both cases.
    out.header = DecodeResponseHeader(d);
    if (type.numeric == kServiceFaultId) {
      // A fault always fails, even one that claims Good.
      out.status = IsBad(out.header.service_result) ? out.header.service_result : kBadUnknownResponse;
      out.error = "service fault " + StatusText(out.header.service_result);
      return out;
    }
    // A response whose own result is Bad stops here, before `fields` runs, so the caller's output
    // stays as the caller reset it.
    if (IsBad(out.header.service_result)) {
      out.status = out.header.service_result;
      out.error = "service result " + StatusText(out.status);
      return out;
    }
    // Reached only for the expected type with a result that is not Bad. out.status keeps its
    // default unless `fields` throws.
    fields(d);
  } catch (const DecodeError& e) {
    out.status = kBadDecodingError;
    out.error = e.what();
  }
  return out;
}

// Reads an application description, keeping only its URI.
std::string ApplicationUriOf(Decoder& d) {
  // Only the first field is kept. The rest are read in wire order just to move the decoder past
  // the whole description.
  std::string uri = d.String();
  d.String();         // product URI
  d.LocalizedText();  // name
  d.Int32();          // type
  d.String();         // gateway server URI
  d.String();         // discovery profile URI
  d.SkipStringArray();
  return uri;
}

// Reads one endpoint description in wire order: URL, server application description, certificate,
// security mode and policy, token policies, transport profile and security level.
EndpointDescription DecodeEndpoint(Decoder& d) {
  EndpointDescription ep;
  ep.url = d.String();
  ep.application_uri = ApplicationUriOf(d);
  ep.server_certificate = d.ByteString();
  ep.security_mode = d.Int32();
  ep.security_policy_uri = d.String();
  // The token policy count is capped at kMaxTokenPolicies through ArrayLength, which bounds how
  // many policies one endpoint can add.
  const std::size_t n = d.ArrayLength(20, kMaxTokenPolicies);
  for (std::size_t i = 0; i < n; ++i) {
    UserTokenPolicy p;
    p.policy_id = d.String();
    p.token_type = d.Int32();
    d.String();  // issued token type
    d.String();  // issuer endpoint URL
    p.security_policy_uri = d.String();
    ep.tokens.push_back(std::move(p));
  }
  d.String();  // transport profile URI
  ep.security_level = d.Byte();
  return ep;
}

}  // namespace

// auth_token is written raw because it already holds an encoded NodeId, namely the exact bytes
// DecodeCreateSessionResponse captured. After it come the timestamp, the handle, a zero
// diagnostics mask, a null audit string, the timeout hint and a null additional header.
void EncodeRequestHeader(Encoder& e, const RequestHeader& h) {
  e.Raw(h.auth_token);
  e.DateTime(h.timestamp);
  e.UInt32(h.handle);
  e.UInt32(0);  // no diagnostics
  e.NullString();
  e.UInt32(h.timeout_hint_ms);
  e.NullExtensionObject();
}

Bytes EncodeOpenSecureChannelRequest(const RequestHeader& h, bool renew, uint32_t requested_lifetime_ms,
                                     int32_t mode, const std::string& client_nonce) {
  Encoder e;
  TypeId(e, kOpenSecureChannelRequestId);
  EncodeRequestHeader(e, h);
  e.UInt32(0);              // client protocol version
  // Request type 0 issues a new security token and 1 renews the existing channel's token.
  e.UInt32(renew ? 1 : 0);  // Issue or Renew
  e.Int32(mode);
  if (client_nonce.empty())
    e.NullString();  // none with SecurityPolicy None
  else
    e.ByteString(client_nonce);
  e.UInt32(requested_lifetime_ms);
  return std::move(e.bytes());
}

Bytes EncodeCloseSecureChannelRequest(const RequestHeader& h) {
  Encoder e;
  TypeId(e, kCloseSecureChannelRequestId);
  EncodeRequestHeader(e, h);
  return std::move(e.bytes());
}

// The locale and profile URI arrays are both written with length -1, meaning null arrays, so no
// filter is sent with the endpoint URL.
Bytes EncodeGetEndpointsRequest(const RequestHeader& h, const std::string& endpoint_url) {
  Encoder e;
  TypeId(e, kGetEndpointsRequestId);
  EncodeRequestHeader(e, h);
  e.String(endpoint_url);
  e.Int32(-1);  // locales
  e.Int32(-1);  // profile URIs
  return std::move(e.bytes());
}

// Fields follow the CreateSession layout: client description, null server URI, endpoint URL,
// session name, nonce, certificate, requested timeout and max response size. The nonce is always
// written as a ByteString, even when empty, while an empty certificate is written as null.
Bytes EncodeCreateSessionRequest(const RequestHeader& h, const std::string& endpoint_url,
                                 const std::string& session_name, const std::string& client_nonce,
                                 double requested_timeout_ms, uint32_t max_response_size,
                                 const std::string& client_certificate, const std::string& application_uri) {
  Encoder e;
  TypeId(e, kCreateSessionRequestId);
  EncodeRequestHeader(e, h);
  EncodeClientDescription(e, application_uri);
  e.NullString();  // server URI
  e.String(endpoint_url);
  e.String(session_name);
  e.ByteString(client_nonce);
  if (client_certificate.empty())
    e.NullString();
  else
    e.ByteString(client_certificate);
  e.Double(requested_timeout_ms);
  e.UInt32(max_response_size);
  return std::move(e.bytes());
}

// The anonymous token body holds only the policy id. Encoding 1 marks the ExtensionObject body as
// binary. The result goes through the general overload with no client signature.
Bytes EncodeActivateSessionRequest(const RequestHeader& h, const std::string& anonymous_policy_id) {
  Encoder token;
  token.String(anonymous_policy_id);
  ExtensionObject identity;
  identity.type_id = NodeId::Numeric(0, kAnonymousIdentityTokenId);
  identity.encoding = 1;
  identity.body.assign(token.bytes().begin(), token.bytes().end());
  return EncodeActivateSessionRequest(h, identity);
}

Bytes EncodeActivateSessionRequest(const RequestHeader& h, const ExtensionObject& identity,
                                   const SignatureData& client_signature) {
  Encoder e;
  TypeId(e, kActivateSessionRequestId);
  EncodeRequestHeader(e, h);
  EncodeSignature(e, client_signature);
  e.Int32(-1);  // client software certificates
  e.Int32(-1);  // locales
  e.ExtensionObject(identity);
  EncodeSignature(e, {});  // user token signature: none for anonymous and user name tokens
  return std::move(e.bytes());
}

// Token body layout: policy id, user name, password bytes, then the algorithm URI, or a null
// string when the algorithm is empty. The password bytes are written exactly as passed in, so any
// encryption the policy asks for must already be applied.
ExtensionObject UserNameToken(const std::string& policy_id, const std::string& user, const std::string& password,
                              const std::string& algorithm) {
  Encoder token;
  token.String(policy_id);
  token.String(user);
  token.ByteString(password);
  if (algorithm.empty())
    token.NullString();
  else
    token.String(algorithm);
  ExtensionObject identity;
  identity.type_id = NodeId::Numeric(0, kUserNameIdentityTokenId);
  identity.encoding = 1;
  identity.body.assign(token.bytes().begin(), token.bytes().end());
  return identity;
}

Bytes EncodeCloseSessionRequest(const RequestHeader& h) {
  Encoder e;
  TypeId(e, kCloseSessionRequestId);
  EncodeRequestHeader(e, h);
  // Boolean true asks the server to delete the session's subscriptions along with it.
  e.Boolean(true);  // delete subscriptions
  return std::move(e.bytes());
}

// Each ReadValueId carries the node, the attribute, a null index range, and an empty data encoding
// name made of namespace 0 and a null name.
Bytes EncodeReadRequest(const RequestHeader& h, double max_age_ms, std::span<const ReadValueId> nodes) {
  Encoder e;
  TypeId(e, kReadRequestId);
  EncodeRequestHeader(e, h);
  e.Double(max_age_ms);
  e.Int32(3);  // no timestamps
  // The count precedes the items. An empty span gives count 0 and no items.
  e.Int32(static_cast<int32_t>(nodes.size()));
  for (const ReadValueId& r : nodes) {
    e.NodeId(r.node);
    e.UInt32(r.attribute);
    e.NullString();  // index range
    e.UInt16(0);     // data encoding: none, the default
    e.NullString();
  }
  return std::move(e.bytes());
}

// Every item targets the Value attribute whatever the node. The DataValue carries only the value,
// with no status or timestamps.
Bytes EncodeWriteRequest(const RequestHeader& h, std::span<const WriteValue> values) {
  Encoder e;
  TypeId(e, kWriteRequestId);
  EncodeRequestHeader(e, h);
  e.Int32(static_cast<int32_t>(values.size()));
  for (const WriteValue& w : values) {
    e.NodeId(w.node);
    e.UInt32(kAttributeValue);
    e.NullString();  // index range
    DataValue dv;
    dv.has_value = true;
    dv.value = w.value;
    e.DataValue(dv);
  }
  return std::move(e.bytes());
}

// The protocol version is read and dropped. The nonce is always read so the decoder advances, even
// when the caller passes no server_nonce.
DecodeOutcome DecodeOpenSecureChannelResponse(std::span<const uint8_t> body, ChannelSecurityToken& token,
                                              std::string* server_nonce) {
  return DecodeResponse(body, kOpenSecureChannelResponseId, [&](Decoder& d) {
    d.UInt32();  // server protocol version
    token.channel_id = d.UInt32();
    token.token_id = d.UInt32();
    token.created_at = d.DateTime();
    token.revised_lifetime_ms = d.UInt32();
    std::string nonce = d.ByteString();
    if (server_nonce != nullptr) *server_nonce = std::move(nonce);
  });
}

// out is cleared before decoding, so it never keeps endpoints from an earlier call. The endpoint
// count is capped at kMaxEndpoints.
DecodeOutcome DecodeGetEndpointsResponse(std::span<const uint8_t> body,
                                         std::vector<EndpointDescription>& out) {
  out.clear();
  return DecodeResponse(body, kGetEndpointsResponseId, [&](Decoder& d) {
    const std::size_t n = d.ArrayLength(40, kMaxEndpoints);
    for (std::size_t i = 0; i < n; ++i) out.push_back(DecodeEndpoint(d));
  });
}

// out is reset first, so fields left unread by a failed decode stay empty.
// d.NodeId(out.auth_token) stores the token's raw encoded bytes, which EncodeRequestHeader later
// echoes unchanged. The software certificates are skipped as pairs of byte strings.
DecodeOutcome DecodeCreateSessionResponse(std::span<const uint8_t> body, CreateSessionResult& out) {
  out = CreateSessionResult{};
  return DecodeResponse(body, kCreateSessionResponseId, [&](Decoder& d) {
    out.session_id = d.NodeId();
    d.NodeId(out.auth_token);
    out.revised_timeout_ms = d.Double();
    out.server_nonce = d.ByteString();
    out.server_certificate = d.ByteString();
    const std::size_t endpoints = d.ArrayLength(40, kMaxEndpoints);
    for (std::size_t i = 0; i < endpoints; ++i) out.endpoints.push_back(DecodeEndpoint(d));
    d.SkipArray(8, [&d] {  // software certificates
      d.ByteString();
      d.ByteString();
    });
    out.server_signature.algorithm = d.String();
    out.server_signature.signature = d.ByteString();
    out.max_request_size = d.UInt32();
  });
}

// After the nonce, the array of UInt32 result codes and the diagnostic infos are read past and not
// returned.
DecodeOutcome DecodeActivateSessionResponse(std::span<const uint8_t> body, std::string* server_nonce) {
  return DecodeResponse(body, kActivateSessionResponseId, [server_nonce](Decoder& d) {
    std::string nonce = d.ByteString();
    if (server_nonce != nullptr) *server_nonce = std::move(nonce);
    d.SkipArray(4, [&d] { d.UInt32(); });
    d.SkipArray(1, [&d] { d.SkipDiagnosticInfo(); });
  });
}

DecodeOutcome DecodeCloseSessionResponse(std::span<const uint8_t> body) {
  // Only the message type and header are checked; nothing after the header is read.
  return DecodeResponse(body, kCloseSessionResponseId, [](Decoder&) {});
}

DecodeOutcome DecodeReadResponse(std::span<const uint8_t> body, std::size_t expected,
                                 std::vector<DataValue>& out) {
  out.clear();
  DecodeOutcome r = DecodeResponse(body, kReadResponseId, [&](Decoder& d) {
    // ArrayLength is capped at `expected`, and the equality check then refuses any shorter count.
    // For example, 2 results for 3 nodes throws "2 results for 3 nodes", which DecodeResponse
    // turns into BadDecodingError.
    const std::size_t n = d.ArrayLength(1, expected);
    if (n != expected)
      throw DecodeError(std::to_string(n) + " results for " + std::to_string(expected) + " nodes");
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(d.DataValue());
    d.SkipArray(1, [&d] { d.SkipDiagnosticInfo(); });
  });
  // Clearing on any non-Good status means the caller sees either all `expected` values in request
  // order or none.
  if (r.status != kGood) out.clear();
  return r;
}

DecodeOutcome DecodeWriteResponse(std::span<const uint8_t> body, std::size_t expected,
                                  std::vector<StatusCode>& out) {
  out.clear();
  DecodeOutcome r = DecodeResponse(body, kWriteResponseId, [&](Decoder& d) {
    // Same shape as the read decoder, but each result is a bare UInt32 status code for the
    // matching written node.
    const std::size_t n = d.ArrayLength(4, expected);
    if (n != expected)
      throw DecodeError(std::to_string(n) + " results for " + std::to_string(expected) + " nodes");
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(d.UInt32());
    d.SkipArray(1, [&d] { d.SkipDiagnosticInfo(); });
  });
  // As for reads, a non-Good outcome leaves no partial statuses in out.
  if (r.status != kGood) out.clear();
  return r;
}

// Only endpoints with security mode None and policy None are considered, in list order, and the
// first anonymous token policy found wins. policy_id is left untouched when the function returns
// false.
bool FindAnonymousPolicy(const std::vector<EndpointDescription>& endpoints, std::string& policy_id) {
  for (const EndpointDescription& ep : endpoints) {
    if (ep.security_mode != kSecurityModeNone || ep.security_policy_uri != kSecurityPolicyNone) continue;
    for (const UserTokenPolicy& p : ep.tokens) {
      if (p.token_type == kUserTokenAnonymous) {
        policy_id = p.policy_id;
        return true;
      }
    }
  }
  return false;
}

}  // namespace velmora::opcua
