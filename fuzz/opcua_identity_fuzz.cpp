// libFuzzer target: server certificates met when a password is encrypted, servers.conf texts, nsu= item IDs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/opcua_crypto.h"
#include "io/opcua_settings.h"
#include "io/opcua_text.h"

namespace {

using namespace velmora::opcua;

// The input split at its first NUL: the part before it and the rest.
std::pair<std::string_view, std::string_view> Halves(std::string_view in) {
  const auto nul = in.find('\0');
  if (nul == std::string_view::npos) return {in, {}};
  return {in.substr(0, nul), in.substr(nul + 1)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {  // a server certificate as GetEndpoints or CreateSession carry it
      std::string encrypted, algorithm, error;
      const auto [certificate, nonce] = Halves(in);
      EncryptUserSecret(kSecurityPolicyBasic256Sha256, certificate, "password", nonce, encrypted, algorithm, error);
      break;
    }
    case 1: {
      SettingsFile settings;
      std::string error;
      if (ParseSettings(in, "/fuzz/servers.conf", settings, error)) settings.For("opc.tcp://plant:4840");
      break;
    }
    default: {  // an item ID and a NamespaceArray, one URI a line
      const auto [item, array] = Halves(in);
      std::vector<std::string> namespaces;
      std::string_view rest = array;
      while (!rest.empty()) {
        const auto nl = rest.find('\n');
        namespaces.emplace_back(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
      }
      NodeId node;
      std::string error;
      if (ResolveNodeIdText(item, 1, namespaces, node, error)) NodeIdText(node);
      break;
    }
  }
  return 0;
}
