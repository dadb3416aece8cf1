// OPC UA service messages the client sends and the responses it reads, as plain encode/decode functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/opcua_encoding.h"
#include "io/opcua_types.h"

namespace velmora::opcua {

// Binary encoding ids (namespace 0) of the messages.
inline constexpr uint32_t kServiceFaultId = 397;
inline constexpr uint32_t kGetEndpointsRequestId = 428;
inline constexpr uint32_t kGetEndpointsResponseId = 431;
inline constexpr uint32_t kOpenSecureChannelRequestId = 446;
inline constexpr uint32_t kOpenSecureChannelResponseId = 449;
inline constexpr uint32_t kCloseSecureChannelRequestId = 452;
inline constexpr uint32_t kCreateSessionRequestId = 461;
inline constexpr uint32_t kCreateSessionResponseId = 464;
inline constexpr uint32_t kActivateSessionRequestId = 467;
inline constexpr uint32_t kActivateSessionResponseId = 470;
inline constexpr uint32_t kCloseSessionRequestId = 473;
inline constexpr uint32_t kCloseSessionResponseId = 476;
inline constexpr uint32_t kReadRequestId = 631;
inline constexpr uint32_t kReadResponseId = 634;
inline constexpr uint32_t kWriteRequestId = 673;
inline constexpr uint32_t kWriteResponseId = 676;
inline constexpr uint32_t kAnonymousIdentityTokenId = 321;
inline constexpr uint32_t kUserNameIdentityTokenId = 324;

inline constexpr const char* kSecurityPolicyNone = "http://opcfoundation.org/UA/SecurityPolicy#None";
inline constexpr int32_t kSecurityModeNone = 1;
inline constexpr int32_t kUserTokenAnonymous = 0;
inline constexpr int32_t kUserTokenUserName = 1;
inline constexpr uint32_t kAttributeValue = 13;
inline constexpr uint32_t kAttributeDataType = 14;

// Endpoints and token policies beyond these counts make a response invalid.
inline constexpr std::size_t kMaxEndpoints = 256;
inline constexpr std::size_t kMaxTokenPolicies = 64;

struct RequestHeader {
  Bytes auth_token{0x00, 0x00};  // the session's token exactly as the server gave it; null before a session
  int64_t timestamp = 0;
  uint32_t handle = 0;
  uint32_t timeout_hint_ms = 0;
};

struct ResponseHeader {
  int64_t timestamp = 0;
  uint32_t handle = 0;
  StatusCode service_result = 0;
};

void EncodeRequestHeader(Encoder& e, const RequestHeader& h);

// ---- Requests: each returns the whole body, starting with the NodeId of its encoding. ----

// `mode` and `client_nonce` as the channel's security asks (None: no nonce).
Bytes EncodeOpenSecureChannelRequest(const RequestHeader& h, bool renew, uint32_t requested_lifetime_ms,
                                     int32_t mode = kSecurityModeNone, const std::string& client_nonce = {});
Bytes EncodeCloseSecureChannelRequest(const RequestHeader& h);
Bytes EncodeGetEndpointsRequest(const RequestHeader& h, const std::string& endpoint_url);
Bytes EncodeCreateSessionRequest(const RequestHeader& h, const std::string& endpoint_url,
                                 const std::string& session_name, const std::string& client_nonce,
                                 double requested_timeout_ms, uint32_t max_response_size,
                                 const std::string& client_certificate = {},
                                 const std::string& application_uri = "urn:velmora:station");
Bytes EncodeActivateSessionRequest(const RequestHeader& h, const std::string& anonymous_policy_id);
// An algorithm URI and a signature, as CreateSession and ActivateSession carry them.
struct SignatureData {
  std::string algorithm;
  std::string signature;
};
// With any identity token (see UserNameToken) and the client's signature (none on a None channel).
Bytes EncodeActivateSessionRequest(const RequestHeader& h, const ExtensionObject& identity,
                                   const SignatureData& client_signature = {});
// A UserNameIdentityToken; `password` as the token policy asks (encrypted, with its algorithm URI).
ExtensionObject UserNameToken(const std::string& policy_id, const std::string& user, const std::string& password,
                              const std::string& algorithm);
Bytes EncodeCloseSessionRequest(const RequestHeader& h);

struct ReadValueId {
  NodeId node;
  uint32_t attribute = kAttributeValue;
};
// max_age_ms: how old a cached value the server may return.
Bytes EncodeReadRequest(const RequestHeader& h, double max_age_ms, std::span<const ReadValueId> nodes);

struct WriteValue {
  NodeId node;
  Variant value;  // written as a DataValue holding only this value
};
Bytes EncodeWriteRequest(const RequestHeader& h, std::span<const WriteValue> values);

// ---- Responses. Each decoder reads a whole body (type NodeId first) and returns:
//   Good, and the fields, when the body is the expected response with a Good service result;
//   the service result of a ServiceFault, or of the response itself when it is not Good;
//   BadUnknownResponse for another message type, BadDecodingError for a body that does not decode
//   (then `error` says why). Nothing is thrown. ----

struct DecodeOutcome {
  StatusCode status = 0;
  ResponseHeader header;
  std::string error;
};

struct ChannelSecurityToken {
  uint32_t channel_id = 0;
  uint32_t token_id = 0;
  int64_t created_at = 0;
  uint32_t revised_lifetime_ms = 0;
};
DecodeOutcome DecodeOpenSecureChannelResponse(std::span<const uint8_t> body, ChannelSecurityToken& token,
                                              std::string* server_nonce = nullptr);

struct UserTokenPolicy {
  std::string policy_id;
  int32_t token_type = 0;
  std::string security_policy_uri;  // how a secret of this token is encrypted; empty: as the endpoint's
};
struct EndpointDescription {
  std::string url;
  int32_t security_mode = 0;
  std::string security_policy_uri;
  std::vector<UserTokenPolicy> tokens;
  std::string server_certificate;  // DER
  uint8_t security_level = 0;      // the server's own ranking: higher is more secure
  std::string application_uri{};   // the server's, as its application description gives it
};
DecodeOutcome DecodeGetEndpointsResponse(std::span<const uint8_t> body,
                                         std::vector<EndpointDescription>& out);

struct CreateSessionResult {
  NodeId session_id;
  Bytes auth_token;  // the exact bytes of the AuthenticationToken NodeId
  double revised_timeout_ms = 0;
  std::string server_nonce;
  std::string server_certificate;
  SignatureData server_signature;
  uint32_t max_request_size = 0;
  std::vector<EndpointDescription> endpoints;  // serverEndpoints
};
DecodeOutcome DecodeCreateSessionResponse(std::span<const uint8_t> body, CreateSessionResult& out);
DecodeOutcome DecodeActivateSessionResponse(std::span<const uint8_t> body, std::string* server_nonce = nullptr);
DecodeOutcome DecodeCloseSessionResponse(std::span<const uint8_t> body);
// Exactly `expected` results, one per node asked for, in order.
DecodeOutcome DecodeReadResponse(std::span<const uint8_t> body, std::size_t expected,
                                 std::vector<DataValue>& out);
DecodeOutcome DecodeWriteResponse(std::span<const uint8_t> body, std::size_t expected,
                                  std::vector<StatusCode>& out);

// The anonymous token policy id of the first endpoint with SecurityPolicy None that offers one.
bool FindAnonymousPolicy(const std::vector<EndpointDescription>& endpoints, std::string& policy_id);

}  // namespace velmora::opcua
