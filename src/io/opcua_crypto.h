// OpenSSL for the OPC UA client: a server certificate's public key and secrets encrypted with it.
#pragma once

#include <string>
#include <string_view>

namespace velmora::opcua {

inline constexpr const char* kSecurityPolicyBasic256Sha256 =
    "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";
inline constexpr const char* kSecurityPolicyAes128Sha256RsaOaep =
    "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep";
inline constexpr const char* kSecurityPolicyAes256Sha256RsaPss =
    "http://opcfoundation.org/UA/SecurityPolicy#Aes256_Sha256_RsaPss";

// Whether EncryptUserSecret serves the policy.
bool UserSecretPolicySupported(std::string_view policy_uri);

// A user secret (password) for a user identity token: UInt32 length, the secret, the server's nonce,
// encrypted with the RSA key of the server's DER certificate as the token's security policy asks
// (RSA-OAEP with SHA-1, or SHA-256 for Aes256_Sha256_RsaPss). `algorithm` is the URI the token names.
// False with a reason (which never holds the secret) for an unknown policy or a certificate that is
// not an RSA certificate.
bool EncryptUserSecret(std::string_view policy_uri, std::string_view server_certificate, std::string_view secret,
                       std::string_view server_nonce, std::string& encrypted, std::string& algorithm,
                       std::string& error);

}  // namespace velmora::opcua
