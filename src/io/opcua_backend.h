// The OPC UA backend of the OPC access layer: "opc.tcp://host:port[/path][?ns=N]" servers.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/opc_access.h"
#include "io/opc_backends.h"
#include "io/opcua_client.h"
#include "io/opcua_connection.h"

namespace velmora {

// The result code of an OPC UA status, as the access layer reports it: S_OK; OPC_E_UNKNOWNITEMID,
// OPC_E_INVALIDITEMID, OPC_E_BADRIGHTS or OPC_E_BADTYPE for what the item itself refuses;
// RPC_E_DISCONNECTED or RPC_S_SERVER_UNAVAILABLE once the connection is gone; E_FAIL otherwise.
OpcResult OpcResultOfStatus(opcua::StatusCode status);

// A server of the given name, connected as the user's settings file (io/opcua_settings.h) says: its
// identity, and whether a lost connection comes back by itself (on unless the file turns it off).
// None when the name is not such a URL, the settings or password file is refused, or the server
// cannot be reached (the reason goes to the message list; a password never does).
std::shared_ptr<OpcServerObject> CreateOpcUaServer(std::string_view name, const OpcBackendContext& ctx);
// The client options and recovery of server `name` as the settings file says (identity, password,
// security, certificate folder, reconnection), or false with the message-list line in `error`.
bool SettingsForServer(std::string_view name, const std::filesystem::path& settings_file,
                       opcua::ClientOptions& options, opcua::RecoveryOptions& recovery, std::string& error);
// The same with the settings file given (tests).
std::shared_ptr<OpcServerObject> ConnectWithSettings(std::string_view name, Notifier& notifier,
                                                     const std::filesystem::path& settings_file,
                                                     opcua::ClientOptions options = {});
// The same with explicit timeouts and limits, the way to connect and whether a lost connection comes
// back on its own (tests, benchmarks).
std::shared_ptr<OpcServerObject> ConnectOpcUaServer(std::string_view name, Notifier& notifier,
                                                    const opcua::ClientOptions& options = {},
                                                    opcua::Connector connector = opcua::ConnectTcpEndpoint,
                                                    opcua::RecoveryOptions recovery = {});

// A group on an OPC UA server: a list of nodes kept by the client (OPC UA has no server-side group).
// An item is added by reading its node's DataType (and Value, for abstract types); the item's type
// is the one its writes take. Every call is one request, or as few as the server's limits allow.
// ReadMany and WriteMany serve a whole pass so, each item keeping its own result. An item given by
// namespace URI ("nsu=") is resolved at every (re)connection, as the server may number its namespaces
// anew. While the connection is being recovered every call fails at once with RPC_E_DISCONNECTED.
class OpcUaGroup final : public OpcItemMgt {
 public:
  using Connection = opcua::Connection;
  explicit OpcUaGroup(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

  OpcResult AddItem(std::string_view item_id, uint32_t& server_handle, uint16_t& canonical_type) override;
  OpcResult Read(uint32_t server_handle, std::string& value, uint16_t& quality) override;
  OpcResult Write(uint32_t server_handle, std::string_view value) override;

  // One Read for all: results[i] and values[i] for handles[i].
  void ReadMany(std::span<const uint32_t> handles, std::vector<OpcItemRead>& values,
                std::vector<OpcResult>& results) override;
  // One Write for all: results[i] for handles[i] written with texts[i].
  void WriteMany(std::span<const uint32_t> handles, std::span<const std::string_view> texts,
                 std::vector<OpcResult>& results) override;

 private:
  struct Item {
    opcua::NodeId node;
    opcua::BuiltinType type;
    std::string by_uri;  // the "nsu=" item ID it was given as, or empty
    bool resolved = true;
  };
  // S_OK, or why the handle cannot be used: not an item, or an "nsu=" item the server no longer has.
  OpcResult Usable(uint32_t handle) const;
  // Resolves the "nsu=" items again after a reconnection.
  void Renumber(const opcua::Client& client);

  std::shared_ptr<Connection> connection_;
  std::vector<Item> items_;
  uint64_t generation_ = 0;
};

}  // namespace velmora
