// RSA encryption of user secrets with OpenSSL's EVP interface.
#include "io/opcua_crypto.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "io/openssl_owned.h"

namespace velmora::opcua {
namespace {


// Wipes a buffer that held a secret before it is freed.
void Wipe(std::string& s) {
  // OPENSSL_cleanse overwrites the bytes in a way that is not optimised away, before the string is
  // cleared.
  OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

}  // namespace

// Exactly the three policies that EncryptUserSecret maps to an OAEP hash.
bool UserSecretPolicySupported(std::string_view policy_uri) {
  return policy_uri == kSecurityPolicyBasic256Sha256 || policy_uri == kSecurityPolicyAes128Sha256RsaOaep ||
         policy_uri == kSecurityPolicyAes256Sha256RsaPss;
}

bool EncryptUserSecret(std::string_view policy_uri, std::string_view server_certificate, std::string_view secret,
                       std::string_view server_nonce, std::string& encrypted, std::string& algorithm,
                       std::string& error) {
  encrypted.clear();
  const EVP_MD* oaep = nullptr;
  // SHA-1 OAEP is used for two policies and SHA-256 OAEP for Aes256_Sha256_RsaPss, and each sets
  // the algorithm URI named in the token.
  if (policy_uri == kSecurityPolicyBasic256Sha256 || policy_uri == kSecurityPolicyAes128Sha256RsaOaep) {
    oaep = EVP_sha1();
    algorithm = "http://www.w3.org/2001/04/xmlenc#rsa-oaep";
  } else if (policy_uri == kSecurityPolicyAes256Sha256RsaPss) {
    oaep = EVP_sha256();
    algorithm = "http://opcfoundation.org/UA/security/rsa-oaep-sha2-256";
  } else {
    error = "the server asks for the password under security policy " + std::string(policy_uri) +
            ", which this station does not use";
    return false;
  }
  const auto* der = reinterpret_cast<const unsigned char*>(server_certificate.data());
  OwnedX509 cert(d2i_X509(nullptr, &der, static_cast<long>(server_certificate.size())));
  if (!cert) {
    error = "the server's certificate does not decode";
    return false;
  }
  OwnedPkey key(X509_get_pubkey(cert.get()));
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
    error = "the server's certificate holds no RSA key";
    return false;
  }
  // OAEP costs 2 × hash size + 2 bytes per block. A 256-byte key gives blocks of 256 − 42 = 214
  // bytes with SHA-1, or 256 − 66 = 190 bytes with SHA-256.
  const std::size_t key_size = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
  const std::size_t overhead = 2 * static_cast<std::size_t>(EVP_MD_get_size(oaep)) + 2;
  if (key_size <= overhead) {
    error = "the server's key is too small to encrypt the password with";
    return false;
  }
  const std::size_t block = key_size - overhead;

  std::string plain;
  // A 4-byte little-endian length counts the secret and the nonce but not itself. An 8-byte secret
  // with a 32-byte nonce gives 40, which is written as the bytes 0x28 00 00 00.
  const auto length = static_cast<uint32_t>(secret.size() + server_nonce.size());
  for (int i = 0; i < 4; ++i) plain.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  plain.append(secret);
  plain.append(server_nonce);

  bool ok = true;
  // Each block gets a new context and a key_size output. For example, 44 bytes of plaintext with a
  // 256-byte key gives one 256-byte ciphertext. The 4-byte prefix means the loop always runs at
  // least once.
  for (std::size_t from = 0; ok && from < plain.size(); from += block) {
    OwnedPkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    std::vector<unsigned char> out(key_size);
    std::size_t out_len = out.size();
    const std::size_t n = std::min(block, plain.size() - from);
    ok = ctx && EVP_PKEY_encrypt_init(ctx.get()) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) == 1 &&
         EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), oaep) == 1 &&
         EVP_PKEY_encrypt(ctx.get(), out.data(), &out_len, reinterpret_cast<const unsigned char*>(plain.data()) + from,
                          n) == 1;
    if (ok) encrypted.append(reinterpret_cast<const char*>(out.data()), out_len);
  }
  // The plaintext is wiped on both success and failure. On failure, any ciphertext already
  // produced is discarded.
  Wipe(plain);
  if (!ok) {
    encrypted.clear();
    error = "the password could not be encrypted with the server's key";
  }
  return ok;
}

}  // namespace velmora::opcua
