// Choice of the OPC backend by the server definition's name, and the access layer that uses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "io/opc_access.h"
#include "model/ports.h"

namespace velmora {

class SimPlantCache;

// What a backend may use when it creates a server: the station's clock and notifier, the plants
// already running, and the folder of the project whose processor connects.
struct OpcBackendContext {
  const Clock& clock;
  Notifier& notifier;
  SimPlantCache& plants;
  std::string folder;
};

// The server a name stands for, or none:
//   "sim:NAME"      the built-in plant simulator, NAME.plant in the project folder;
//   "opc.tcp://..." an OPC UA server (io/opcua_backend.h);
//   anything else   fails, as a server that cannot be reached does.
std::shared_ptr<OpcServerObject> CreateBackendServer(std::string_view name, const OpcBackendContext& ctx);
// Whether the backend of the name connects to a peer on the network ("opc.tcp://"), so its connect
// may take as long as the peer makes it.
bool BackendConnectsOverNetwork(std::string_view name);

// The access layer over the backends above.
class BackendOpcAccess final : public ForwardingOpcAccess {
 public:
  explicit BackendOpcAccess(OpcBackendContext ctx) : ctx_(std::move(ctx)) {}
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) override {
    return CreateBackendServer(name, ctx_);
  }
  // Network backends connect off the tick; the others (the plant simulator) on the spot.
  OpcServerMaker BackgroundConnect(std::string_view name) override;
  OpcBackendContext& context() { return ctx_; }

 private:
  OpcBackendContext ctx_;
};

}  // namespace velmora
