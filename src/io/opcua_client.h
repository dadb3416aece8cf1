// The OPC UA client: connect, learn the types of nodes, read and write many nodes per request, as text.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/opcua_pki.h"
#include "io/opcua_session.h"
#include "io/opcua_text.h"

namespace velmora::opcua {

struct ClientOptions {
  std::chrono::milliseconds connect_timeout{3000};  // TCP connect and the whole session set-up
  std::chrono::milliseconds request_timeout{3000};  // each request and its response
  uint32_t token_lifetime_ms = 600'000;             // asked for; the server decides
  double session_timeout_ms = 20 * 60 * 1000.0;     // likewise
  double max_age_ms = 500;                          // how old a cached value may be
  ChannelLimits limits;
  std::string session_name = "Velmora Control";
  int unanswered_kept = 0;  // requests without an answer in time that keep the connection (see ChannelOptions)
  std::string user;      // empty: anonymous
  std::string
      password;  // of `user`; sent only encrypted, never written anywhere, only to a server `pki` trusts
  // Channel security: no policy means SecurityPolicy None. Otherwise the endpoint is chosen from
  // GetEndpoints (the most secure of the policy at `least_mode` or above), its certificate must be
  // trusted in `pki`, and the channel is secured with the station's certificate from there. With a
  // user, `pki` judges the certificate the password goes to on any channel (no pki: no password sent).
  const ChannelPolicy* policy = nullptr;
  int32_t least_mode = kSecurityModeNone;
  std::shared_ptr<const Pki> pki;
  std::string thumbprint;  // empty, or the only server certificate accepted (SHA-1, upper-case hex)
};

// What a node's DataType (and, for abstract types, its current value) says about its writes.
struct ItemType {
  StatusCode status = 0;                 // Good, or why the node cannot be an item (BadNodeIdUnknown, ...)
  BuiltinType type = BuiltinType::Null;  // Null: unknown, writes fail
  uint16_t canonical_type = 0;           // VT_*
};

struct WriteItem {
  NodeId node;
  BuiltinType type = BuiltinType::Null;
  std::string_view text;
};

// What the server says of itself: its operation limits (0: none given) and its namespace URIs by index.
struct ServerInfo {
  uint32_t max_nodes_per_read = 0;
  uint32_t max_nodes_per_write = 0;
  std::vector<std::string> namespaces;
};

// Makes the connection to an endpoint: TCP in the station, an in-memory peer in tests.
using Connector = std::function<std::unique_ptr<Stream>(const EndpointAddress& address, Deadline deadline,
                                                        StatusCode& status, std::string& error)>;
std::unique_ptr<Stream> ConnectTcpEndpoint(const EndpointAddress& address, Deadline deadline,
                                           StatusCode& status, std::string& error);

// One connection. Every call returns the status of the request as a whole (Good when the server
// answered); per-node results come back in `out`, one per node, in order.
//
// A request that fails on the connection (timeout, connection lost, broken response, session gone)
// disconnects the client, and every later call fails with BadServerNotConnected until Connect is
// called again. One exception keeps long processor periods working: when the server closed the
// connection while the client was idle, or the session or token ran out in that time, the next call
// first reconnects once, within the connect timeout.
//
// Reads and writes are split into requests of at most the server's MaxNodesPerRead / MaxNodesPerWrite
// nodes (once LearnServer has read them), and a request the server refuses as too many operations or
// too large is split in halves, so one pass serves any number of nodes.
class Client {
 public:
  explicit Client(Connector connector = ConnectTcpEndpoint) : connector_(std::move(connector)) {}
  ~Client() { Disconnect(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  StatusCode Connect(const EndpointAddress& address, const ClientOptions& options);
  // After a lost connection: a new channel, the session reactivated on it when the server still has
  // it (`reactivated`), a new session otherwise.
  StatusCode Reconnect(bool& reactivated);
  // CloseSession and CloseSecureChannel, best effort.
  void Disconnect();
  // Reads the server's operation limits and NamespaceArray (one Read). A limit or array the server
  // does not have stays empty; only a failure of the request itself fails.
  StatusCode LearnServer();
  const ServerInfo& server_info() const { return info_; }
  bool Connected() const { return session_.IsOpen(); }
  const std::string& last_error() const { return last_error_; }
  const Session& session() const { return session_; }
  const EndpointAddress& address() const { return address_; }
  int reconnects() const { return reconnects_; }

  // The DataType and Value attributes of every node, in one Read.
  StatusCode ResolveTypes(std::span<const NodeId> nodes, std::vector<ItemType>& out);
  // The Value attribute of every node, in one Read: status, text and OPC quality each.
  StatusCode ReadValues(std::span<const NodeId> nodes, std::vector<ItemValue>& out);
  // Every text converted to its node's type and written as a Value-only DataValue, in one Write.
  // A text that does not convert is not sent: its result is BadTypeMismatch or BadOutOfRange.
  StatusCode WriteValues(std::span<const WriteItem> items, std::vector<StatusCode>& out);

 private:
  StatusCode Open(bool resume = false, bool* reactivated = nullptr);
  StatusCode OpenOnce(bool resume, bool* reactivated);
  // A new connection to the server, or none with last_error_ set.
  std::unique_ptr<Stream> Dial(StatusCode& status);
  // Finds the endpoint to use among those discovery gives (`endpoints`) and checks the trust of its
  // certificate; the channel's security from it.
  StatusCode ChooseSecurity(ChannelOptions& channel, std::vector<EndpointDescription>& endpoints);
  // What the server's certificate must be bound to: the URL's host, `application_uri`, the pinned thumbprint.
  ServerBinding Binding(const std::string& application_uri) const {
    return {address_.host, application_uri, options_.thumbprint};
  }
  // Ready for a request: connected, reconnected after an idle loss, or the reason it is not.
  StatusCode Ready();
  StatusCode Call(const std::function<Bytes(const RequestHeader&)>& encode, Bytes& response);
  // Read requests for the attributes `ids`, split as the server needs; results in their order.
  StatusCode ReadAttributes(std::span<const ReadValueId> ids, std::vector<DataValue>& results);
  StatusCode ReadBatch(std::span<const ReadValueId> ids, std::vector<DataValue>& results);
  StatusCode WriteBatch(std::span<const WriteValue> values, std::vector<StatusCode>& results);
  // A decoded response whose status says the session or channel is gone.
  StatusCode Lost(StatusCode status, const std::string& why);

  Connector connector_;
  Session session_;
  EndpointAddress address_;
  ClientOptions options_;
  SteadyClock::time_point last_exchange_{};
  int reconnects_ = 0;
  ServerInfo info_;
  std::string last_error_;
};

}  // namespace velmora::opcua
