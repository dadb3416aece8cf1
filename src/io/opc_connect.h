// Connecting one OPC server: the sequence with its message-list lines, and running it off the tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/opc_access.h"
#include "io/queued_notifier.h"
#include "model/ports.h"

namespace velmora {

// What a connect needs of a server object, copied so it can run while the objects change.
struct OpcConnectPlan {
  std::string Name;
  std::string Alias;
  uint32_t UpdateRate = 0;
  std::vector<std::string> ItemIDs;  // the group's items, in order
};

struct OpcItemConnected {
  OpcResult Code = kE_FAIL;
  OpcItemAdded Added;
};

// What it gave: the server (none when it could not be reached), the group (no item management when
// it could not be added) and each item's result, in the plan's order (fewer when it stopped early).
struct OpcConnectOutcome {
  std::shared_ptr<OpcServerObject> Server;
  OpcGroupAdded Group;
  std::vector<OpcItemConnected> Items;
};

// The connect sequence: security set-up, server, group, each item, with the message-list and trace
// lines to `out`. The server is made by `maker` when given, else by the access layer. It stops before
// the next item once `cancel` is set.
OpcConnectOutcome RunConnect(const OpcConnectPlan& plan, OpcAccess& access, Notifier& out,
                             const OpcServerMaker& maker = {}, const std::atomic<bool>* cancel = nullptr);

// One connect running off the tick. The worker writes `outcome` and the lines, then sets `done`;
// the station's thread reads them only after seeing `done`.
struct OpcConnectJob {
  OpcConnectPlan plan;
  std::shared_ptr<QueuedNotifier> lines = std::make_shared<QueuedNotifier>();  // outlives the server
  OpcConnectOutcome outcome;
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
};

// A server's connect in flight, held by the server object it is for: dropping it (a rebuild, a new
// connect, the objects freed) cancels it, and its result, whenever it comes, lands nowhere.
class PendingOpcConnect {
 public:
  PendingOpcConnect() = default;
  explicit PendingOpcConnect(std::shared_ptr<OpcConnectJob> job) : job_(std::move(job)) {}
  PendingOpcConnect(PendingOpcConnect&& other) noexcept = default;
  PendingOpcConnect& operator=(PendingOpcConnect&& other) noexcept {
    if (this != &other) {
      Drop();
      job_ = std::move(other.job_);
    }
    return *this;
  }
  ~PendingOpcConnect() { Drop(); }

  bool InFlight() const { return job_ != nullptr; }
  bool Finished() const { return job_ && job_->done.load(std::memory_order_acquire); }
  // The finished job, no longer pending; none while it runs.
  std::shared_ptr<OpcConnectJob> Take() { return Finished() ? std::move(job_) : nullptr; }
  void Drop() {
    if (job_) job_->cancelled = true;
    job_.reset();
  }

 private:
  std::shared_ptr<OpcConnectJob> job_;
};

// The threads that run connects off the tick, over one access layer. They never touch the
// processor, its objects or the station's notifier, only their job and the access layer; the
// destructor waits for those still running, so the access layer (destroyed after) is never used freed.
class OpcConnects {
 public:
  explicit OpcConnects(OpcAccess& access) : access_(access) {}
  OpcConnects(const OpcConnects&) = delete;
  OpcConnects& operator=(const OpcConnects&) = delete;
  ~OpcConnects();

  // Starts the connect of `plan` with the server made by `maker`. Not thread-safe: the station's thread only.
  PendingOpcConnect Start(OpcConnectPlan plan, OpcServerMaker maker);
  // Joins the threads that have finished.
  void Reap();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  OpcAccess& access_;
  std::vector<Worker> workers_;
};

}  // namespace velmora
