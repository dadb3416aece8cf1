// The shared OPC UA connection: calls on the station's thread, reconnection with a growing delay on its own.
#include "io/opcua_connection.h"

#include <algorithm>
#include <exception>

#include "io/opcua_status.h"

namespace velmora::opcua {
namespace {

// Whole seconds when the value divides by 1000, otherwise milliseconds: 4000 gives "4 s" and 1500
// gives "1500 ms".
std::string Seconds(std::chrono::milliseconds d) {
  const long long ms = d.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

// The "url: " prefix that Client puts in front of its errors is removed only when it is present.
std::string Connection::Reason() const {
  const std::string& e = client_.last_error();
  const std::string prefix = address_.url + ": ";
  return e.compare(0, prefix.size(), prefix) == 0 ? e.substr(prefix.size()) : e;
}

Connection::Connection(Connector connector, EndpointAddress address, Notifier& notifier,
                       RecoveryOptions recovery)
    : client_(std::move(connector)), address_(std::move(address)), notifier_(&notifier), recovery_(recovery) {}

// stopping_ is set under state_mutex_ so the wait predicate in Recover sees it and returns. An
// attempt already running finishes before the join returns.
Connection::~Connection() {
  {
    std::lock_guard lock(state_mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Holds mutex_ against a running recovery. generation_ moves only when both the connect and
// LearnServer succeed.
StatusCode Connection::Connect(const ClientOptions& options) {
  std::lock_guard lock(mutex_);
  StatusCode status = client_.Connect(address_, options);
  if (status == kGood) status = client_.LearnServer();
  if (status == kGood) ++generation_;
  return status;
}

// try_to_lock means the station's thread never waits behind a reconnect attempt that holds mutex_.
// Lines are flushed after the lock is released.
bool Connection::Use(const std::function<void(Client&)>& use) {
  bool ran = false;
  {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock() && !recovering_) {
      const bool was_connected = client_.Connected();
      use(client_);
      ran = true;
      if (recovery_.enabled && !client_.Connected()) {
        // Lost in this call, or lost earlier while recovery was off.
        StartRecovery(was_connected ? Reason() : "not connected");
      }
    }
  }
  FlushLines();
  return ran;
}

// recovering_ is set before the thread starts, so later Use calls return false at once. The join
// waits only for the earlier thread to return, since it cleared recovering_ just before it
// returned.
void Connection::StartRecovery(const std::string& reason) {
  recovering_ = true;
  Line(address_.url + ": connection lost (" + reason + "), reconnecting in the background");
  if (worker_.joinable()) worker_.join();  // the previous recovery, finished
  worker_ = std::thread([this] { Recover(); });
}

// Each attempt first waits `delay`, and the wait ends early when stopping_ is set. After a failure
// the delay doubles up to max_delay: with the defaults, 1 s, 2 s, 4 s and so on up to 60 s. The
// message reports the delay already doubled, which is the next wait.
void Connection::Recover() {
  auto delay = recovery_.first_delay;
  for (int attempt = 1;; ++attempt) {
    {
      std::unique_lock lock(state_mutex_);
      if (wake_.wait_for(lock, delay, [this] { return stopping_; })) return;
    }
    std::lock_guard lock(mutex_);
    bool reactivated = false;
    StatusCode status = kBadInternalError;
    std::string failure;
    // Nothing thrown leaves this thread: it counts as a failed attempt, and the server stays away.
    try {
      status = client_.Reconnect(reactivated);
      if (status == kGood) status = client_.LearnServer();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "an unknown error";
    }
    if (status == kGood) {
      ++generation_;
      recovering_ = false;
      Line(address_.url + ": reconnected at attempt " + std::to_string(attempt) +
           (reactivated ? ", session reactivated" : ", new session"));
      return;
    }
    delay = std::min(delay * 2, recovery_.max_delay);
    Line(address_.url + ": reconnection attempt " + std::to_string(attempt) + " failed (" +
         (failure.empty() ? Reason() : "inside the station: " + failure) + "), next in " + Seconds(delay));
  }
}

// Both the worker and the station's thread add lines, so state_mutex_ guards the vector.
void Connection::Line(std::string line) {
  std::lock_guard lock(state_mutex_);
  lines_.push_back(std::move(line));
}

// The swap under the lock lets the notifier run without holding state_mutex_, on the calling
// thread.
void Connection::FlushLines() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(state_mutex_);
    lines.swap(lines_);
  }
  for (const std::string& line : lines) notifier_->MessageList(line);
}

}  // namespace velmora::opcua
