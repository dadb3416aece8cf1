// libFuzzer target: signed and encrypted chunks a server might send, opened with fixed test keys, and
// the asymmetric OpenSecureChannel reply as a secured channel receives it.
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "io/opcua_chunk_security.h"
#include "io/opcua_pki.h"
#include "io/opcua_status.h"
#include "io/opcua_transport.h"

namespace {

using namespace velmora::opcua;

// Keys made once: symmetric keys from fixed nonces, and RSA keys for the asymmetric chunks.
struct Keys {
  ChunkKeys sign, encrypt;
  Keys() {
    const ChannelPolicy* policy = ChannelPolicyByName("Basic256Sha256");
    const std::string client_nonce(32, 'c'), server_nonce(32, 's');
    for (ChunkKeys* k : {&sign, &encrypt}) {
      k->policy = policy;
      DeriveKeys(*policy, client_nonce, server_nonce, k->receiving, k->sending);
      k->previous_receiving = k->receiving;
      k->own_key = SharePkey(EVP_RSA_gen(1024));
      k->peer_key = k->own_key;
    }
    encrypt.encrypt = true;
  }
};

// A server that acknowledges Hello and then answers OpenSecureChannel with the bytes it was given.
class ReplyStream final : public Stream {
 public:
  explicit ReplyStream(Bytes reply) {
    Encoder ack;
    for (char c : std::string("ACKF")) ack.Byte(static_cast<uint8_t>(c));
    ack.UInt32(28);
    ack.UInt32(0);      // protocol version
    ack.UInt32(65536);  // receive buffer
    ack.UInt32(65536);  // send buffer
    ack.UInt32(0);      // no message size limit
    ack.UInt32(0);      // nor chunk count
    data_ = ack.bytes();
    data_.insert(data_.end(), reply.begin(), reply.end());
  }
  StatusCode Send(std::span<const uint8_t>, Deadline) override { return kGood; }
  StatusCode Receive(std::span<uint8_t> into, Deadline) override {
    if (data_.size() - at_ < into.size()) return kBadConnectionClosed;
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at_), into.size(), into.begin());
    at_ += into.size();
    return kGood;
  }
  bool InputPending() override { return at_ < data_.size(); }

 private:
  Bytes data_;
  std::size_t at_ = 0;
};

// The station's certificate folder and a server's, made once, and a secured channel's options.
struct Peers {
  Pki station, server;
  ChannelOptions options;
  ChunkKeys server_keys;  // the server's side of the OpenSecureChannel exchange
  Peers()
      : station(std::filesystem::temp_directory_path() /
                ("velmora-fuzz-station-" + std::to_string(::getpid()))),
        server(std::filesystem::temp_directory_path() /
               ("velmora-fuzz-server-" + std::to_string(::getpid()))) {
    std::string error;
    if (!station.LoadOwn(error) || !server.LoadOwn(error)) __builtin_trap();
    options.endpoint_url = "opc.tcp://fuzz:4840";
    options.security.policy = ChannelPolicyByName("Basic256Sha256");
    options.security.encrypt = true;
    options.security.own_certificate = station.certificate();
    options.security.own_key = station.private_key();
    options.security.server_certificate = server.certificate();
    server_keys.policy = options.security.policy;
    server_keys.own_key = server.private_key();
    server_keys.peer_key = PublicKeyOf(station.certificate());
  }
  ~Peers() {
    std::error_code ec;
    std::filesystem::remove_all(station.root(), ec);
    std::filesystem::remove_all(server.root(), ec);
  }
};

// The reply as the server would seal it: its security header, then `body` after sequence number 1
// and request id 1, signed and encrypted, so the channel reaches the response itself.
Bytes SealedReply(const Peers& peers, const uint8_t* body, std::size_t size) {
  Bytes chunk = {'O', 'P', 'N', 'F', 0, 0, 0, 0};
  Encoder e;
  e.UInt32(7);
  e.String(peers.options.security.policy->uri);
  e.ByteString(peers.server.certificate());
  e.ByteString(Thumbprint(peers.station.certificate()));
  chunk.insert(chunk.end(), e.bytes().begin(), e.bytes().end());
  const std::size_t plain_from = chunk.size();
  const uint8_t sequence[] = {1, 0, 0, 0, 1, 0, 0, 0};
  chunk.insert(chunk.end(), std::begin(sequence), std::end(sequence));
  chunk.insert(chunk.end(), body, body + std::min<std::size_t>(size, 4096));
  std::string error;
  if (!SealAsymmetric(peers.server_keys, chunk, plain_from, error)) return {};
  return chunk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Keys keys;
  if (size < 2) return 0;
  if (data[0] % 8 >= 6) {
    // The OpenSecureChannel reply: as it comes (odd), or sealed by the server around the fuzzed body.
    static Peers peers;
    Bytes reply = data[0] % 2 == 1 ? Bytes(data + 1, data + size) : SealedReply(peers, data + 1, size - 1);
    SecureChannel channel;
    channel.Open(std::make_unique<ReplyStream>(std::move(reply)), peers.options);
    return 0;
  }
  // The first byte chooses the kind; the rest is the chunk from its header on.
  Bytes chunk(data + 1, data + size);
  std::string error;
  const std::size_t plain_from = chunk.size() < 16 ? chunk.size() : 16;
  switch (data[0] % 4) {
    case 0:
      OpenSymmetric(keys.sign, false, chunk, plain_from, error);
      break;
    case 1:
      OpenSymmetric(keys.encrypt, data[0] & 0x80, chunk, plain_from, error);
      break;
    case 2:
      OpenAsymmetric(keys.encrypt, chunk, plain_from, error);
      break;
    default: {
      // A chunk the station sealed itself (header and sequence header at least) opens to what it was,
      // but for the size in its header.
      Bytes sealed = chunk;
      if (sealed.size() < 24) sealed.resize(24);
      const Bytes plain = sealed;
      if (SealSymmetric(keys.encrypt, sealed, 16, error)) {
        ChunkKeys mirror = keys.encrypt;
        mirror.receiving = keys.encrypt.sending;
        if (!OpenSymmetric(mirror, false, sealed, 16, error) || sealed.size() != plain.size() ||
            !std::equal(plain.begin() + 8, plain.end(), sealed.begin() + 8))
          __builtin_trap();
      }
      break;
    }
  }
  return 0;
}
