// The station's OPC UA certificate store: own/ (its certificate and private key), trusted/ and rejected/.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "io/opcua_security.h"

namespace velmora::opcua {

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

  // Whether a server's certificate (its DER chain) is trusted: its leaf is in trusted/certs/. When it is
  // not, it is written to rejected/certs/ and the reason names that file and says how to trust it.
  // A trusted certificate naming another application URI than the server gives for itself
  // (`application_uri`, when given) is refused too: it was made for another application.
  bool CheckServer(std::string_view der_chain, std::string& error, std::string_view application_uri = {}) const;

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

}  // namespace velmora::opcua
