// libFuzzer target: the OPC UA response decoders, and the whole client fed the input as server bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/opcua_client.h"
#include "io/opcua_messages.h"
#include "io/opcua_status.h"
#include "io/opcua_text.h"

namespace {

using namespace velmora::opcua;

// The server side of a connection: answers with the fuzz input, whatever the client sends.
class ScriptedStream final : public Stream {
 public:
  // The span does not own the bytes; the fuzzer's buffer outlives each call, and the stream with
  // it.
  explicit ScriptedStream(std::span<const uint8_t> data) : data_(data) {}
  StatusCode Send(std::span<const uint8_t>, Deadline) override { return kGood; }
  StatusCode Receive(std::span<uint8_t> into, Deadline) override {
    // A read wanting more than remains fails as a closed connection, with no partial read.
    if (into.size() > data_.size() - pos_) return kBadConnectionClosed;
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), into.size(), into.begin());
    pos_ += into.size();
    return kGood;
  }
  // Nothing is ever pending, so the client only reads when it expects a reply.
  bool InputPending() override { return false; }

 private:
  std::span<const uint8_t> data_;
  std::size_t pos_ = 0;
};

void Values(std::span<const uint8_t> body) {
  try {
    Decoder d(body);
    // DataValues are decoded back to back until the body ends; a DecodeError ends the loop.
    while (!d.AtEnd()) {
      const DataValue dv = d.DataValue();
      const ItemValue v = ItemValueOf(dv);
      (void)v;
    }
  } catch (const DecodeError&) {
  }
}

void WholeClient(std::span<const uint8_t> server_bytes, bool with_user) {
  // The factory ignores the address and returns a fresh stream over the same bytes, so each
  // connection replays the input from its start.
  Client client([server_bytes](const EndpointAddress&, Deadline, StatusCode&, std::string&) {
    return std::unique_ptr<Stream>(std::make_unique<ScriptedStream>(server_bytes));
  });
  EndpointAddress address;
  std::string error;
  ParseEndpointAddress("opc.tcp://127.0.0.1:4840/plant", address, error);
  ClientOptions options;
  // The message limit is 64 KiB.
  options.limits.max_message = 1 << 16;
  if (with_user) {  // the user token policy chosen from the endpoints, the password encrypted
    options.user = "operator";
    options.password = "password";
  }
  // The client goes only as far as the scripted bytes let it; each failing step ends the run.
  if (client.Connect(address, options) != kGood) return;
  if (client.LearnServer() != kGood) return;
  const NodeId nodes[] = {NodeId::String(1, "Flow"), NodeId::Numeric(1, 7)};
  std::vector<ItemType> types;
  client.ResolveTypes(nodes, types);
  std::vector<ItemValue> values;
  client.ReadValues(nodes, values);
  // "12,5" is written with a decimal comma.
  const WriteItem writes[] = {{nodes[0], BuiltinType::Double, "12,5"}, {nodes[1], BuiltinType::Int32, "3"}};
  std::vector<StatusCode> results;
  client.WriteValues(writes, results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, so nothing is tried.
  if (size == 0) return 0;
  const std::span<const uint8_t> body(data + 1, size - 1);
  // The high nibble gives 1 to 16 results: a first byte of 0x30 expects 4.
  const std::size_t expected = 1 + (data[0] >> 4);  // results a Read or Write asked for
  std::vector<DataValue> values;
  std::vector<StatusCode> statuses;
  std::vector<EndpointDescription> endpoints;
  CreateSessionResult session;
  ChannelSecurityToken token;
  std::string policy;
  // The low nibble picks one decoder (0 to 6) or, for 7 to 15, the whole client. Bit 0x10 both
  // adds to the expected count and turns on the user login.
  switch (data[0] & 0x0F) {
    case 0:
      DecodeReadResponse(body, expected, values);
      for (const DataValue& dv : values) ItemValueOf(dv);
      break;
    case 1:
      DecodeWriteResponse(body, expected, statuses);
      break;
    case 2:
      DecodeGetEndpointsResponse(body, endpoints);
      FindAnonymousPolicy(endpoints, policy);
      break;
    case 3:
      DecodeCreateSessionResponse(body, session);
      break;
    case 4:
      DecodeOpenSecureChannelResponse(body, token);
      break;
    case 5:
      DecodeActivateSessionResponse(body);
      DecodeCloseSessionResponse(body);
      break;
    case 6:
      Values(body);
      break;
    default:
      WholeClient(body, (data[0] & 0x10) != 0);
      break;
  }
  return 0;
}
