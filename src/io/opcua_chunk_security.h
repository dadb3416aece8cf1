// Signing and encryption of secure-channel chunks: asymmetric (OpenSecureChannel) and symmetric (messages).
#pragma once

#include <cstddef>
#include <string>

#include "io/opcua_security.h"

namespace velmora::opcua {

// The keys of one secured channel as one side sees them: its own certificate and private key, the
// peer's certificate key, and the symmetric keys of the current token (and of the one before it,
// which late responses may still use).
struct ChunkKeys {
  const ChannelPolicy* policy = nullptr;
  bool encrypt = false;  // SignAndEncrypt; Sign otherwise
  Pkey own_key;          // private
  Pkey peer_key;         // public
  SymmetricKeys sending;
  SymmetricKeys receiving;
  SymmetricKeys previous_receiving;
};

// A chunk is the whole message chunk, header first; `plain_from` is where the sequence header starts
// (after the security header). Sealing pads, signs and encrypts what follows `plain_from` and writes the
// final size into the header; opening decrypts in place, checks the signature and padding and cuts
// them off (the header's size is left as it came). Errors say why and never hold key material.

// Body bytes one chunk holds when the peer accepts chunks of `buffer` bytes.
std::size_t AsymmetricRoom(const ChunkKeys& keys, std::size_t buffer, std::size_t plain_from);
std::size_t SymmetricRoom(const ChunkKeys& keys, std::size_t buffer);

bool SealAsymmetric(const ChunkKeys& keys, Bytes& chunk, std::size_t plain_from, std::string& error);
bool OpenAsymmetric(const ChunkKeys& keys, Bytes& chunk, std::size_t plain_from, std::string& error);
bool SealSymmetric(const ChunkKeys& keys, Bytes& chunk, std::size_t plain_from, std::string& error);
// `previous`: the chunk came under the token before the current one.
bool OpenSymmetric(const ChunkKeys& keys, bool previous, Bytes& chunk, std::size_t plain_from, std::string& error);

}  // namespace velmora::opcua
