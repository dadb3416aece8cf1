// The security policies of OPC UA secure channels and their OpenSSL building blocks (RSA, AES-CBC, HMAC, P_SHA256).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "io/opcua_types.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace velmora::opcua {

inline constexpr int32_t kSecurityModeSign = 2;
inline constexpr int32_t kSecurityModeSignAndEncrypt = 3;
inline constexpr const char* kRsaSha256SignatureUri = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";

// What a channel policy asks for. Both policies served sign asymmetrically with RSA PKCS#1 v1.5
// SHA-256, encrypt asymmetrically with RSA-OAEP (SHA-1), sign symmetrically with HMAC-SHA256, derive
// keys with P_SHA256 and encrypt symmetrically with AES-CBC; they differ in the AES key length.
struct ChannelPolicy {
  std::string_view uri;
  std::string_view name;           // as servers.conf writes it
  std::size_t encrypting_key = 0;  // AES key bytes
  std::size_t signing_key = 32;    // HMAC key bytes
  std::size_t block = 16;          // AES block bytes (and IV)
  std::size_t signature = 32;      // HMAC-SHA256 bytes
  std::size_t nonce = 32;
};

// The policy of a URI or of a servers.conf name; null for None and for what is not served.
const ChannelPolicy* ChannelPolicyByUri(std::string_view uri);
const ChannelPolicy* ChannelPolicyByName(std::string_view name);

struct PkeyFree {
  void operator()(EVP_PKEY* k) const;
};
using Pkey = std::shared_ptr<EVP_PKEY>;
Pkey SharePkey(EVP_PKEY* key);

// `n` random bytes from OpenSSL's generator.
std::string RandomBytes(std::size_t n);

// The first certificate of a DER chain (a server may send its chain); empty when it does not decode.
std::string_view LeafCertificate(std::string_view der_chain);
// The SHA-1 thumbprint of a DER certificate.
std::string Thumbprint(std::string_view der);
// The RSA public key of a DER certificate, or null.
Pkey PublicKeyOf(std::string_view der);
// The key's modulus size in bytes.
std::size_t KeyBytes(EVP_PKEY* key);

// RSA PKCS#1 v1.5 with SHA-256.
bool RsaSign(EVP_PKEY* key, std::span<const uint8_t> data, std::string& signature);
bool RsaVerify(EVP_PKEY* key, std::span<const uint8_t> data, std::span<const uint8_t> signature);

// RSA-OAEP (SHA-1) block by block: `plain` holds whole blocks of KeyBytes - 42 bytes (the last may be
// shorter); `cipher` whole blocks of KeyBytes. False for a key too small to hold a block.
bool RsaOaepEncrypt(EVP_PKEY* key, std::span<const uint8_t> plain, Bytes& cipher);
bool RsaOaepDecrypt(EVP_PKEY* key, std::span<const uint8_t> cipher, Bytes& plain);
// 0 for a key of 42 bytes or less, which holds no OAEP block at all.
inline std::size_t RsaOaepPlainBlock(std::size_t key_bytes) { return key_bytes > 42 ? key_bytes - 42 : 0; }

// HMAC-SHA256 of `data` under `key` (32 bytes out).
void HmacSha256(std::string_view key, std::span<const uint8_t> data, uint8_t* out);
// P_SHA256(secret, seed) cut to `length` bytes.
std::string PSha256(std::string_view secret, std::string_view seed, std::size_t length);

// AES-CBC without padding over whole blocks, in place; key length chooses AES-128 or AES-256.
bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::span<uint8_t> data);

// Keys one side of a channel secures its chunks with.
struct SymmetricKeys {
  std::string signing;
  std::string encrypting;
  std::string iv;
  ~SymmetricKeys();
};
// The client's keys come from P_SHA256(server nonce, client nonce), the server's from
// P_SHA256(client nonce, server nonce).
void DeriveKeys(const ChannelPolicy& policy, std::string_view client_nonce, std::string_view server_nonce,
                SymmetricKeys& client, SymmetricKeys& server);

}  // namespace velmora::opcua
