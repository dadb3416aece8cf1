// The OPC UA client: connection, idle-loss reconnection, batched type resolution, reads and writes.
#include "io/opcua_client.h"

#include "io/opcua_status.h"

namespace velmora::opcua {

std::unique_ptr<Stream> ConnectTcpEndpoint(const EndpointAddress& address, Deadline deadline,
                                           StatusCode& status, std::string& error) {
  return ConnectTcp(address.host, address.port, deadline, status, error);
}

StatusCode Client::Connect(const EndpointAddress& address, const ClientOptions& options) {
  Disconnect();
  address_ = address;
  options_ = options;
  reconnects_ = 0;
  return Open();
}

StatusCode Client::Open() {
  last_error_.clear();
  StatusCode status = kGood;
  std::string error;
  auto stream = connector_(address_, SteadyClock::now() + options_.connect_timeout, status, error);
  if (!stream) {
    last_error_ = address_.url + ": " + (error.empty() ? "cannot connect" : error);
    return status != kGood ? status : kBadCommunicationError;
  }
  ChannelOptions channel;
  channel.endpoint_url = address_.url;
  channel.timeout = options_.request_timeout;
  channel.requested_lifetime_ms = options_.token_lifetime_ms;
  channel.limits = options_.limits;
  SessionOptions session;
  session.session_name = options_.session_name;
  session.requested_timeout_ms = options_.session_timeout_ms;
  status = session_.Open(std::move(stream), channel, session);
  if (status != kGood) {
    last_error_ = address_.url + ": " + session_.last_error();
    return status;
  }
  last_exchange_ = SteadyClock::now();
  return kGood;
}

void Client::Disconnect() {
  session_.Close();
}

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

StatusCode Client::Call(const std::function<Bytes(const RequestHeader&)>& encode, Bytes& response) {
  const StatusCode status = session_.Call(encode, response);
  if (status != kGood) {
    last_error_ = address_.url + ": " + session_.last_error();
    return status;
  }
  last_exchange_ = SteadyClock::now();
  return kGood;
}

StatusCode Client::Lost(StatusCode status, const std::string& why) {
  last_error_ = address_.url + ": " + why;
  if (IsConnectionLost(status)) session_.Drop();
  return status;
}

StatusCode Client::ReadAttributes(const std::vector<ReadValueId>& ids, std::vector<DataValue>& results) {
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
    if (IsBad(data_type.status)) {
      t.status = data_type.status;
      continue;
    }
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
  StatusCode status = Ready();
  Bytes response;
  std::vector<StatusCode> results;
  if (status == kGood)
    status = Call([&](const RequestHeader& h) { return EncodeWriteRequest(h, values); }, response);
  if (status == kGood) {
    const DecodeOutcome r = DecodeWriteResponse(response, values.size(), results);
    if (r.status != kGood) status = Lost(r.status, "Write: " + r.error);
  }
  for (std::size_t k = 0; k < sent.size(); ++k) out[sent[k]] = status == kGood ? results[k] : status;
  return status;
}

}  // namespace velmora::opcua
