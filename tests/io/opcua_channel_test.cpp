// Tests of the OPC UA secure channel: handshake, chunks and limits, broken responses, timeouts, renewal.
#include <gtest/gtest.h>

#include <thread>

#include "io/opcua_status.h"
#include "io/opcua_transport.h"
#include "opcua_fake_peer.h"

namespace velmora::opcua {
namespace {

using testing::FakePeer;
using testing::ResponseBody;

// A request the fake peer answers with a large GetEndpoints-shaped echo: a CloseSession response
// carrying `size` extra bytes, which the channel passes on without looking inside.
Bytes BigAnswer(std::size_t size) {
  // The response carries size bytes of 0xAB, so the test can choose how large and how many chunks
  // the answer takes.
  return ResponseBody(kCloseSessionResponseId, kGood, [&](Encoder& e) { e.Raw(Bytes(size, 0xAB)); });
}

class ChannelTest : public ::testing::Test {
 protected:
  // Each Open takes a new stream from the peer.
  StatusCode Open() {
    options.endpoint_url = "opc.tcp://127.0.0.1:4840/plant";
    return channel.Open(peer.Connect(), options);
  }
  // One exchange whose answer is `answer` (the request itself is a CloseSession).
  StatusCode Exchange(Bytes& response) {
    return channel.Call(EncodeCloseSessionRequest(RequestHeader{}), response);
  }

  FakePeer peer;
  ChannelOptions options;
  SecureChannel channel;
};

TEST_F(ChannelTest, HelloThenOpenWithPolicyNone) {
  ASSERT_EQ(Open(), kGood) << channel.last_error();
  ASSERT_EQ(peer.chunk_types, (std::vector<std::string>{"HEL", "OPN"}));
  // The 8-byte chunk header (type, flag and size) is skipped before the Hello fields.
  Decoder hello(std::span<const uint8_t>(peer.chunks[0]).subspan(8));
  EXPECT_EQ(hello.UInt32(), 0u);  // protocol version
  EXPECT_EQ(hello.UInt32(), options.limits.receive_buffer);
  // The send buffer size is read past unchecked.
  hello.UInt32();
  EXPECT_EQ(hello.UInt32(), options.limits.max_message);
  EXPECT_EQ(hello.UInt32(), options.limits.max_chunks);
  EXPECT_EQ(hello.String(), "opc.tcp://127.0.0.1:4840/plant");
  Decoder open(std::span<const uint8_t>(peer.chunks[1]).subspan(8));
  // The channel id in an OPN request is 0 because none exists yet.
  EXPECT_EQ(open.UInt32(), 0u);  // no channel yet
  EXPECT_EQ(open.String(), kSecurityPolicyNone);
  EXPECT_EQ(peer.issues, 1);
  // 7 is the channel id the fake peer hands out.
  EXPECT_EQ(channel.token().channel_id, 7u);
  EXPECT_TRUE(channel.IsOpen());
}

TEST_F(ChannelTest, ErrInPlaceOfAckFailsWithTheServersReason) {
  // The peer answers Hello with ERR carrying this code.
  peer.refuse_hello = kBadTcpEndpointUrlInvalid;
  EXPECT_EQ(Open(), kBadTcpEndpointUrlInvalid);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_NE(channel.last_error().find("endpoint unknown"), std::string::npos) << channel.last_error();
}

TEST_F(ChannelTest, NoAnswerTimesOutAndCloses) {
  // With no answer the open ends in a timeout and leaves the channel closed.
  peer.answer = false;
  EXPECT_EQ(Open(), kBadTimeout);
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(ChannelTest, MultiChunkResponseIsReassembled) {
  ASSERT_EQ(Open(), kGood);
  // The peer splits its answer into 100-byte bodies, so the 1000-byte answer arrives in several
  // chunks.
  peer.chunk_body = 100;
  peer.handler = [](const testing::SeenRequest&) { return BigAnswer(1000); };
  Bytes response;
  ASSERT_EQ(Exchange(response), kGood) << channel.last_error();
  EXPECT_EQ(response, BigAnswer(1000));
  EXPECT_TRUE(channel.IsOpen());
}

TEST_F(ChannelTest, ResponsesPastTheLimitsAreRefusedAndCloseTheChannel) {
  struct Case {
    const char* name;
    std::size_t chunk_body;
    std::size_t answer;
    ChannelLimits limits;
    StatusCode status;
  } const cases[] = {
      {"too many bytes", 100, 5000, {65536, 4000, 1024}, kBadResponseTooLarge},
      {"too many chunks", 10, 500, {65536, 4 << 20, 20}, kBadResponseTooLarge},
      {"chunk past the buffer", 0, 9000, {8192, 4 << 20, 1024}, kBadTcpMessageTooLarge},
  };
  for (const Case& c : cases) {
    FakePeer fresh;
    // Each case starts from a new peer, so earlier handlers and counts do not carry over.
    peer = fresh;
    options.limits = c.limits;
    ASSERT_EQ(Open(), kGood) << c.name;
    peer.chunk_body = c.chunk_body;
    peer.handler = [&](const testing::SeenRequest&) { return BigAnswer(c.answer); };
    Bytes response;
    EXPECT_EQ(Exchange(response), c.status) << c.name << ": " << channel.last_error();
    EXPECT_FALSE(channel.IsOpen()) << c.name;
    // Once closed, the channel refuses further calls without opening again.
    EXPECT_EQ(Exchange(response), kBadSecureChannelClosed) << c.name;
  }
}

TEST_F(ChannelTest, AbortedResponseFailsThatRequestOnly) {
  ASSERT_EQ(Open(), kGood);
  bool abort = true;
  // Turns the first MSG chunk into an abort: its first 24 bytes, then a status and a reason, the
  // size patched at offset 4 and the final flag at byte 3 set to 'A'.
  peer.tamper = [&](Bytes& chunk) {
    if (!abort || chunk[0] != 'M') return;
    abort = false;
    Encoder e;
    e.Raw(std::span<const uint8_t>(chunk).first(24));
    e.UInt32(kBadResponseTooLarge);
    e.String("too big for me");
    e.PatchUInt32(4, static_cast<uint32_t>(e.size()));
    chunk = e.bytes();
    chunk[3] = 'A';
  };
  Bytes response;
  EXPECT_EQ(Exchange(response), kBadResponseTooLarge);
  EXPECT_NE(channel.last_error().find("too big for me"), std::string::npos);
  // The abort fails only its request; the channel stays open and the next exchange succeeds.
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_EQ(Exchange(response), kGood);
}

// Byte offsets inside a MSG chunk.
constexpr std::size_t kChannelAt = 8, kTokenAt = 12, kSequenceAt = 16, kRequestAt = 20;

TEST_F(ChannelTest, BrokenChunkHeadersCloseTheChannel) {
  struct Case {
    const char* name;
    std::size_t offset;
    uint8_t value;
    StatusCode status;
  } const cases[] = {
      {"another channel", kChannelAt, 9, kBadSecureChannelIdInvalid},
      {"unknown token", kTokenAt, 77, kBadSecureChannelTokenUnknown},
      {"sequence gap", kSequenceAt, 200, kBadSequenceNumberInvalid},
      {"another request", kRequestAt, 99, kBadUnknownResponse},
      {"unknown chunk type", 3, 'X', kBadTcpMessageTypeInvalid},
      {"not a message", 0, 'm', kBadTcpMessageTypeInvalid},
  };
  // Each case overwrites one byte of every MSG chunk the peer sends, such as a sequence number of
  // 200 that breaks the order.
  for (const Case& c : cases) {
    FakePeer fresh;
    peer = fresh;
    ASSERT_EQ(Open(), kGood) << c.name;
    peer.tamper = [&](Bytes& chunk) {
      if (chunk[0] == 'M') chunk[c.offset] = c.value;
    };
    Bytes response;
    EXPECT_EQ(Exchange(response), c.status) << c.name << ": " << channel.last_error();
    EXPECT_FALSE(channel.IsOpen()) << c.name;
  }
}

TEST_F(ChannelTest, ErrMidSessionClosesWithItsCode) {
  ASSERT_EQ(Open(), kGood);
  // Every chunk is replaced by an ERR message with the final flag, its size patched in at offset 4
  // after encoding.
  peer.tamper = [](Bytes& chunk) {
    Encoder e;
    for (char c : std::string("ERRF")) e.Byte(static_cast<uint8_t>(c));
    e.UInt32(0);
    e.UInt32(kBadServerHalted);
    e.String("shutting down");
    e.PatchUInt32(4, static_cast<uint32_t>(e.size()));
    chunk = e.bytes();
  };
  Bytes response;
  EXPECT_EQ(Exchange(response), kBadServerHalted);
  EXPECT_NE(channel.last_error().find("shutting down"), std::string::npos);
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(ChannelTest, LargeRequestsAreSplitToTheServersBuffer) {
  // The peer's 8192-byte receive buffer caps each request chunk.
  peer.receive_buffer = 8192;
  ASSERT_EQ(Open(), kGood);
  peer.handler = [](const testing::SeenRequest&) { return BigAnswer(0); };
  Bytes request = EncodeCloseSessionRequest(RequestHeader{});
  // Padding to 20000 bytes needs three chunks of at most 8192 bytes each.
  request.resize(20000, 0x11);
  Bytes response;
  ASSERT_EQ(channel.Call(request, response), kGood) << channel.last_error();
  std::size_t msg_chunks = 0;
  for (std::size_t i = 0; i < peer.chunks.size(); ++i) {
    if (peer.chunk_types[i] != "MSG") continue;
    ++msg_chunks;
    EXPECT_LE(peer.chunks[i].size(), 8192u);
  }
  EXPECT_EQ(msg_chunks, 3u);
  ASSERT_EQ(peer.requests.size(), 1u);
  // The whole request arrived: all but its type id (4 bytes) and request header (29 bytes).
  EXPECT_EQ(peer.requests[0].body.size(), request.size() - 33);
}

TEST_F(ChannelTest, RequestsPastTheServersLimitsAreNotSent) {
  // 20000 bytes need three chunks, more than the peer's limit of 2, so the call is refused before
  // sending and the channel stays open.
  peer.receive_buffer = 8192;
  peer.max_chunks = 2;
  ASSERT_EQ(Open(), kGood);
  Bytes request(20000, 0x11);
  Bytes response;
  EXPECT_EQ(channel.Call(request, response), kBadRequestTooLarge);
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_EQ(Exchange(response), kGood);
}

TEST_F(ChannelTest, TokenIsRenewedBeforeItRunsOut) {
  // With a 40 ms lifetime renewal falls due at 30 ms.
  peer.revised_lifetime_ms = 40;
  ASSERT_EQ(Open(), kGood);
  Bytes response;
  ASSERT_EQ(Exchange(response), kGood);
  EXPECT_EQ(peer.renewals, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(35));  // past three quarters of 40 ms
  ASSERT_EQ(Exchange(response), kGood) << channel.last_error();
  EXPECT_EQ(peer.renewals, 1);
  EXPECT_EQ(channel.renewals(), 1);
  EXPECT_EQ(channel.token().token_id, 2u);
  EXPECT_EQ(peer.stale_tokens, 0);  // the request after the renewal used the new token
}

TEST(ChannelRenewal, DueAtThreeQuartersOfTheLifetime) {
  const SteadyClock::time_point t0{};
  using std::chrono::milliseconds;
  // With a 1000 ms lifetime 749 ms is not due and 750 ms is; a lifetime of 0 is due at once.
  EXPECT_FALSE(RenewalDue(t0, 1000, t0 + milliseconds(749)));
  EXPECT_TRUE(RenewalDue(t0, 1000, t0 + milliseconds(750)));
  EXPECT_TRUE(RenewalDue(t0, 0, t0));
}

TEST_F(ChannelTest, ServerHangingUpWhileIdleIsNoticedBeforeTheNextRequest) {
  ASSERT_EQ(Open(), kGood);
  // The check takes no request: once the peer has closed, the channel notices and closes itself.
  EXPECT_FALSE(channel.BrokenWhileIdle());
  peer.closed = true;
  EXPECT_TRUE(channel.BrokenWhileIdle());
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(ChannelTest, CloseSendsClo) {
  ASSERT_EQ(Open(), kGood);
  // Closing sends a CLO chunk to the peer and leaves the channel closed.
  channel.Close();
  EXPECT_EQ(peer.chunk_types.back(), "CLO");
  EXPECT_FALSE(channel.IsOpen());
}

}  // namespace
}  // namespace velmora::opcua
