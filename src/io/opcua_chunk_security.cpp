// Padding, signatures and encryption of OPC UA chunks, checked against every length before use.
#include "io/opcua_chunk_security.h"

#include <openssl/crypto.h>

#include <array>

namespace velmora::opcua {
namespace {

// The sequence number and request ID, 4 bytes each, that open the part after `plain_from`.
constexpr std::size_t kSequenceHeader = 8;

// Writes `size` little-endian into bytes 4 to 7 of the message header; 0x0123 gives 23 01 00 00.
// The chunk must already hold at least 8 bytes.
void PatchSize(Bytes& chunk, std::size_t size) {
  for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<uint8_t>((size >> (8 * i)) & 0xFF);
}

// Appends padding so that `plain` bytes, the padding and `signature` bytes fill whole blocks: a size
// byte, that many bytes of its value, and a high byte when the receiver's blocks pass 256 bytes.
void Pad(Bytes& chunk, std::size_t plain, std::size_t block, std::size_t signature, bool extra) {
  // Example: plain 100, block 16, signature 32, no extra byte. fixed = 133, 133 % 16 = 5, so size
  // = 11, and 12 bytes of value 11 are appended. That gives 100 + 12 + 32 = 144, nine whole
  // blocks. When fixed is already a multiple of the block, one byte of 0 is appended.
  const std::size_t fixed = plain + 1 + (extra ? 1 : 0) + signature;
  const std::size_t size = (block - fixed % block) % block;
  const auto low = static_cast<uint8_t>(size & 0xFF);
  chunk.insert(chunk.end(), size + 1, low);
  if (extra) chunk.push_back(static_cast<uint8_t>(size >> 8));
}

// Checks the padding that ends at `end` and gives its length; 0 when it is malformed.
std::size_t PaddingLength(const Bytes& chunk, std::size_t from, std::size_t end, bool extra) {
  // The returned length counts the size byte or bytes, so it is at least 1 and 0 cannot be a valid
  // result. With `extra`, the size is read little-endian from the last two bytes and checked
  // against its low byte only.
  if (end < from + 1 + (extra ? 1 : 0)) return 0;
  std::size_t size = chunk[end - 1];
  std::size_t last = end - 1;  // index of the last padding byte of value low(size)
  if (extra) {
    size = chunk[end - 2] | static_cast<std::size_t>(chunk[end - 1]) << 8;
    last = end - 2;
  }
  const std::size_t total = size + 1 + (extra ? 1 : 0);
  // Rejects a size that would reach before `from`, so the padding never eats the sequence header.
  if (end - from < total) return 0;
  const auto low = static_cast<uint8_t>(size & 0xFF);
  for (std::size_t i = end - total; i <= last; ++i)
    if (chunk[i] != low) return 0;
  return total;
}

}  // namespace

// Counts the whole peer-key cipher blocks that fit after plain_from, turns them into plain bytes,
// then subtracts the sequence header, own signature and padding size bytes. Example: buffer 8192,
// plain_from 100, 256-byte key gives 8092 / 256 = 31 blocks.
std::size_t AsymmetricRoom(const ChunkKeys& keys, std::size_t buffer, std::size_t plain_from) {
  const std::size_t cipher_block = KeyBytes(keys.peer_key.get());
  const std::size_t plain_block = RsaOaepPlainBlock(cipher_block);
  const std::size_t signature = KeyBytes(keys.own_key.get());
  if (buffer <= plain_from) return 0;
  const std::size_t blocks = (buffer - plain_from) / cipher_block;
  const std::size_t overhead = kSequenceHeader + signature + 1 + (cipher_block > 256 ? 1 : 0);
  return blocks * plain_block > overhead ? blocks * plain_block - overhead : 0;
}

// The 16 header bytes are the 12-byte message header plus the 4-byte token ID. Example with
// encryption, block 16, signature 32, buffer 8192: plain = 8176, room = 8176 - 8 - 32 - 1 = 8135.
std::size_t SymmetricRoom(const ChunkKeys& keys, std::size_t buffer) {
  const std::size_t header = 16;
  const std::size_t signature = keys.policy->signature;
  if (buffer <= header + kSequenceHeader + signature + keys.policy->block) return 0;
  if (!keys.encrypt) return buffer - header - kSequenceHeader - signature;
  const std::size_t plain = (buffer - header) / keys.policy->block * keys.policy->block;
  return plain - kSequenceHeader - signature - 1;
}

bool SealAsymmetric(const ChunkKeys& keys, Bytes& chunk, std::size_t plain_from, std::string& error) {
  const std::size_t cipher_block = KeyBytes(keys.peer_key.get());
  const std::size_t plain_block = RsaOaepPlainBlock(cipher_block);
  const std::size_t signature_size = KeyBytes(keys.own_key.get());
  if (plain_block == 0) {
    error = "the server's key is too small to encrypt with";
    return false;
  }
  // The padding fills plain blocks, so plain / plain_block is exact and the header gets the size
  // after encryption. The size is patched before signing, because the signature covers the header
  // too.
  Pad(chunk, chunk.size() - plain_from, plain_block, signature_size, cipher_block > 256);
  const std::size_t plain = chunk.size() - plain_from + signature_size;
  PatchSize(chunk, plain_from + plain / plain_block * cipher_block);
  std::string signature;
  // A signature of any other length would break the block count that Pad just computed.
  if (!RsaSign(keys.own_key.get(), chunk, signature) || signature.size() != signature_size) {
    error = "the station's key could not sign";
    return false;
  }
  chunk.insert(chunk.end(), signature.begin(), signature.end());
  Bytes cipher;
  if (!RsaOaepEncrypt(keys.peer_key.get(), std::span<const uint8_t>(chunk).subspan(plain_from), cipher)) {
    error = "encryption with the server's key failed";
    return false;
  }
  // The plain bytes are wiped before being replaced by the cipher text.
  OPENSSL_cleanse(chunk.data() + plain_from, chunk.size() - plain_from);
  chunk.resize(plain_from);
  chunk.insert(chunk.end(), cipher.begin(), cipher.end());
  return true;
}

bool OpenAsymmetric(const ChunkKeys& keys, Bytes& chunk, std::size_t plain_from, std::string& error) {
  const std::size_t own_block = KeyBytes(keys.own_key.get());
  const std::size_t signature_size = KeyBytes(keys.peer_key.get());
  // The blocks are the station's key size because the server encrypted with the station's public
  // key.
  if (own_block == 0 || chunk.size() < plain_from || (chunk.size() - plain_from) % own_block != 0) {
    error = "an OpenSecureChannel chunk that is not whole blocks of the station's key";
    return false;
  }
  Bytes plain;
  if (!RsaOaepDecrypt(keys.own_key.get(), std::span<const uint8_t>(chunk).subspan(plain_from), plain)) {
    error = "an OpenSecureChannel chunk that does not decrypt with the station's key";
    return false;
  }
  chunk.resize(plain_from);
  chunk.insert(chunk.end(), plain.begin(), plain.end());
  OPENSSL_cleanse(plain.data(), plain.size());
  if (chunk.size() < plain_from + kSequenceHeader + signature_size) {
    error = "an OpenSecureChannel chunk too short for its signature";
    return false;
  }
  const std::size_t signed_end = chunk.size() - signature_size;
  if (!RsaVerify(keys.peer_key.get(), std::span<const uint8_t>(chunk).first(signed_end),
                 std::span<const uint8_t>(chunk).subspan(signed_end))) {
    error = "an OpenSecureChannel chunk whose signature is not the server's";
    return false;
  }
  // The high padding byte is expected when the station's own blocks pass 256 bytes, which matches
  // the sender's rule in Pad.
  const std::size_t padding = PaddingLength(chunk, plain_from + kSequenceHeader, signed_end, own_block > 256);
  if (padding == 0) {
    error = "an OpenSecureChannel chunk with broken padding";
    return false;
  }
  chunk.resize(signed_end - padding);
  return true;
}

bool SealSymmetric(const ChunkKeys& keys, Bytes& chunk, std::size_t plain_from, std::string& error) {
  const ChannelPolicy& policy = *keys.policy;
  // Padding only under SignAndEncrypt; Sign-only chunks carry none. The header size covers padding
  // and signature, and in-place CBC over whole blocks keeps that length.
  if (keys.encrypt) Pad(chunk, chunk.size() - plain_from, policy.block, policy.signature, false);
  PatchSize(chunk, chunk.size() + policy.signature);
  std::array<uint8_t, 32> mac{};
  // HMAC-SHA256 yields 32 bytes; only the policy's signature length of them is appended.
  HmacSha256(keys.sending.signing, chunk, mac.data());
  chunk.insert(chunk.end(), mac.begin(), mac.begin() + static_cast<std::ptrdiff_t>(policy.signature));
  if (keys.encrypt &&
      !AesCbc(true, keys.sending.encrypting, keys.sending.iv, std::span<uint8_t>(chunk).subspan(plain_from))) {
    error = "a message could not be encrypted";
    return false;
  }
  return true;
}

bool OpenSymmetric(const ChunkKeys& keys, bool previous, Bytes& chunk, std::size_t plain_from, std::string& error) {
  const ChannelPolicy& policy = *keys.policy;
  const SymmetricKeys& k = previous ? keys.previous_receiving : keys.receiving;
  // Checked before decryption so signed_end cannot fall inside the sequence header.
  if (chunk.size() < plain_from + kSequenceHeader + policy.signature) {
    error = "a chunk too short for its signature";
    return false;
  }
  if (keys.encrypt) {
    if ((chunk.size() - plain_from) % policy.block != 0 ||
        !AesCbc(false, k.encrypting, k.iv, std::span<uint8_t>(chunk).subspan(plain_from))) {
      error = "a chunk that does not decrypt";
      return false;
    }
  }
  const std::size_t signed_end = chunk.size() - policy.signature;
  std::array<uint8_t, 32> mac{};
  HmacSha256(k.signing, std::span<const uint8_t>(chunk).first(signed_end), mac.data());
  // CRYPTO_memcmp takes the same time wherever the bytes differ, and only the policy's signature
  // length is compared.
  if (CRYPTO_memcmp(mac.data(), chunk.data() + signed_end, policy.signature) != 0) {
    error = "a chunk whose signature does not match";
    return false;
  }
  std::size_t padding = 0;
  if (keys.encrypt) {
    padding = PaddingLength(chunk, plain_from + kSequenceHeader, signed_end, false);
    if (padding == 0) {
      error = "a chunk with broken padding";
      return false;
    }
  }
  chunk.resize(signed_end - padding);
  return true;
}

}  // namespace velmora::opcua
