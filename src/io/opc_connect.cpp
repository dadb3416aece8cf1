// The connect sequence of one server, and the threads that run it off the tick.
#include "io/opc_connect.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace velmora {

// Each step writes a trace line and a message-list line. The sequence returns at the first server
// or group failure, so the outcome then has no server, or no group with no items. Items are added
// one at a time in plan order, so Items[i] answers ItemIDs[i], and Install depends on that.
OpcConnectOutcome RunConnect(const OpcConnectPlan& plan, OpcAccess& access, Notifier& out,
                             const OpcServerMaker& maker, const std::atomic<bool>* cancel) {
  OpcConnectOutcome got;
  // A failed security set-up is only reported, and the connect goes on without it.
  if (!access.InitDcomSecurity()) {
    out.Trace("Failed to initialize DCOM security");
    out.MessageList("Failed to initialize DCOM security");
  }
  got.Server = maker ? maker(out) : access.CreateServerObject(plan.Name);
  if (!got.Server) {
    out.Trace("Error in connect to OPC server");
    out.MessageList("Error in connect to OPC server " + plan.Name);
    return got;
  }
  out.Trace("Connected to OPC server");
  out.MessageList("Connected to OPC server " + plan.Name);

  const OpcResult r = access.AddGroupToServer(*got.Server, plan.Alias, plan.UpdateRate, got.Group);
  if (Failed(r)) {
    // The failed add may have filled part of the group, so it is cleared. The outcome then carries
    // no item management, which Install treats as not connected.
    got.Group = OpcGroupAdded{};
    out.Trace("Unable to add group to server");
    out.MessageList("Unable to add group to server " + plan.Name);
    return got;
  }
  out.Trace("Added group to server");
  out.MessageList("Added group to server " + plan.Name);
  got.Items.reserve(plan.ItemIDs.size());
  for (const std::string& id : plan.ItemIDs) {
    // Cancel is checked only between items, so after a Drop the item in progress still finishes.
    // Items stays a prefix of the plan.
    if (cancel != nullptr && cancel->load()) break;
    OpcItemConnected& item = got.Items.emplace_back();
    item.Code = access.AddItemToGroup(got.Group.ItemMgt.get(), id, item.Added);
    out.MessageList("Group.connect attempt " + id + " " + std::to_string(item.Code));
    out.MessageList(Failed(item.Code) ? "Group.notconnect" : "Group.connect");
  }
  return got;
}

// Running workers are joined too, so destruction waits for the slowest connect still in flight.
OpcConnects::~OpcConnects() {
  for (Worker& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

void OpcConnects::Reap() {
  auto finished = [](Worker& w) { return w.finished->load(std::memory_order_acquire); };
  for (Worker& w : workers_)
    if (finished(w) && w.thread.joinable()) w.thread.join();
  // After the joins, the only workers left are the ones still running.
  std::erase_if(workers_, [](const Worker& w) { return !w.thread.joinable(); });
}

PendingOpcConnect OpcConnects::Start(OpcConnectPlan plan, OpcServerMaker maker) {
  Reap();
  // The job is shared by the worker and the PendingOpcConnect, so it lives until both let go. A
  // dropped pending leaves the worker writing into a job no one reads.
  auto job = std::make_shared<OpcConnectJob>();
  job->plan = std::move(plan);
  // This flag belongs to the Worker, not the job, so Reap can test it without holding the job.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto work = [job, finished, maker = std::move(maker), &access = access_] {
    // Nothing thrown leaves the thread: the server counts as away, with the reason in its lines.
    try {
      job->outcome = RunConnect(job->plan, access, *job->lines, maker, &job->cancelled);
    } catch (const std::exception& e) {
      job->outcome = OpcConnectOutcome{};
      job->lines->MessageList("Error in connect to OPC server " + job->plan.Name + ": " + e.what());
    } catch (...) {
      job->outcome = OpcConnectOutcome{};
      job->lines->MessageList("Error in connect to OPC server " + job->plan.Name);
    }
    // These release stores come after the outcome and lines are written. They pair with the
    // acquire loads in Finished and Reap, so a reader that sees them sees the whole result.
    job->done.store(true, std::memory_order_release);
    finished->store(true, std::memory_order_release);
  };
  try {
    workers_.push_back({std::thread(work), finished});
  } catch (const std::system_error&) {
    // Here the job is done before Start returns, so the next TakeOverConnect takes it over at
    // once.
    work();  // no thread to be had: connect on the spot rather than not at all
  }
  return PendingOpcConnect(std::move(job));
}

}  // namespace velmora
