// Tests of the OPC UA service messages: exact request bytes and the handling of every kind of response.
#include "io/opcua_messages.h"

#include <gtest/gtest.h>

#include "io/opcua_status.h"
#include "opcua_fake_peer.h"

namespace velmora::opcua {
namespace {

using testing::ResponseBody;

// The request header of these fixtures: null token, time 1, handle 2, hint 3000 ms.
const Bytes kHeader{0x00, 0x00, 1, 0,    0,    0,    0,    0,    0,    0, 2, 0,    0,    0,   0,
                    0,    0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xB8, 0x0B, 0, 0, 0x00, 0x00, 0x00};

// Every Encode call in these tests uses this header, so its field values must change together with
// the kHeader bytes.
RequestHeader Header() {
  RequestHeader h;
  h.timestamp = 1;
  h.handle = 2;
  h.timeout_hint_ms = 3000;
  return h;
}

// The parts are appended in order, so expected messages can be written field by field, each with
// its own comment.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The expected bytes are the request type id, the shared header, then the body fields in order.
// Any reordering or change of field size in the encoder breaks the equality.
TEST(OpcUaMessages, ReadRequestBytes) {
  const ReadValueId node{NodeId::String(1, "F"), kAttributeDataType};
  const Bytes expected = Concat({
      {0x01, 0x00, 0x77, 0x02},  // ReadRequest 631
      kHeader,
      {0, 0, 0, 0, 0, 0x40, 0x7F, 0x40},  // max age 500 ms
      {3, 0, 0, 0},                       // no timestamps
      {1, 0, 0, 0},                       // one node
      {0x03, 0x01, 0x00, 1, 0, 0, 0, 'F'},
      {14, 0, 0, 0},                   // DataType attribute
      {0xFF, 0xFF, 0xFF, 0xFF},        // no index range
      {0, 0, 0xFF, 0xFF, 0xFF, 0xFF},  // no data encoding: a null name, not an empty one
  });
  EXPECT_EQ(EncodeReadRequest(Header(), 500, {&node, 1}), expected);
}

// A write carries only the value in its DataValue, with no status or timestamps.
TEST(OpcUaMessages, WriteRequestCarriesAValueOnlyDataValue) {
  const WriteValue w{NodeId::String(1, "F"), Variant::Of(BuiltinType::Double, 12.5)};
  const Bytes expected = Concat({
      {0x01, 0x00, 0xA1, 0x02},  // WriteRequest 673
      kHeader,
      {1, 0, 0, 0},
      {0x03, 0x01, 0x00, 1, 0, 0, 0, 'F'},
      {13, 0, 0, 0},                               // Value attribute
      {0xFF, 0xFF, 0xFF, 0xFF},                    // no index range
      {0x01, 0x0B, 0, 0, 0, 0, 0, 0, 0x29, 0x40},  // value only, no status or timestamps
  });
  EXPECT_EQ(EncodeWriteRequest(Header(), {&w, 1}), expected);
}

// Each case is decoded with 2 results expected. "fewer results" sends 1 and "more results" sends
// 3, and both are decoding errors. "cut short" declares 2 but ends after one. A fault claiming
// Good, or a response of another type, becomes kBadUnknownResponse.
TEST(OpcUaMessages, ResponsesThatFail) {
  std::vector<DataValue> values;
  struct Case {
    const char* name;
    Bytes body;
    StatusCode status;
  } const cases[] = {
      {"service fault", ResponseBody(kServiceFaultId, kBadSessionIdInvalid), kBadSessionIdInvalid},
      {"fault claiming Good", ResponseBody(kServiceFaultId, kGood), kBadUnknownResponse},
      {"bad service result", ResponseBody(kReadResponseId, kBadTooManyOperations), kBadTooManyOperations},
      {"another response", ResponseBody(kWriteResponseId, kGood), kBadUnknownResponse},
      {"fewer results",
       ResponseBody(kReadResponseId, kGood,
                    [](Encoder& e) {
                      e.Int32(1);
                      e.Byte(0);
                    }),
       kBadDecodingError},
      {"more results",
       ResponseBody(kReadResponseId, kGood,
                    [](Encoder& e) {
                      e.Int32(3);
                      for (int i = 0; i < 3; ++i) e.Byte(0);
                    }),
       kBadDecodingError},
      {"cut short",
       ResponseBody(kReadResponseId, kGood,
                    [](Encoder& e) {
                      e.Int32(2);
                      e.Byte(0x01);
                    }),
       kBadDecodingError},
      {"empty", {}, kBadDecodingError},
  };
  // values must be empty after every failure, so a caller never sees part of a rejected response.
  for (const Case& c : cases) {
    const DecodeOutcome out = DecodeReadResponse(c.body, 2, values);
    EXPECT_EQ(out.status, c.status) << c.name << ": " << out.error;
    EXPECT_TRUE(values.empty()) << c.name;
  }
  // The successful body holds two DataValues: the first has only a status, the second only an
  // Int32 value. The trailing -1 is an empty array.
  const DecodeOutcome ok =
      DecodeReadResponse(ResponseBody(kReadResponseId, kGood,
                                      [](Encoder& e) {
                                        e.Int32(2);
                                        e.Byte(0x02);
                                        e.UInt32(kBadNodeIdUnknown);
                                        e.Byte(0x01);
                                        e.Variant(Variant::Of(BuiltinType::Int32, int64_t{5}));
                                        e.Int32(-1);
                                      }),
                         2, values);
  ASSERT_EQ(ok.status, kGood) << ok.error;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].status, kBadNodeIdUnknown);
  // An Int32 variant decodes to an int64_t in the value's variant.
  EXPECT_EQ(std::get<int64_t>(values[1].value.value), 5);
}

// Only an endpoint with security policy None qualifies. Its anonymous token (type 0) is chosen,
// and its user token is skipped. The signed endpoint's anonymous token is never chosen, so once
// the None endpoint is removed the search fails.
TEST(OpcUaMessages, AnonymousPolicyOfAnEndpointWithoutSecurity) {
  std::vector<EndpointDescription> endpoints{
      {"opc.tcp://a", 2, "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256", {{"anon-signed", 0, ""}}, ""},
      {"opc.tcp://a", 1, kSecurityPolicyNone, {{"user", 1, ""}, {"anon-none", 0, ""}}, ""},
  };
  std::string policy;
  ASSERT_TRUE(FindAnonymousPolicy(endpoints, policy));
  EXPECT_EQ(policy, "anon-none");
  endpoints.pop_back();
  EXPECT_FALSE(FindAnonymousPolicy(endpoints, policy));
}

// The authentication token is kept as raw bytes, so it can be sent back exactly as the server
// encoded it. The fields after it fill the rest of the response, up to the maximum request size
// that is checked below.
TEST(OpcUaMessages, CreateSessionKeepsTheTokenBytes) {
  const Bytes token{0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 1, 2, 3};
  CreateSessionResult created;
  const DecodeOutcome out = DecodeCreateSessionResponse(ResponseBody(kCreateSessionResponseId, kGood,
                                                                     [&](Encoder& e) {
                                                                       e.NodeId(NodeId::Numeric(1, 5));
                                                                       e.Raw(token);
                                                                       e.Double(60000);
                                                                       e.NullString();
                                                                       e.NullString();
                                                                       e.Int32(-1);
                                                                       e.Int32(-1);
                                                                       e.NullString();
                                                                       e.NullString();
                                                                       e.UInt32(65536);
                                                                     }),
                                                        created);
  ASSERT_EQ(out.status, kGood) << out.error;
  EXPECT_EQ(created.auth_token, token);
  EXPECT_EQ(created.revised_timeout_ms, 60000);
  EXPECT_EQ(created.max_request_size, 65536u);
}

}  // namespace
}  // namespace velmora::opcua
