// Sealing and opening of secured chunks: round trips of every size, and tampered or foreign chunks refused.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "io/opcua_chunk_security.h"

namespace velmora::opcua {
namespace {

// Both ends of a channel: what one seals with `sending` the other opens with `receiving`.
struct Ends {
  // Each end holds its policy, the encrypt flag, a sending and a receiving key set, and its own
  // and its peer's RSA key.
  ChunkKeys client, server;
  Ends(const char* policy, bool encrypt) {
    // The two DeriveKeys calls get the same nonces in the same order, so they derive the same two
    // key sets. Only the output slots are swapped, so the client's sending keys become the
    // server's receiving keys.
    const std::string client_nonce = RandomBytes(32), server_nonce = RandomBytes(32);
    for (ChunkKeys* k : {&client, &server}) {
      k->policy = ChannelPolicyByName(policy);
      k->encrypt = encrypt;
    }
    DeriveKeys(*client.policy, client_nonce, server_nonce, client.sending, client.receiving);
    DeriveKeys(*client.policy, client_nonce, server_nonce, server.receiving, server.sending);
    // Static, so the two 2048-bit key pairs are generated once and every later Ends reuses them.
    static const Pkey client_key = SharePkey(EVP_RSA_gen(2048)), server_key = SharePkey(EVP_RSA_gen(2048));
    // Each side's own key is the other side's peer key, for both directions.
    client.own_key = server.peer_key = client_key;
    server.own_key = client.peer_key = server_key;
  }
};

// Builds a `header`-byte header that is zero except for "MSGF" in its first four bytes; the size
// field at bytes 4..7 stays zero for sealing to fill. Then come 8 + body bytes of the pattern i*7,
// which wraps mod 256. Example: Chunk(1) is 16 + 9 = 25 bytes.
Bytes Chunk(std::size_t body, std::size_t header = 16) {
  Bytes c(header, 0);
  c[0] = 'M', c[1] = 'S', c[2] = 'G', c[3] = 'F';
  for (std::size_t i = 0; i < 8 + body; ++i) c.push_back(static_cast<uint8_t>(i * 7));
  return c;
}

TEST(OpcUaChunkSecurity, SymmetricChunksOpenAsSealedAndRefuseTampering) {
  const struct {
    const char* policy;
    bool encrypt;
  } channels[] = {{"Basic256Sha256", false}, {"Basic256Sha256", true}, {"Aes128_Sha256_RsaOaep", true}};
  for (const auto& ch : channels) {
    Ends ends(ch.policy, ch.encrypt);
    // room is the largest body whose sealed chunk still fits in 8192 bytes. Bodies 15, 16 and 17
    // straddle a 16-byte block, and room tests the upper bound.
    const std::size_t room = SymmetricRoom(ends.client, 8192);
    for (std::size_t body : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, room}) {
      SCOPED_TRACE(std::string(ch.policy) + (ch.encrypt ? " encrypted " : " signed ") + std::to_string(body));
      const Bytes plain = Chunk(body);
      Bytes chunk = plain;
      std::string error;
      ASSERT_TRUE(SealSymmetric(ends.client, chunk, 16, error)) << error;
      EXPECT_LE(chunk.size(), 8192u);
      // Encrypted chunks must come out a whole number of 16-byte blocks; signed-only ones need
      // not.
      EXPECT_EQ(chunk.size() % 16 == 0 || !ch.encrypt, true);
      // The little-endian size at bytes 4..7 must equal the final sealed length, padding and
      // signature included.
      const uint32_t size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
      EXPECT_EQ(size, chunk.size());
      Bytes opened = chunk;
      ASSERT_TRUE(OpenSymmetric(ends.server, false, opened, 16, error)) << error;
      // The comparison starts at byte 8 because sealing rewrote the size field. The equal sizes
      // show that opening strips whatever sealing added.
      EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), opened.begin() + 8));
      EXPECT_EQ(opened.size(), plain.size());

      Bytes tampered = chunk;
      // 16 + body/2 always falls past the 16-byte header; for body 0 it is byte 16, the first
      // sealed byte.
      tampered[16 + body / 2] ^= 1;
      EXPECT_FALSE(OpenSymmetric(ends.server, false, tampered, 16, error));
      Bytes foreign = chunk;  // the client's own receiving keys are not the server's
      EXPECT_FALSE(OpenSymmetric(ends.client, false, foreign, 16, error));
      // 20 bytes: the header plus four, shorter than any sealed chunk.
      Bytes cut(chunk.begin(), chunk.begin() + 20);
      EXPECT_FALSE(OpenSymmetric(ends.server, false, cut, 16, error));
    }
  }
}

TEST(OpcUaChunkSecurity, AsymmetricChunksOpenAsSealedAndRefuseTampering) {
  Ends ends("Basic256Sha256", true);
  const std::size_t header = 100;  // the security header's length does not matter here
  for (std::size_t body : {std::size_t{0}, std::size_t{100}, AsymmetricRoom(ends.client, 8192, header)}) {
    SCOPED_TRACE(body);
    const Bytes plain = Chunk(body, header);
    Bytes chunk = plain;
    std::string error;
    ASSERT_TRUE(SealAsymmetric(ends.client, chunk, header, error)) << error;
    EXPECT_LE(chunk.size(), 8192u);
    // With 2048-bit keys the part after the header must be whole 256-byte RSA blocks.
    EXPECT_EQ((chunk.size() - header) % 256, 0u);
    Bytes opened = chunk;
    ASSERT_TRUE(OpenAsymmetric(ends.server, opened, header, error)) << error;
    EXPECT_EQ(opened.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), opened.begin() + 8));
    Bytes tampered = chunk;
    // header + 3 lies in the encrypted part, while byte 10 below lies in the clear header.
    tampered[header + 3] ^= 1;
    EXPECT_FALSE(OpenAsymmetric(ends.server, tampered, header, error));
    Bytes header_changed = chunk;  // the signature covers the unencrypted headers too
    header_changed[10] ^= 1;
    EXPECT_FALSE(OpenAsymmetric(ends.server, header_changed, header, error));
  }
}

TEST(OpcUaChunkSecurity, EachDirectionGetsKeysOfThePolicysLengths) {
  SymmetricKeys client, server;
  // Fixed nonces suffice here; the test checks only the lengths the policy gives and that the two
  // directions differ.
  DeriveKeys(*ChannelPolicyByName("Aes128_Sha256_RsaOaep"), std::string(32, 'c'), std::string(32, 's'), client, server);
  EXPECT_EQ(client.encrypting.size(), 16u);
  EXPECT_EQ(client.signing.size(), 32u);
  EXPECT_EQ(client.iv.size(), 16u);
  EXPECT_NE(client.signing, server.signing);
}

}  // namespace
}  // namespace velmora::opcua
