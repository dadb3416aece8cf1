// Server certificates made to order for the tests: any names, key size, key usage, digest or validity.
#pragma once

#include <string>

#include "io/opcua_security.h"

namespace velmora::opcua::testing {

struct CertificateRecipe {
  int bits = 2048;           // the RSA key; below 512 a public key alone is made (no private key)
  std::string dns = "fake";  // subjectAltName entries; empty: none of the kind
  std::string ip;
  std::string uri = "urn:fake";
  std::string key_usage = "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment";
  std::string digest = "SHA256";
  long valid_from_days = -1;
  long valid_days = 365;
  bool malformed_time = false;  // a notAfter that does not parse
};

struct TestCertificate {
  std::string der;
  Pkey key;  // private; null for a key made public only
};

// Aborts the test program when OpenSSL refuses (a fault of the test itself).
TestCertificate MakeCertificate(const CertificateRecipe& recipe);

}  // namespace velmora::opcua::testing
