// Byte streams with deadlines for the OPC UA client: the interface and its TCP implementation.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/opcua_types.h"

namespace velmora::opcua {

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

// A connected byte stream. Send and Receive block until done or until the deadline: then BadTimeout;
// a closed or broken connection gives BadConnectionClosed or BadCommunicationError.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual StatusCode Send(std::span<const uint8_t> bytes, Deadline deadline) = 0;
  // Exactly into.size() bytes.
  virtual StatusCode Receive(std::span<uint8_t> into, Deadline deadline) = 0;
  // True when input waits although nothing was asked for: the peer closed or spoke on its own.
  virtual bool InputPending() = 0;
  // Waits until input arrives (or the peer closes) or the deadline passes; false when nothing came,
  // so nothing of the stream was consumed. A stream that cannot tell says true.
  virtual bool WaitInput(Deadline deadline) {
    (void)deadline;
    return true;
  }
};

// A TCP connection to host:port (name resolution included) made before the deadline, with Nagle's
// delay off. None on failure, with the status and a reason.
std::unique_ptr<Stream> ConnectTcp(const std::string& host, uint16_t port, Deadline deadline,
                                   StatusCode& status, std::string& error);

}  // namespace velmora::opcua
