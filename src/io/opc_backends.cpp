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
  bool networked;     // its connect may wait on a peer, so it runs off the station's thread
};

// A new transport is one more row.
constexpr std::array kBackends{
    Backend{"sim:", &CreateSimServer, false},
    Backend{"opc.tcp://", &CreateOpcUaServer, true},
};

const Backend* BackendOf(std::string_view name) {
  for (const Backend& b : kBackends)
    if (name.substr(0, b.prefix.size()) == b.prefix) return &b;
  return nullptr;
}

}  // namespace

std::shared_ptr<OpcServerObject> CreateBackendServer(std::string_view name, const OpcBackendContext& ctx) {
  const Backend* b = BackendOf(name);
  return b && b->make ? b->make(name, ctx) : nullptr;
}

bool BackendConnectsOverNetwork(std::string_view name) {
  const Backend* b = BackendOf(name);
  return b && b->make && b->networked;
}

OpcServerMaker BackendOpcAccess::BackgroundConnect(std::string_view name) {
  if (!BackendConnectsOverNetwork(name)) return {};
  // The name and folder are copied, as the station's thread goes on changing its own; the clock and the
  // plants are only pointed at: they outlive the workers, which are joined before the access layer goes.
  return [name = std::string(name), clock = &ctx_.clock, plants = &ctx_.plants,
          folder = ctx_.folder](Notifier& lines) {
    return CreateBackendServer(name, OpcBackendContext{*clock, lines, *plants, folder});
  };
}

}  // namespace velmora
