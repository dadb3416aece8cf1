// The station's OPC UA certificate store: own/ (its certificate and private key), trusted/ and rejected/.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "io/opcua_security.h"

namespace velmora::opcua {

// What a server's certificate must be bound to.
struct ServerBinding {
  std::string host;             // the host of the URL connected to: a DNS or IP entry of the certificate
  std::string application_uri;  // the server's own, when known: the URI entry of the certificate
  std::string thumbprint;       // empty, or the only SHA-1 thumbprint (upper-case hex) accepted
};

// The folder laid out as OPC UA stacks do:
//   own/certs/velmora_station.der     the station's application instance certificate
//   own/private/velmora_station.pem   its private key (owner-only, the folder too)
//   trusted/certs/                    server certificates the station trusts (DER, any file name)
//   rejected/certs/                   server certificates met but not trusted, to be moved to trusted/
class Pki {
 public:
  explicit Pki(std::filesystem::path root) : root_(std::move(root)) {}

  // Loads the station's certificate and key, creating both on first use: a self-signed RSA 2048
  // SHA-256 certificate whose subjectAltName holds the application URI and the host name. False with
  // the reason (never key material) when the folder cannot be made or the files are not usable.
  bool LoadOwn(std::string& error);

  // Whether a server's certificate (its DER chain) is trusted: its leaf is in trusted/certs/ (the folder
  // and the file the user's own and unchangeable by others, no symbolic link followed). When it is not,
  // it is written to rejected/certs/ and the reason names that file and says how to trust it. A trusted
  // certificate is refused too when it is out of its validity (or its times do not parse), is not
  // bound to the server (no subjectAltName DNS or IP entry equal to the host; no URI entry, or another
  // than the server's application URI), has an RSA key outside 2048-4096 bits, a keyUsage without
  // digitalSignature and keyEncipherment, or a signature weaker than SHA-256; with a pinned thumbprint
  // any other certificate is refused. Each reason names the file and what the operator does about it.
  bool CheckServer(std::string_view der_chain, const ServerBinding& binding, std::string& error) const;

  const std::filesystem::path& root() const { return root_; }
  const std::string& certificate() const { return certificate_; }  // DER
  const Pkey& private_key() const { return key_; }
  const std::string& application_uri() const { return application_uri_; }

 private:
  std::filesystem::path root_;
  std::string certificate_;
  Pkey key_;
  std::string application_uri_;
};

// $XDG_DATA_HOME/velmora/pki, or ~/.local/share/velmora/pki.
std::filesystem::path DefaultPkiPath();

// urn:HOST:velmora:station, the URI the station's certificate names.
std::string StationApplicationUri();

// The URI entry of a DER certificate's subjectAltName; empty when it has none.
std::string CertificateUri(std::string_view der);

// The SHA-1 thumbprint of a DER certificate as upper-case hex.
std::string ThumbprintHex(std::string_view der);

}  // namespace velmora::opcua
