// The table of backends by server name prefix.
#include "io/opc_backends.h"

#include <array>

#include "io/opcua_backend.h"
#include "io/sim_backend.h"

namespace velmora {
namespace {

// Makes the server of a full name (prefix included); none when it cannot.
using BackendMaker = std::shared_ptr<OpcServerObject> (*)(std::string_view name, const OpcBackendContext& ctx);

struct Backend {
  std::string_view prefix;
  BackendMaker make;  // none: the prefix is reserved and its servers cannot be created
};

// A new transport is one more row.
constexpr std::array kBackends{
    Backend{"sim:", &CreateSimServer},
    Backend{"opc.tcp://", &CreateOpcUaServer},
};

}  // namespace

std::shared_ptr<OpcServerObject> CreateBackendServer(std::string_view name, const OpcBackendContext& ctx) {
  for (const Backend& b : kBackends) {
    if (name.substr(0, b.prefix.size()) != b.prefix) continue;
    if (b.make == nullptr) return nullptr;
    return b.make(name, ctx);
  }
  return nullptr;
}

}  // namespace velmora
