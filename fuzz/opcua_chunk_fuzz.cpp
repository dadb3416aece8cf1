// libFuzzer target: signed and encrypted chunks a server might send, opened with fixed test keys.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "io/opcua_chunk_security.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Keys keys;
  if (size < 2) return 0;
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
