// OPC UA servers, groups and items behind the OPC access layer.
#include "io/opcua_backend.h"

#include "io/opcua_settings.h"
#include "io/opcua_status.h"

namespace velmora {

namespace ua = opcua;

namespace {

// Hands out OpcUaGroup objects that all share this server's one connection. The group handle is a
// running count: the first group gets 1, the second 2.
class OpcUaServer final : public OpcServerObject {
 public:
  explicit OpcUaServer(std::shared_ptr<OpcUaGroup::Connection> connection)
      : connection_(std::move(connection)) {}

  // The group name and the second argument are not used. item_mgt is cleared first, so on failure
  // the caller holds no group. If Use does not run the lambda, `connected` stays false and the
  // call also returns RPC_E_DISCONNECTED.
  OpcResult AddGroup(std::string_view, uint32_t, std::shared_ptr<OpcItemMgt>& item_mgt,
                     uint32_t& server_group_handle) override {
    item_mgt.reset();
    bool connected = false;
    connection_->Use([&](ua::Client& client) { connected = client.Connected(); });
    if (!connected) return kRPC_E_DISCONNECTED;
    item_mgt = std::make_shared<OpcUaGroup>(connection_);
    server_group_handle = ++groups_;
    return kS_OK;
  }

 private:
  // Shared with every group made here, so they all see the same reconnection generation and
  // notifier.
  std::shared_ptr<OpcUaGroup::Connection> connection_;
  uint32_t groups_ = 0;
};

}  // namespace

// Any Good status maps to S_OK before the switch. The switch goes by StatusBase(status), not the
// full code. Timeouts map to RPC_S_SERVER_UNAVAILABLE rather than RPC_E_DISCONNECTED. A status
// that IsConnectionLost recognises, but that is not listed, still counts as disconnected.
OpcResult OpcResultOfStatus(ua::StatusCode status) {
  if (ua::IsGood(status)) return kS_OK;
  switch (ua::StatusBase(status)) {
    case ua::kBadNodeIdUnknown:
      return kOPC_E_UNKNOWNITEMID;
    case ua::kBadNodeIdInvalid:
      return kOPC_E_INVALIDITEMID;
    case ua::kBadNotWritable:
    case ua::kBadNotReadable:
    case ua::kBadUserAccessDenied:
    case ua::kBadWriteNotSupported:
      return kOPC_E_BADRIGHTS;
    case ua::kBadTypeMismatch:
    case ua::kBadOutOfRange:
      return kOPC_E_BADTYPE;
    case ua::kBadTimeout:
    case ua::kBadRequestTimeout:
      return kRPC_S_SERVER_UNAVAILABLE;
    case ua::kBadServerNotConnected:
    case ua::kBadConnectionClosed:
    case ua::kBadCommunicationError:
    case ua::kBadSecureChannelClosed:
      return kRPC_E_DISCONNECTED;
    default:
      return ua::IsConnectionLost(status) ? kRPC_E_DISCONNECTED : kE_FAIL;
  }
}

// Reads the settings from ua::SettingsPath(); every refusal or connect failure goes to
// ctx.notifier's message list.
std::shared_ptr<OpcServerObject> CreateOpcUaServer(std::string_view name, const OpcBackendContext& ctx) {
  return ConnectWithSettings(name, ctx.notifier, ua::SettingsPath());
}

bool SettingsForServer(std::string_view name, const std::filesystem::path& settings_file,
                       ua::ClientOptions& options, ua::RecoveryOptions& recovery, std::string& error) {
  ua::SettingsFile settings;
  if (!ua::LoadSettings(settings_file, settings, error)) return false;
  const ua::ServerSettings s = settings.For(name);
  // A server without a section gets the defaults from For(name), so the message tells apart a
  // section that says None from no section at all.
  if (settings.require_security && s.policy == "None") {
    error = std::string(name) + ": refused: " + settings_file.string() +
            " says require-security=on, and this server " +
            (settings.Has(name) ? "has policy None" : "has no section there") + "; give it a section [" +
            ua::ServerKey(name) + "] with policy=Basic256Sha256 and mode=SignAndEncrypt";
    return false;
  }
  if (s.policy != "None") {
    options.policy = ua::ChannelPolicyByName(s.policy);
    // Any mode text other than "SignAndEncrypt" gives Sign.
    options.least_mode = s.mode == "SignAndEncrypt" ? ua::kSecurityModeSignAndEncrypt : ua::kSecurityModeSign;
    // An unknown policy name makes ChannelPolicyByName return nullptr and ends the call with that
    // name in `error`.
    if (options.policy == nullptr) {
      error = std::string(name) + ": security policy " + s.policy;
      return false;
    }
  }
  // A secured channel, and any password, go only to a server whose certificate the folder trusts.
  if (s.policy != "None" || !s.user.empty()) {
    // An empty pki setting falls back to ua::DefaultPkiPath().
    auto pki = std::make_shared<ua::Pki>(settings.pki.empty() ? ua::DefaultPkiPath() : settings.pki);
    if (!pki->LoadOwn(error)) {
      error = std::string(name) + ": " + error;
      return false;
    }
    options.pki = std::move(pki);
  }
  // Copied even when empty, so whatever thumbprint `options` held before is replaced.
  options.thumbprint = s.thumbprint;
  if (!s.user.empty()) {
    // The password is read into options.password before options.user is set. The error line names
    // the user and the file's error, never the password.
    if (!ua::ReadPasswordFile(s.password_file, options.password, error)) {
      error = std::string(name) + ": user " + s.user + ": " + error;
      return false;
    }
    options.user = s.user;
  }
  recovery.enabled = s.reconnect;
  // One request the server leaves unanswered fails alone; a second in a row counts as a lost connection.
  if (s.reconnect) options.unanswered_kept = 1;
  return true;
}

// `options` is taken by value, so the caller's timeouts and limits survive. SettingsForServer
// overwrites only the fields the settings file governs.
std::shared_ptr<OpcServerObject> ConnectWithSettings(std::string_view name, Notifier& notifier,
                                                     const std::filesystem::path& settings_file,
                                                     ua::ClientOptions options) {
  ua::RecoveryOptions recovery;
  std::string error;
  if (!SettingsForServer(name, settings_file, options, recovery, error)) {
    notifier.MessageList(error);
    return nullptr;
  }
  return ConnectOpcUaServer(name, notifier, options, ua::ConnectTcpEndpoint, recovery);
}

// The name must parse as an endpoint address. A server object is returned only after Connect gives
// kGood; otherwise the connection's last_error goes to the message list.
std::shared_ptr<OpcServerObject> ConnectOpcUaServer(std::string_view name, Notifier& notifier,
                                                    const ua::ClientOptions& options, ua::Connector connector,
                                                    ua::RecoveryOptions recovery) {
  ua::EndpointAddress address;
  std::string error;
  if (!ua::ParseEndpointAddress(name, address, error)) {
    notifier.MessageList(std::string(name) + ": " + error);
    return nullptr;
  }
  auto connection = std::make_shared<OpcUaGroup::Connection>(std::move(connector), address, notifier, recovery);
  if (connection->Connect(options) != ua::kGood) {
    notifier.MessageList(connection->last_error());
    return nullptr;
  }
  return std::make_shared<OpcUaServer>(std::move(connection));
}

// Runs at most once per connection generation. Items without an "nsu=" ID are skipped. A failed
// resolution marks the item unresolved but keeps its old node; Usable then reports it as
// OPC_E_UNKNOWNITEMID until a later generation resolves it again.
void OpcUaGroup::Renumber(const ua::Client& client) {
  if (generation_ == connection_->generation()) return;
  generation_ = connection_->generation();
  const auto& address = connection_->address();
  for (Item& item : items_) {
    if (item.by_uri.empty()) continue;
    std::string error;
    ua::NodeId node;
    item.resolved = ua::ResolveNodeIdText(item.by_uri, address.default_ns, client.server_info().namespaces, node, error);
    if (item.resolved)
      item.node = std::move(node);
    else
      connection_->notifier().MessageList(address.url + ": item ID \"" + item.by_uri + "\": " + error);
  }
}

// `result` starts as RPC_E_DISCONNECTED for the case where Use does not run the lambda. Renumber
// runs first so the namespace table used here matches the one existing items were resolved with.
OpcResult OpcUaGroup::AddItem(std::string_view item_id, uint32_t& server_handle, uint16_t& canonical_type) {
  OpcResult result = kRPC_E_DISCONNECTED;
  connection_->Use([&](ua::Client& client) {
    Renumber(client);
    const auto& address = connection_->address();
    Notifier& notifier = connection_->notifier();
    ua::NodeId node;
    std::string error;
    if (!ua::ResolveNodeIdText(item_id, address.default_ns, client.server_info().namespaces, node, error)) {
      notifier.MessageList(address.url + ": item ID \"" + std::string(item_id) + "\": " + error);
      result = kOPC_E_INVALIDITEMID;
      return;
    }
    std::vector<ua::ItemType> types;
    client.ResolveTypes({&node, 1}, types);
    const ua::StatusCode status = types.at(0).status;
    if (status != ua::kGood) {
      // For a lost connection the client's own error text is more useful than the status name.
      notifier.MessageList(address.url + ": item ID \"" + std::string(item_id) + "\" (" + ua::NodeIdText(node) +
                           "): " +
                           (ua::IsConnectionLost(status) || status == ua::kBadServerNotConnected
                                ? client.last_error()
                                : ua::StatusText(status)));
      result = OpcResultOfStatus(status);
      return;
    }
    std::string by_uri;
    if (item_id.substr(0, 4) == "nsu=") by_uri = std::string(item_id);
    // Only IDs starting "nsu=" keep their text for Renumber. The handle is the list size after the
    // push, so handles are 1-based positions: the third item added gets 3.
    items_.push_back({node, types[0].type, std::move(by_uri), true});
    server_handle = static_cast<uint32_t>(items_.size());
    canonical_type = types[0].canonical_type;
    result = kS_OK;
  });
  return result;
}

// value and quality are written only on success; on failure the caller's variables keep what they
// held.
OpcResult OpcUaGroup::Read(uint32_t server_handle, std::string& value, uint16_t& quality) {
  std::vector<OpcItemRead> values;
  std::vector<OpcResult> results;
  ReadMany({&server_handle, 1}, values, results);
  if (Succeeded(results[0])) {
    value = std::move(values[0].Value);
    quality = values[0].Quality;
  }
  return results[0];
}

OpcResult OpcUaGroup::Write(uint32_t server_handle, std::string_view value) {
  std::vector<OpcResult> results;
  WriteMany({&server_handle, 1}, {&value, 1}, results);
  return results[0];
}

// Handle 0, and any handle past the list, is invalid; with two items, handle 2 means items_[1].
OpcResult OpcUaGroup::Usable(uint32_t handle) const {
  if (handle < 1 || handle > items_.size()) return kOPC_E_INVALIDHANDLE;
  return items_[handle - 1].resolved ? kS_OK : kOPC_E_UNKNOWNITEMID;
}

// Every result starts as OPC_E_INVALIDHANDLE, and only usable handles go into the request. `asked`
// maps reply index k back to handle index i. Example: with two items and handles {2, 9, 1}, nodes
// are items 2 and 1, asked = {0, 2}, and results[1] stays invalid.
void OpcUaGroup::ReadMany(std::span<const uint32_t> handles, std::vector<OpcItemRead>& values,
                          std::vector<OpcResult>& results) {
  values.assign(handles.size(), OpcItemRead{});
  results.assign(handles.size(), kOPC_E_INVALIDHANDLE);
  const bool ran = connection_->Use([&](ua::Client& client) {
    Renumber(client);
    std::vector<ua::NodeId> nodes;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      results[i] = Usable(handles[i]);
      if (Failed(results[i])) continue;
      nodes.push_back(items_[handles[i] - 1].node);
      asked.push_back(i);
    }
    // No request at all when no handle is usable.
    if (nodes.empty()) return;
    std::vector<ua::ItemValue> read;
    client.ReadValues(nodes, read);
    for (std::size_t k = 0; k < asked.size(); ++k) {
      const std::size_t i = asked[k];
      results[i] = OpcResultOfStatus(read[k].status);
      if (Failed(results[i])) continue;
      values[i].Value = std::move(read[k].text);
      values[i].Quality = read[k].quality;
    }
  });
  // When the lambda did not run, every handle that names an item, resolved or not, becomes
  // RPC_E_DISCONNECTED; invalid handles keep their code.
  if (!ran)
    for (std::size_t i = 0; i < handles.size(); ++i)
      if (Usable(handles[i]) != kOPC_E_INVALIDHANDLE) results[i] = kRPC_E_DISCONNECTED;
}

// Pairs handles with texts only up to the shorter span: 3 handles with 2 texts leave results[2] as
// OPC_E_INVALIDHANDLE. Each write carries the item's stored type, the one its text is written as.
void OpcUaGroup::WriteMany(std::span<const uint32_t> handles, std::span<const std::string_view> texts,
                           std::vector<OpcResult>& results) {
  results.assign(handles.size(), kOPC_E_INVALIDHANDLE);
  const bool ran = connection_->Use([&](ua::Client& client) {
    Renumber(client);
    std::vector<ua::WriteItem> writes;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < handles.size() && i < texts.size(); ++i) {
      results[i] = Usable(handles[i]);
      if (Failed(results[i])) continue;
      const Item& item = items_[handles[i] - 1];
      writes.push_back({item.node, item.type, texts[i]});
      asked.push_back(i);
    }
    if (writes.empty()) return;
    std::vector<ua::StatusCode> written;
    client.WriteValues(writes, written);
    for (std::size_t k = 0; k < asked.size(); ++k) results[asked[k]] = OpcResultOfStatus(written[k]);
  });
  if (!ran)
    for (std::size_t i = 0; i < handles.size() && i < texts.size(); ++i)
      if (Usable(handles[i]) != kOPC_E_INVALIDHANDLE) results[i] = kRPC_E_DISCONNECTED;
}

}  // namespace velmora
