// Certificates for the tests, made with OpenSSL as the station makes its own.
#include "opcua_test_certificates.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <memory>

namespace velmora::opcua::testing {
namespace {

// Any OpenSSL refusal aborts the test program outright, with no error text.
void Check(bool ok) {
  if (!ok) std::abort();
}

// A public RSA key of `bits` bits that OpenSSL would not generate: any odd modulus serves.
Pkey PublicOnlyKey(int bits) {
  // The modulus gets its top and bottom bits set: bits = 256 gives 2^255 + 1, which is exactly 256
  // bits long and odd; the exponent is 65537.
  std::unique_ptr<BIGNUM, decltype(&BN_free)> n(BN_new(), BN_free), e(BN_new(), BN_free);
  Check(BN_set_bit(n.get(), bits - 1) == 1 && BN_set_bit(n.get(), 0) == 1 &&
        BN_set_word(e.get(), 65537) == 1);
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
  Check(OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) == 1 &&
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) == 1);
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                 OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  // The key is built from n and e alone as a public key, so it has no private part to sign with.
  Check(ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) == 1);
  return SharePkey(key);
}

// An empty value adds no extension; otherwise the text is parsed in OpenSSL's extension config
// syntax, with the certificate as both its own issuer and subject.
void Extend(X509* cert, int nid, const std::string& value) {
  if (value.empty()) return;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1);
  // X509_add_ext stores its own copy, so the parsed extension is freed here.
  X509_EXTENSION_free(ext);
}

}  // namespace

// Builds, signs and DER-encodes one certificate from the recipe; on any OpenSSL failure it aborts
// through Check.
TestCertificate MakeCertificate(const CertificateRecipe& recipe) {
  TestCertificate out;
  // Below 512 bits no real key is generated: a public-only key of that size is made instead.
  const bool public_only = recipe.bits < 512;
  out.key = public_only ? PublicOnlyKey(recipe.bits) : SharePkey(EVP_RSA_gen(static_cast<unsigned>(recipe.bits)));
  // A key too small to sign with has its certificate signed by another.
  static const Pkey issuer = SharePkey(EVP_RSA_gen(2048));
  const Pkey& signer = public_only ? issuer : out.key;
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  // Version value 2 is X.509 v3, which the subjectAltName and keyUsage extensions need.
  Check(cert && out.key && X509_set_version(cert.get(), 2) == 1);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
  // Validity is counted in days from now: the defaults -1 and 365 give a notBefore one day ago and
  // a notAfter 364 days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), recipe.valid_from_days * 24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), (recipe.valid_from_days + recipe.valid_days) * 24 * 3600);
  // Applied after the offsets, so this fixed text replaces the notAfter they set.
  if (recipe.malformed_time) Check(ASN1_STRING_set(X509_getm_notAfter(cert.get()), "99991399999999Z", -1) == 1);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Fake server"),
                             -1, -1, 0);
  // The issuer name equals the subject even when the shared issuer key signs.
  X509_set_issuer_name(cert.get(), name);
  Check(X509_set_pubkey(cert.get(), out.key.get()) == 1);
  std::string names;
  // Joins the non-empty names with commas: the defaults give "URI:urn:fake,DNS:fake", with no IP
  // entry.
  const auto add = [&](const char* kind, const std::string& value) {
    if (!value.empty()) names += (names.empty() ? "" : ",") + std::string(kind) + ":" + value;
  };
  add("URI", recipe.uri);
  add("DNS", recipe.dns);
  add("IP", recipe.ip);
  Extend(cert.get(), NID_subject_alt_name, names);
  Extend(cert.get(), NID_key_usage, recipe.key_usage);
  // The digest is looked up by its name in the recipe.
  Check(X509_sign(cert.get(), signer.get(), EVP_get_digestbyname(recipe.digest.c_str())) > 0);
  unsigned char* der = nullptr;
  const int n = i2d_X509(cert.get(), &der);
  Check(n > 0);
  // The DER bytes are copied into the result before OpenSSL's buffer is freed.
  out.der.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  // A public-only key is dropped, so key is null, as TestCertificate documents.
  if (public_only) out.key.reset();
  return out;
}

}  // namespace velmora::opcua::testing
