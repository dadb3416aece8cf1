// An in-memory OPC UA server speaking the binary protocol byte by byte, for the client's unit tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/opcua_chunk_security.h"
#include "io/opcua_encoding.h"
#include "io/opcua_messages.h"
#include "io/opcua_tcp.h"

namespace velmora::opcua::testing {

// A node of the fake address space.
struct FakeNode {
  NodeId data_type;
  DataValue value;
  bool writable = true;
};

// What the client sent in one service request.
struct SeenRequest {
  uint32_t type = 0;
  Bytes auth_token;  // exact bytes of the request header's token
  Bytes body;        // the request after its header
};

// Builds a response body: type NodeId, response header with `result`, then `fields`.
Bytes ResponseBody(uint32_t type, StatusCode result, const std::function<void(Encoder&)>& fields = {});

struct FakePeer {
  // ---- Behaviour ----
  uint32_t receive_buffer = 65536;  // in the ACK
  uint32_t max_message = 0;
  uint32_t max_chunks = 0;
  uint32_t revised_lifetime_ms = 600'000;
  double revised_session_timeout_ms = 600'000;
  std::size_t chunk_body = 0;   // responses split into chunks of this many body bytes (0: one chunk)
  bool answer = true;           // false: never answer (the client times out)
  bool late = false;            // service answers held back, then sent just before the next answer
  bool anonymous = true;        // an anonymous token policy among the endpoints
  StatusCode refuse_hello = 0;  // not 0: ERR with this code in place of ACK
  Bytes auth_token{0x05, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF};  // ns=0;b=3q2+7w==
  std::map<std::string, FakeNode> nodes;                                               // by NodeIdText
  // Replaces the answer to a service request; an empty result falls back to the built-in one.
  std::function<Bytes(const SeenRequest&)> handler;
  // Rewrites every chunk sent back (to break it); called with the whole chunk.
  std::function<void(Bytes&)> tamper;

  // ---- Security: a secured server, or an attacker on the path ----
  // The endpoints GetEndpoints gives; empty: one None endpoint with anonymous and user name tokens.
  std::vector<EndpointDescription> endpoints;
  // Rewrites GetEndpoints answers on a channel that is not secured (what an attacker can reach).
  std::function<void(std::vector<EndpointDescription>&)> rewrite_unsecured;
  // Replaces CreateSession's serverEndpoints when set (otherwise `endpoints`).
  std::function<void(std::vector<EndpointDescription>&)> rewrite_session_endpoints;
  std::string certificate;  // DER: given in CreateSession, and with `key` serves secured channels
  Pkey key;
  std::size_t channel_nonce = 32;  // bytes of the server nonce in OpenSecureChannel
  std::size_t session_nonce = 32;  // in CreateSession and ActivateSession

  // Every UserNameIdentityToken received, whatever it carried: each one is a password that left.
  int user_tokens = 0;

  // ---- What happened ----
  std::vector<std::string> chunk_types;  // "HEL", "OPN", "MSG", "CLO" as received
  std::vector<Bytes> chunks;             // the same, whole
  int stale_tokens = 0;                  // MSG chunks under a token that is not the newest
  std::vector<SeenRequest> requests;
  int issues = 0;
  int renewals = 0;
  bool closed = false;  // the peer hung up
  uint32_t channel_id = 7;
  uint32_t token_id = 0;

  // The stream a client connects through; the peer answers into it as requests arrive.
  std::unique_ptr<Stream> Connect();
  // Every request of this type so far.
  std::vector<const SeenRequest*> Requests(uint32_t type) const;

  // Internal: the peer's side of the current connection.
  void Consume(const uint8_t* data, std::size_t n);
  std::deque<uint8_t> outgoing;

 private:
  void HandleChunk(const Bytes& chunk);
  Bytes Answer(const SeenRequest& request);
  void SendMessage(const char* type, uint32_t request_id, const Bytes& body);
  std::vector<EndpointDescription> Offered() const;
  // Opens a received secured chunk in place; false when it does not open.
  bool OpenSecured(Bytes& chunk, bool open, uint32_t token, std::size_t plain_from);
  Bytes incoming_;
  Bytes pending_message_;
  bool secured_ = false;
  ChunkKeys keys_;
  std::string client_certificate_;
  std::string session_nonce_;
  std::deque<uint8_t> held_;
  uint32_t sequence_ = 100;
};

}  // namespace velmora::opcua::testing
