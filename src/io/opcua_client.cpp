// The OPC UA client: connection, idle-loss reconnection, batched type resolution, reads and writes.
#include "io/opcua_client.h"

#include <algorithm>
#include <exception>

#include "io/opcua_endpoints.h"
#include "io/opcua_status.h"

namespace velmora::opcua {

// The default Connector: it dials only the host and port of the address, and the URL is not used
// for the TCP connection.
std::unique_ptr<Stream> ConnectTcpEndpoint(const EndpointAddress& address, Deadline deadline,
                                           StatusCode& status, std::string& error) {
  return ConnectTcp(address.host, address.port, deadline, status, error);
}

// Disconnect runs first so an earlier session is closed before the address and options are
// replaced. The reconnect count restarts at zero, and Open without resume always asks for a new
// session.
StatusCode Client::Connect(const EndpointAddress& address, const ClientOptions& options) {
  Disconnect();
  address_ = address;
  options_ = options;
  reconnects_ = 0;
  return Open();
}

namespace {

// Ns=0 nodes of the server object that LearnServer reads.
constexpr uint32_t kMaxNodesPerReadNode = 11705;
constexpr uint32_t kMaxNodesPerWriteNode = 11707;
constexpr uint32_t kNamespaceArrayNode = 2255;

// A request refused for its size or count, which smaller requests may pass.
bool SplitHelps(StatusCode s) {
  // Only these three refusals make ReadAttributes and WriteBatch halve a request. The comparison
  // is on StatusBase, so extra bits in the code do not stop the split. Any other failure is
  // returned as it is.
  return StatusBase(s) == kBadTooManyOperations || StatusBase(s) == kBadRequestTooLarge ||
         StatusBase(s) == kBadEncodingLimitsExceeded;
}

// Gives 0, which the batch code reads as "no limit", for a missing, array, bad or over-32-bit
// value, and for one that is not held as the uint64_t alternative. For example, 5000 gives 5000,
// while 4294967296 gives 0, so requests are not split by count.
uint32_t LimitOf(const DataValue& dv) {
  if (!dv.has_value || dv.value.is_array || IsBad(dv.status)) return 0;
  if (const auto* u = std::get_if<uint64_t>(&dv.value.value)) return *u > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(*u);
  return 0;
}

}  // namespace

// The session is dropped rather than closed, and Open then runs with resume set, so the Session
// may reactivate the old session on a new channel. `reactivated` is cleared first, so it stays
// false on failures that return before OpenOnce sets it, such as a failed dial or security check.
StatusCode Client::Reconnect(bool& reactivated) {
  reactivated = false;
  session_.Drop();
  ++reconnects_;
  return Open(true, &reactivated);
}

// Uses ReadBatch, so the three ids go out as one request and are never split. Results come back in
// the order of `ids`, and info_ is reset only after the request succeeds, so a failed request
// keeps the previous limits.
StatusCode Client::LearnServer() {
  const ReadValueId ids[] = {{NodeId::Numeric(0, kMaxNodesPerReadNode), kAttributeValue},
                             {NodeId::Numeric(0, kMaxNodesPerWriteNode), kAttributeValue},
                             {NodeId::Numeric(0, kNamespaceArrayNode), kAttributeValue}};
  std::vector<DataValue> results;
  const StatusCode status = ReadBatch(ids, results);
  if (status != kGood) return status;
  info_ = ServerInfo{};
  info_.max_nodes_per_read = LimitOf(results[0]);
  info_.max_nodes_per_write = LimitOf(results[1]);
  // The namespaces are taken only from a good String array; otherwise they stay empty after the
  // reset above.
  const DataValue& ns = results[2];
  if (ns.has_value && ns.value.is_array && ns.value.type == BuiltinType::String && !IsBad(ns.status))
    info_.namespaces = ns.value.strings;
  return kGood;
}

// The deadline is connect_timeout from now. If the connector returns no stream but leaves the
// status Good, BadCommunicationError is put in its place, so callers never get Good without a
// stream.
std::unique_ptr<Stream> Client::Dial(StatusCode& status) {
  status = kGood;
  std::string error;
  auto stream = connector_(address_, SteadyClock::now() + options_.connect_timeout, status, error);
  if (!stream) {
    last_error_ = address_.url + ": " + (error.empty() ? "cannot connect" : error);
    if (status == kGood) status = kBadCommunicationError;
  }
  return stream;
}

// Discovery uses a stream of its own, handed to Discover, so a secured open dials twice: once here
// and once in OpenOnce. The checks run in order: an endpoint is chosen, the station must have a
// certificate, and the server certificate must pass the trust check for the URL host, the
// endpoint's application URI and the thumbprint. Only after all of them is the channel security
// filled in.
StatusCode Client::ChooseSecurity(ChannelOptions& channel, std::vector<EndpointDescription>& endpoints) {
  StatusCode status = kGood;
  auto stream = Dial(status);
  if (!stream) return status;
  if (status = session_.Discover(std::move(stream), channel, endpoints); status != kGood) {
    last_error_ = address_.url + ": " + session_.last_error();
    return status;
  }
  SecurityChoice choice;
  choice.policy = options_.policy;
  choice.least_mode = options_.least_mode;
  choice.user = options_.user;
  EndpointChoice chosen;
  std::string error;
  if (!ChooseEndpoint(endpoints, choice, chosen, error)) {
    last_error_ = address_.url + ": " + error;
    return kBadSecurityPolicyRejected;
  }
  if (!options_.pki || options_.pki->certificate().empty()) {
    last_error_ = address_.url + ": the station has no certificate of its own";
    return kBadConfigurationError;
  }
  if (!options_.pki->CheckServer(chosen.endpoint.server_certificate, Binding(chosen.endpoint.application_uri),
                                 error)) {
    last_error_ = address_.url + ": " + error;
    return kBadCertificateUntrusted;
  }
  channel.security.policy = options_.policy;
  // Encryption is set only when the chosen endpoint's mode is SignAndEncrypt.
  channel.security.encrypt = chosen.endpoint.security_mode == kSecurityModeSignAndEncrypt;
  channel.security.own_certificate = options_.pki->certificate();
  channel.security.own_key = options_.pki->private_key();
  channel.security.server_certificate = chosen.endpoint.server_certificate;
  return kGood;
}

// Any std::exception from OpenOnce drops the session and becomes BadInternalError, with the
// exception text in last_error_.
StatusCode Client::Open(bool resume, bool* reactivated) {
  // Connects run on threads of their own: what goes wrong is a failed connect, never a thrown exception.
  try {
    return OpenOnce(resume, reactivated);
  } catch (const std::exception& e) {
    session_.Drop();
    last_error_ = address_.url + ": the connection failed inside the station: " + e.what();
    return kBadInternalError;
  }
}

// last_error_ is cleared first, so a successful open leaves it empty.
StatusCode Client::OpenOnce(bool resume, bool* reactivated) {
  last_error_.clear();
  ChannelOptions channel;
  channel.endpoint_url = address_.url;
  channel.timeout = options_.request_timeout;
  channel.requested_lifetime_ms = options_.token_lifetime_ms;
  channel.limits = options_.limits;
  channel.unanswered_kept = options_.unanswered_kept;
  SessionOptions session;
  session.session_name = options_.session_name;
  session.user = options_.user;
  session.password = options_.password;
  session.requested_timeout_ms = options_.session_timeout_ms;
  if (options_.pki) {
    // The lambda keeps its own shared_ptr to the pki and captures `this` for Binding. The check
    // therefore uses the client's address_ and options_ as they are when the session calls it.
    session.check_server = [pki = options_.pki, this](std::string_view certificate, const std::string& uri,
                                                      std::string& error) {
      return pki->CheckServer(certificate, Binding(uri), error);
    };
  }
  // ChooseSecurity has already returned BadConfigurationError when pki is null or has no
  // certificate, so pki is set when application_uri is read here.
  if (options_.policy != nullptr) {
    if (const StatusCode s = ChooseSecurity(channel, session.discovered); s != kGood) return s;
    session.application_uri = options_.pki->application_uri();
  }
  StatusCode status = kGood;
  auto stream = Dial(status);
  if (!stream) return status;
  bool resumed = false;
  // With resume, Session::Resume reports whether the old session was reactivated; otherwise a
  // fresh session is opened.
  status = resume ? session_.Resume(std::move(stream), channel, session, resumed)
                  : session_.Open(std::move(stream), channel, session);
  // Written even when the open fails, so the caller always sees the Session's answer.
  if (reactivated != nullptr) *reactivated = resumed;
  if (status != kGood) {
    last_error_ = address_.url + ": " + session_.last_error();
    return status;
  }
  // Starts the idle clock that Ready measures against.
  last_exchange_ = SteadyClock::now();
  return kGood;
}

void Client::Disconnect() {
  session_.Close();
}

// When not open, the earlier error is kept if there is one. The session limit is 90% of the
// revised session timeout, and the token limit is the revised token lifetime. For example, with a
// timeout of 1,200,000 ms and a lifetime of 600,000 ms, a reconnect happens after 600,000 ms idle.
// The expiry test applies only when the revised timeout is above 0. Recovery uses Open() without
// resume, so it gets a new session and no reactivation.
StatusCode Client::Ready() {
  if (!session_.IsOpen()) {
    if (last_error_.empty()) last_error_ = "not connected";
    return kBadServerNotConnected;
  }
  const auto idle = SteadyClock::now() - last_exchange_;
  const bool closed = session_.channel().BrokenWhileIdle();
  const auto session_limit = std::chrono::duration<double, std::milli>(session_.revised_timeout_ms() * 0.9);
  const auto token_limit = std::chrono::milliseconds(session_.channel().token().revised_lifetime_ms);
  const bool expired = session_.revised_timeout_ms() > 0 && (idle >= session_limit || idle >= token_limit);
  if (!closed && !expired) return kGood;
  session_.Drop();
  ++reconnects_;
  return Open();
}

// Only a successful exchange moves last_exchange_; a failure records the Session's error.
StatusCode Client::Call(const std::function<Bytes(const RequestHeader&)>& encode, Bytes& response) {
  const StatusCode status = session_.Call(encode, response);
  if (status != kGood) {
    last_error_ = address_.url + ": " + session_.last_error();
    return status;
  }
  last_exchange_ = SteadyClock::now();
  return kGood;
}

// The session is dropped only for statuses that IsConnectionLost accepts. Any other decode failure
// keeps the connection, so Connected() stays true and a split may still be tried.
StatusCode Client::Lost(StatusCode status, const std::string& why) {
  last_error_ = address_.url + ": " + why;
  if (IsConnectionLost(status)) session_.Drop();
  return status;
}

// One Read request. The decoder is given ids.size() as the count of results it must find.
StatusCode Client::ReadBatch(std::span<const ReadValueId> ids, std::vector<DataValue>& results) {
  StatusCode status = Ready();
  Bytes response;
  if (status == kGood)
    status = Call([&](const RequestHeader& h) { return EncodeReadRequest(h, options_.max_age_ms, ids); },
                  response);
  if (status == kGood) {
    const DecodeOutcome r = DecodeReadResponse(response, ids.size(), results);
    if (r.status != kGood) status = Lost(r.status, "Read: " + r.error);
  }
  return status;
}

// With a limit of 0, everything goes in one chunk. A refusal that SplitHelps accepts, on a
// connection that is still open, is retried as two recursive halves, and each half chunks and
// halves again. For example, 10 refused ids become 5 and 5, and a refused 5 becomes 2 and 3. The
// first failure returns at once, leaving `results` partly filled.
StatusCode Client::ReadAttributes(std::span<const ReadValueId> ids, std::vector<DataValue>& results) {
  results.clear();
  results.reserve(ids.size());
  const std::size_t limit = info_.max_nodes_per_read == 0 ? ids.size() : info_.max_nodes_per_read;
  std::vector<DataValue> part;
  for (std::size_t from = 0; from < ids.size();) {
    const std::size_t n = std::min(limit, ids.size() - from);
    StatusCode status = ReadBatch(ids.subspan(from, n), part);
    if (status != kGood && n > 1 && SplitHelps(status) && Connected()) {
      std::vector<DataValue> second;
      // The recursive call clears `part`, so the failed batch leaves nothing in it; the second
      // half is then appended after the first.
      status = ReadAttributes(ids.subspan(from, n / 2), part);
      if (status == kGood) status = ReadAttributes(ids.subspan(from + n / 2, n - n / 2), second);
      part.insert(part.end(), second.begin(), second.end());
    }
    if (status != kGood) return status;
    results.insert(results.end(), part.begin(), part.end());
    from += n;
  }
  return kGood;
}

// Each node gets two reads: DataType at index 2i and Value at 2i+1. If the request itself fails,
// every item carries that request status.
StatusCode Client::ResolveTypes(std::span<const NodeId> nodes, std::vector<ItemType>& out) {
  out.assign(nodes.size(), ItemType{});
  if (nodes.empty()) return kGood;
  std::vector<ReadValueId> ids;
  ids.reserve(nodes.size() * 2);
  for (const NodeId& n : nodes) {
    ids.push_back({n, kAttributeDataType});
    ids.push_back({n, kAttributeValue});
  }
  std::vector<DataValue> results;
  const StatusCode status = ReadAttributes(ids, results);
  if (status != kGood) {
    for (ItemType& t : out) t.status = status;
    return status;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const DataValue& data_type = results[2 * i];
    const DataValue& value = results[2 * i + 1];
    ItemType& t = out[i];
    // With a bad DataType, the item's status is that code and its type stays Null.
    if (IsBad(data_type.status)) {
      t.status = data_type.status;
      continue;
    }
    // If DataType is not a scalar NodeId, a default NodeId is used. The value's type is offered
    // only when the value is a readable scalar; BuiltinTypeOfDataType decides from both.
    NodeId type_id;
    if (data_type.has_value && data_type.value.type == BuiltinType::NodeId && !data_type.value.is_array)
      type_id = std::get<NodeId>(data_type.value.value);
    const bool scalar = value.has_value && !value.value.is_array && !IsReadFailure(value.status);
    t.type = BuiltinTypeOfDataType(type_id, scalar ? value.value.type : BuiltinType::Null);
    t.canonical_type = CanonicalVarType(t.type);
  }
  return kGood;
}

StatusCode Client::ReadValues(std::span<const NodeId> nodes, std::vector<ItemValue>& out) {
  out.assign(nodes.size(), ItemValue{});
  if (nodes.empty()) return kGood;
  std::vector<ReadValueId> ids;
  ids.reserve(nodes.size());
  for (const NodeId& n : nodes) ids.push_back({n, kAttributeValue});
  std::vector<DataValue> results;
  const StatusCode status = ReadAttributes(ids, results);
  if (status != kGood) {
    for (ItemValue& v : out) v.status = status;
    return status;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) out[i] = ItemValueOf(results[i]);
  return kGood;
}

// A Null type fails as BadTypeMismatch without conversion, and texts that fail conversion are not
// sent. `sent` maps positions in `values` back to items: if items 0, 1 and 2 are given and item 1
// fails, sent = {0, 2} and results[1] lands in out[2]. If the Write fails, every sent item gets
// the request status. When nothing converts, Good is returned with the per-item errors in `out`.
StatusCode Client::WriteValues(std::span<const WriteItem> items, std::vector<StatusCode>& out) {
  out.assign(items.size(), kGood);
  std::vector<WriteValue> values;
  std::vector<std::size_t> sent;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Variant v;
    out[i] =
        items[i].type == BuiltinType::Null ? kBadTypeMismatch : TextToValue(items[i].text, items[i].type, v);
    if (out[i] != kGood) continue;
    values.push_back({items[i].node, std::move(v)});
    sent.push_back(i);
  }
  if (values.empty()) return kGood;
  std::vector<StatusCode> results;
  const StatusCode status = WriteBatch(values, results);
  for (std::size_t k = 0; k < sent.size(); ++k) out[sent[k]] = status == kGood ? results[k] : status;
  return status;
}

// More values than the limit are cut into chunks, and each chunk goes through the recursive call.
// For example, a limit of 100 with 250 values gives 100, 100 and 50. A chunk that is refused is
// halved below. Its first half is written into `results`, which the recursive call clears, so
// nothing from the failed decode remains.
StatusCode Client::WriteBatch(std::span<const WriteValue> values, std::vector<StatusCode>& results) {
  results.clear();
  const std::size_t limit = info_.max_nodes_per_write == 0 ? values.size() : info_.max_nodes_per_write;
  if (values.size() > limit) {
    for (std::size_t from = 0; from < values.size(); from += limit) {
      std::vector<StatusCode> part;
      const StatusCode s = WriteBatch(values.subspan(from, std::min(limit, values.size() - from)), part);
      if (s != kGood) return s;
      results.insert(results.end(), part.begin(), part.end());
    }
    return kGood;
  }
  StatusCode status = Ready();
  Bytes response;
  if (status == kGood)
    status = Call([&](const RequestHeader& h) { return EncodeWriteRequest(h, values); }, response);
  if (status == kGood) {
    const DecodeOutcome r = DecodeWriteResponse(response, values.size(), results);
    if (r.status != kGood) status = Lost(r.status, "Write: " + r.error);
  }
  if (status != kGood && values.size() > 1 && SplitHelps(status) && Connected()) {
    const std::size_t half = values.size() / 2;
    std::vector<StatusCode> second;
    status = WriteBatch(values.subspan(0, half), results);
    if (status == kGood) status = WriteBatch(values.subspan(half), second);
    results.insert(results.end(), second.begin(), second.end());
  }
  return status;
}

}  // namespace velmora::opcua
