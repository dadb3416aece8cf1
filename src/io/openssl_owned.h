// OpenSSL objects owned by std::unique_ptr: each freed by its own OpenSSL function.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace velmora::opcua {

// The free function is a template argument, so each alias gets a stateless deleter of its own
// type.
template <auto Free>
struct OpenSslFree {
  template <class T>
  void operator()(T* object) const {
    // std::unique_ptr calls its deleter only for a non-null pointer, so the free function never
    // receives null.
    Free(object);
  }
};

using OwnedX509 = std::unique_ptr<X509, OpenSslFree<X509_free>>;
using OwnedPkey = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY_free>>;
using OwnedPkeyCtx = std::unique_ptr<EVP_PKEY_CTX, OpenSslFree<EVP_PKEY_CTX_free>>;
using OwnedMdCtx = std::unique_ptr<EVP_MD_CTX, OpenSslFree<EVP_MD_CTX_free>>;
using OwnedCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, OpenSslFree<EVP_CIPHER_CTX_free>>;
using OwnedBio = std::unique_ptr<BIO, OpenSslFree<BIO_free>>;
using OwnedExtension = std::unique_ptr<X509_EXTENSION, OpenSslFree<X509_EXTENSION_free>>;
using OwnedNames = std::unique_ptr<GENERAL_NAMES, OpenSslFree<GENERAL_NAMES_free>>;

}  // namespace velmora::opcua
