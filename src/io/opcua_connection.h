// One OPC UA connection shared by a server object and its groups, and its recovery in the background.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/opcua_client.h"
#include "model/ports.h"

namespace velmora::opcua {

// How a lost connection comes back. Off: it stays lost until the station connects again ("Обновить
// OPC"), as the described client does. On: a thread reconnects after first_delay, doubling the delay
// up to max_delay after each failure; meanwhile every call fails at once.
struct RecoveryOptions {
  bool enabled = false;
  std::chrono::milliseconds first_delay{1000};
  std::chrono::milliseconds max_delay{60'000};
};

class Connection {
 public:
  Connection(Connector connector, EndpointAddress address, Notifier& notifier, RecoveryOptions recovery);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects and learns the server's limits and namespaces; the reason of a failure in last_error().
  StatusCode Connect(const ClientOptions& options);

  // Runs `use` on the client, on the station's thread. False, without waiting, while a recovery is
  // under way. A call that loses the connection starts the recovery (when on). Lines the recovery
  // wrote since the last call go to the message list here, so the notifier is only used on this thread.
  bool Use(const std::function<void(Client&)>& use);

  const EndpointAddress& address() const { return address_; }
  Notifier& notifier() { return *notifier_; }
  // Counts successful (re)connections: item IDs given by namespace URI are resolved again when it moves.
  uint64_t generation() const { return generation_; }
  bool recovering() const { return recovering_; }
  const std::string& last_error() const { return client_.last_error(); }

 private:
  // The client's last error without the URL in front.
  std::string Reason() const;
  void StartRecovery(const std::string& reason);
  void Recover();
  void Line(std::string line);
  void FlushLines();

  Client client_;  // under mutex_
  EndpointAddress address_;
  Notifier* notifier_;
  RecoveryOptions recovery_;
  std::mutex mutex_;
  std::atomic<bool> recovering_{false};
  std::atomic<uint64_t> generation_{0};

  std::mutex state_mutex_;  // guards lines_ and stopping_
  std::condition_variable wake_;
  std::vector<std::string> lines_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace velmora::opcua
