// OpenSSL EVP calls behind the channel security policies: RSA signatures and OAEP, HMAC, P_SHA256, AES-CBC.
#include "io/opcua_security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <array>
#include <climits>
#include <stdexcept>

#include "io/openssl_owned.h"

namespace velmora::opcua {
namespace {

// Each entry gives the URI, the servers.conf name and the AES key bytes, and the other sizes keep
// the ChannelPolicy defaults. So Basic256Sha256 derives 32 + 32 + 16 = 80 key bytes per side, and
// Aes128_Sha256_RsaOaep derives 32 + 16 + 16 = 64.
constexpr std::array<ChannelPolicy, 2> kPolicies{{
    {"http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256", "Basic256Sha256", 32},
    {"http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep", "Aes128_Sha256_RsaOaep", 16},
}};


}  // namespace

// A linear search of kPolicies by exact URI. The pointer refers to the static table, so it stays
// valid for the program's life.
const ChannelPolicy* ChannelPolicyByUri(std::string_view uri) {
  for (const ChannelPolicy& p : kPolicies)
    if (p.uri == uri) return &p;
  return nullptr;
}

// The same search, by the servers.conf name; the comparison is exact, so a name that differs only
// in case finds nothing.
const ChannelPolicy* ChannelPolicyByName(std::string_view name) {
  for (const ChannelPolicy& p : kPolicies)
    if (p.name == name) return &p;
  return nullptr;
}

void PkeyFree::operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }

// A null key stays an empty Pkey rather than a shared_ptr that owns null. Any other key is freed
// with EVP_PKEY_free when its last copy goes.
Pkey SharePkey(EVP_PKEY* key) { return key == nullptr ? Pkey{} : Pkey(key, PkeyFree{}); }

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  // n = 0 skips OpenSSL and yields an empty string. A failing generator throws rather than
  // returning the zero-filled buffer.
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("the random generator failed");
  return out;
}

// The result views der_chain and is valid only as long as der_chain is.
std::string_view LeafCertificate(std::string_view der_chain) {
  // Sizes above INT_MAX are refused before the cast to the long that the decoder takes.
  if (der_chain.empty() || der_chain.size() > INT_MAX) return {};
  const auto* begin = reinterpret_cast<const unsigned char*>(der_chain.data());
  const unsigned char* p = begin;
  OwnedX509 cert(d2i_X509(nullptr, &p, static_cast<long>(der_chain.size())));
  if (!cert) return {};
  // d2i_X509 advances p past exactly one certificate, so p - begin is the leaf's length; any
  // certificates after it are left out.
  return der_chain.substr(0, static_cast<std::size_t>(p - begin));
}

// Returns the 20 raw SHA-1 bytes, not hex.
std::string Thumbprint(std::string_view der) {
  std::string out(SHA_DIGEST_LENGTH, '\0');
  SHA1(reinterpret_cast<const unsigned char*>(der.data()), der.size(), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

Pkey PublicKeyOf(std::string_view der) {
  if (der.empty() || der.size() > INT_MAX) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  OwnedX509 cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return {};
  Pkey key = SharePkey(X509_get_pubkey(cert.get()));
  // A certificate with a key of another type yields null, just like one that does not decode.
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return {};
  return key;
}

// For RSA this is the modulus in bytes, e.g. 256 for a 2048-bit key.
std::size_t KeyBytes(EVP_PKEY* key) { return static_cast<std::size_t>(EVP_PKEY_get_size(key)); }

bool RsaSign(EVP_PKEY* key, std::span<const uint8_t> data, std::string& signature) {
  OwnedMdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  std::size_t length = 0;
  // The first EVP_DigestSign, given no buffer, only reports the largest possible signature length.
  // The second signs into a buffer of that size and may shorten it, which the resize below
  // applies.
  if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, data.data(), data.size()) != 1)
    return false;
  signature.assign(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data.data(),
                     data.size()) != 1)
    return false;
  signature.resize(length);
  return true;
}

bool RsaVerify(EVP_PKEY* key, std::span<const uint8_t> data, std::span<const uint8_t> signature) {
  OwnedMdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  // Padding can only be set after init, because pctx exists only from then on. The result is true
  // only when every step succeeds and the signature verifies.
  return ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
         EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

bool RsaOaepEncrypt(EVP_PKEY* key, std::span<const uint8_t> plain, Bytes& cipher) {
  const std::size_t key_bytes = KeyBytes(key);
  // Example: a 2048-bit key gives key_bytes 256 and a plain block of 214.
  const std::size_t block = RsaOaepPlainBlock(key_bytes);
  OwnedPkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (block == 0 || !ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1)
    return false;
  cipher.clear();
  // Reserves whole cipher blocks: 500 plain bytes need (500 + 213) / 214 = 3 blocks, which is 768
  // bytes.
  cipher.reserve((plain.size() + block - 1) / block * key_bytes);
  for (std::size_t from = 0; from < plain.size(); from += block) {
    // The last block takes what is left: for 500 bytes that is 500 - 428 = 72.
    const std::size_t n = std::min(block, plain.size() - from);
    const std::size_t at = cipher.size();
    cipher.resize(at + key_bytes);
    std::size_t out = key_bytes;
    // Each block must come out at exactly key_bytes. Any other result fails the whole call, and
    // cipher is left partly filled.
    if (EVP_PKEY_encrypt(ctx.get(), cipher.data() + at, &out, plain.data() + from, n) != 1 || out != key_bytes)
      return false;
  }
  return true;
}

bool RsaOaepDecrypt(EVP_PKEY* key, std::span<const uint8_t> cipher, Bytes& plain) {
  const std::size_t key_bytes = KeyBytes(key);
  plain.clear();
  // The ciphertext must be a whole number of key-size blocks: 768 bytes under a 256-byte key are
  // three blocks, while 700 bytes are refused.
  if (key_bytes == 0 || cipher.size() % key_bytes != 0) return false;
  OwnedPkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1)
    return false;
  plain.reserve(cipher.size());
  for (std::size_t from = 0; from < cipher.size(); from += key_bytes) {
    const std::size_t at = plain.size();
    plain.resize(at + key_bytes);
    std::size_t out = key_bytes;
    if (EVP_PKEY_decrypt(ctx.get(), plain.data() + at, &out, cipher.data() + from, key_bytes) != 1) return false;
    // Each block is given a full key_bytes of room, then cut back to the length OAEP actually
    // returned.
    plain.resize(at + out);
  }
  return true;
}

void HmacSha256(std::string_view key, std::span<const uint8_t> data, uint8_t* out) {
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out, &length);
}

// With length 80 the loop runs three times, appending 32, 32 and then 16 bytes. With length 0 it
// returns an empty string.
std::string PSha256(std::string_view secret, std::string_view seed, std::size_t length) {
  // A(0) = seed, A(i) = HMAC(secret, A(i-1)); output HMAC(secret, A(i) + seed) for i = 1, 2, ...
  std::string out;
  std::array<uint8_t, 32> a{};
  // a starts as A(1) = HMAC(secret, seed).
  HmacSha256(secret, {reinterpret_cast<const uint8_t*>(seed.data()), seed.size()}, a.data());
  Bytes input;
  std::array<uint8_t, 32> block{};
  while (out.size() < length) {
    input.assign(a.begin(), a.end());
    input.insert(input.end(), seed.begin(), seed.end());
    HmacSha256(secret, input, block.data());
    out.append(reinterpret_cast<const char*>(block.data()), std::min(block.size(), length - out.size()));
    // Advances a to the next A(i) for the following round.
    HmacSha256(secret, a, a.data());
  }
  // Both buffers held bytes derived from the secret, so they are wiped before returning.
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(a.data(), a.size());
  return out;
}

bool AesCbc(bool encrypt, std::string_view key, std::string_view iv, std::span<uint8_t> data) {
  // Key length alone picks the cipher: 32 bytes gives AES-256, 16 gives AES-128, and any other
  // length fails.
  const EVP_CIPHER* cipher = key.size() == 32 ? EVP_aes_256_cbc() : key.size() == 16 ? EVP_aes_128_cbc() : nullptr;
  // Without padding, the data must be whole 16-byte blocks and the IV exactly one block.
  if (cipher == nullptr || iv.size() != 16 || data.size() % 16 != 0 || data.size() > INT_MAX) return false;
  OwnedCipherCtx ctx(EVP_CIPHER_CTX_new());
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  int out = 0;
  // With padding off and whole blocks, the update alone handles all the data, and the output
  // length must equal the input. Empty data succeeds without an update.
  return ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
         (data.empty() || EVP_CipherUpdate(ctx.get(), data.data(), &out, data.data(), static_cast<int>(data.size())) == 1) &&
         static_cast<std::size_t>(out) == data.size();
}

// Wipes the signing and encrypting keys when the object is destroyed.
SymmetricKeys::~SymmetricKeys() {
  OPENSSL_cleanse(signing.data(), signing.size());
  OPENSSL_cleanse(encrypting.data(), encrypting.size());
}

void DeriveKeys(const ChannelPolicy& policy, std::string_view client_nonce, std::string_view server_nonce,
                SymmetricKeys& client, SymmetricKeys& server) {
  // One P_SHA256 stream per side is cut in order into the signing key, the encrypting key and the
  // IV.
  const std::size_t length = policy.signing_key + policy.encrypting_key + policy.block;
  const auto split = [&](const std::string& bytes, SymmetricKeys& keys) {
    keys.signing = bytes.substr(0, policy.signing_key);
    keys.encrypting = bytes.substr(policy.signing_key, policy.encrypting_key);
    keys.iv = bytes.substr(policy.signing_key + policy.encrypting_key, policy.block);
  };
  // The server nonce is the secret for the client's keys, and the client nonce is the secret for
  // the server's. So the two sides get different keys from the same pair of nonces.
  std::string bytes = PSha256(server_nonce, client_nonce, length);
  split(bytes, client);
  // The raw stream is wiped after each split, so the only copies left are those in client and
  // server.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes = PSha256(client_nonce, server_nonce, length);
  split(bytes, server);
  OPENSSL_cleanse(bytes.data(), bytes.size());
}

}  // namespace velmora::opcua
