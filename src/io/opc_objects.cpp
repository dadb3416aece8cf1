// Building, connecting and releasing a processor's OPC objects.
#include "io/opc_objects.h"

#include <utility>

#include "model/variable_record.h"

namespace velmora {
namespace {

// Any direction other than kItemWrite is worded as "read".
std::string DirectionWord(uint8_t direction) { return direction == kItemWrite ? "write" : "read"; }

// Appends the item to its group unless the group is full in all or in its direction.
void AddItem(TOpcGroup& group, std::unique_ptr<TOpcVar> item, Notifier& notifier) {
  const bool write = item->Direction == kItemWrite;
  const int in_direction = write ? group.WriteItemN() : group.ReadItemN();
  // A rejected item is freed when this returns, and the message list names its tag.
  if (group.ItemN() >= kMaxGroupItems || in_direction >= kMaxGroupItems) {
    const std::string limit =
        group.ItemN() >= kMaxGroupItems ? "items" : DirectionWord(item->Direction) + " items";
    notifier.MessageList("Group " + group.Name + ": item " + item->ItemID +
                         " not created, the group holds at most " + std::to_string(kMaxGroupItems) + " " +
                         limit);
    return;
  }
  // The raw pointer stays valid after the move and after Items grows, since the unique_ptr keeps
  // the object where it is.
  TOpcVar* raw = item.get();
  group.Items.push_back(std::move(item));
  (write ? group.WriteItems : group.ReadItems).push_back(raw);
}

std::unique_ptr<TOpcVar> NewItem(uint8_t kind, uint8_t direction, std::string item_id) {
  auto item = std::make_unique<TOpcVar>();
  item->Kind = kind;
  item->Direction = direction;
  item->ItemID = std::move(item_id);
  return item;
}

// Only LinkDir 0 (write) and 1 (read) make items; other links are skipped with no message. The
// link's number k is stored in the item so the passes can find the link again. The server,
// variable and attribute are checked in that order, and the first one missing is the one reported.
void AddLinkItems(TProcessor& proc, OpcRuntime& rt, Notifier& notifier) {
  for (int k = 1; k <= proc.LinkN(); ++k) {
    const TVarLink& link = proc.links[k - 1];
    if (link.LinkDir != 0 && link.LinkDir != 1) continue;
    const std::string where = "Link " + std::to_string(k) + " (" + link.Tag + "): ";
    TServerOpc* server = rt.server(link.ServerID);
    if (server == nullptr) {
      notifier.MessageList(where + "no server " + std::to_string(link.ServerID) + ", item not created");
      continue;
    }
    if (!proc.vars.valid(link.VarID)) {
      notifier.MessageList(where + "no variable " + std::to_string(link.VarID) + ", item not created");
      continue;
    }
    if (!IsAttrKey(link.Attr)) {
      notifier.MessageList(where + "no attribute " + link.Attr + ", item not created");
      continue;
    }
    auto item = NewItem(kAttributeItem, link.LinkDir, link.Tag);
    item->Var = link.VarID;
    item->Link = k;
    item->AttrName = link.Attr;
    AddItem(server->Group, std::move(item), notifier);
  }
}

void AddProcessorWatchdogItems(TProcessor& proc, OpcRuntime& rt, Notifier& notifier) {
  if (proc.WDServerID == 0) return;  // no processor watchdog configured
  TServerOpc* server = rt.server(proc.WDServerID);
  if (server == nullptr) {
    notifier.MessageList("Processor watchdog: no server " + std::to_string(proc.WDServerID) +
                         ", items not created");
    return;
  }
  // Each of the two items meets the group's capacity on its own, so a full group can hold one
  // without the other.
  AddItem(server->Group, NewItem(kProcessorWatchdogItem, kItemRead, proc.ItIsAliveTag), notifier);
  AddItem(server->Group, NewItem(kProcessorWatchdogItem, kItemWrite, proc.IsAliveTag), notifier);
}

void AddMVWatchdogItems(TProcessor& proc, OpcRuntime& rt, Notifier& notifier) {
  for (int w = 1; w <= proc.WDNum(); ++w) {
    const TWDLink& wd = proc.wdlinks[w - 1];
    const std::string where = "MV watchdog " + std::to_string(w) + " (" + wd.Tag + "): ";
    TServerOpc* server = rt.server(wd.ServerID);
    if (server == nullptr) {
      notifier.MessageList(where + "no server " + std::to_string(wd.ServerID) + ", items not created");
      continue;
    }
    if (!proc.vars.valid(wd.VarID)) {
      notifier.MessageList(where + "no variable " + std::to_string(wd.VarID) + ", items not created");
      continue;
    }
    // Per watchdog link, the status is read from Tag and the request is written to TagReqMode.
    // Both carry the variable and the watchdog number.
    auto status = NewItem(kMVWatchdogItem, kItemRead, wd.Tag);
    status->Var = wd.VarID;
    status->WDLink = w;
    AddItem(server->Group, std::move(status), notifier);
    auto request = NewItem(kMVWatchdogItem, kItemWrite, wd.TagReqMode);
    request->Var = wd.VarID;
    request->WDLink = w;
    AddItem(server->Group, std::move(request), notifier);
  }
}

// Only names and item IDs are copied, in group order, so the worker never touches the server
// object.
OpcConnectPlan PlanOf(const TServerOpc& server) {
  OpcConnectPlan plan{server.Name, server.Alias, server.UpdateRate, {}};
  plan.ItemIDs.reserve(server.Group.Items.size());
  for (const auto& item : server.Group.Items) plan.ItemIDs.push_back(item->ItemID);
  return plan;
}

// Makes what the connect gave the server's own: the server, the group and the items that were added;
// the other items are not connected.
void Install(TServerOpc& server, OpcConnectOutcome got) {
  TOpcGroup& group = server.Group;
  // Every item loses its management first, so items whose add failed or was never reached keep
  // nothing from an earlier connect.
  for (auto& item : group.Items) item->ItemMgt.reset();
  server.Server = std::move(got.Server);
  group.ItemMgt = std::move(got.Group.ItemMgt);
  group.ServerGroupHandle = got.Group.ServerGroupHandle;
  if (!server.Server || !group.ItemMgt) return;
  // Both sizes bound the loop because a cancelled connect returns fewer results than there are
  // items.
  for (std::size_t i = 0; i < got.Items.size() && i < group.Items.size(); ++i) {
    const OpcItemConnected& result = got.Items[i];
    if (Failed(result.Code)) continue;
    TOpcVar& item = *group.Items[i];
    item.ServerHandle = result.Added.ServerHandle;
    item.CanonicalType = result.Added.CanonicalType;
    item.ItemMgt = group.ItemMgt;
  }
}

// Writes "OPC refresh-Connected" when a refresh still owes it and no server is connecting any more.
void AnnounceConnected(OpcRuntime& rt, Notifier& notifier) {
  if (!rt.RefreshConnectedOwed) return;
  for (const auto& server : rt.Servers)
    if (server && server->Pending.InFlight()) return;
  rt.RefreshConnectedOwed = false;
  notifier.MessageList("OPC refresh-Connected");
}

bool SameItem(const TOpcVar& a, const TOpcVar& b) {
  return a.Kind == b.Kind && a.Var == b.Var && a.Link == b.Link && a.WDLink == b.WDLink &&
         a.AttrName == b.AttrName && a.ItemID == b.ItemID && a.Direction == b.Direction;
}

// Whether `old` may stand in for `now` while it connects: the same server with the same items, connected.
bool CanStandIn(const TServerOpc& old, const TServerOpc& now) {
  // Only an old object that is connected and has nothing pending qualifies.
  if (!old.Server || !old.Group.ItemMgt || old.Pending.InFlight()) return false;
  if (old.Name != now.Name || old.Alias != now.Alias || old.Group.ItemN() != now.Group.ItemN()) return false;
  // Items are compared by index, so the same items in another order do not qualify.
  for (int i = 0; i < now.Group.ItemN(); ++i)
    if (!SameItem(*old.Group.Items[i], *now.Group.Items[i])) return false;
  return true;
}

void ConnectAll(TProcessor& proc, OpcEnv& env) {
  for (int s = 1; s <= proc.ServerN(); ++s)
    if (TServerOpc* server = OpcServer(proc, s)) ConnectServer(*server, env);
}

}  // namespace

// A runtime of another type in proc.opc counts as none.
OpcRuntime* OpcObjects(TProcessor& proc) { return dynamic_cast<OpcRuntime*>(proc.opc.get()); }

TOpcGroup& ServingGroup(TServerOpc& server) {
  // The outgoing group serves only while the own connect is in flight. Once that connect is taken
  // over or dropped, the server's own group serves.
  return server.Outgoing && server.Pending.InFlight() ? server.Outgoing->Group : server.Group;
}

TServerOpc* OpcServer(TProcessor& proc, int n) {
  OpcRuntime* rt = OpcObjects(proc);
  return rt ? rt->server(n) : nullptr;
}

void BuildOpcObjects(TProcessor& proc, Notifier& notifier) {
  if (proc.ServerN() == 0) return;
  std::array<std::unique_ptr<TServerOpc>, kMaxServers> old;
  // Moving the array leaves every entry of the built runtime empty, so FreeOpcObjects frees
  // nothing kept here.
  if (OpcRuntime* built = OpcObjects(proc); built && proc.OpcBuilt) old = std::move(built->Servers);
  if (proc.OpcBuilt) FreeOpcObjects(proc);
  OpcRuntime* rt = OpcObjects(proc);
  if (rt == nullptr) {
    proc.opc = std::make_unique<OpcRuntime>();
    rt = OpcObjects(proc);
  }
  // Definitions past kMaxServers get no server object.
  for (int s = 1; s <= proc.ServerN() && s <= kMaxServers; ++s) {
    const TServerEntry& def = proc.servers[s - 1];
    auto server = std::make_unique<TServerOpc>();
    server->Name = def.name;
    server->Alias = def.alias;
    server->UpdateRate = kOpcUpdateRate;
    server->Group.Name = def.alias;
    notifier.MessageList("Initing");
    rt->Servers[s - 1] = std::move(server);
  }
  AddLinkItems(proc, *rt, notifier);
  AddProcessorWatchdogItems(proc, *rt, notifier);
  AddMVWatchdogItems(proc, *rt, notifier);
  for (int s = 0; s < kMaxServers; ++s) {
    if (!old[s] || !rt->Servers[s]) continue;
    // The one that stood in for the old objects, if any, is older still.
    if (old[s]->Outgoing && old[s]->Pending.InFlight()) old[s] = std::move(old[s]->Outgoing);
    // This clears the chain, so at most one older generation ever stands in.
    old[s]->Outgoing.reset();
    // An old object that cannot stand in is freed when this function returns.
    if (CanStandIn(*old[s], *rt->Servers[s])) rt->Servers[s]->Outgoing = std::move(old[s]);
  }
  proc.OpcBuilt = true;
  proc.OpcRefreshRequest = true;
}

void ConnectServer(TServerOpc& server, OpcEnv& env) {
  // The earlier connect is dropped first, so its result cannot land after this one's.
  server.Pending.Drop();
  // A maker comes back only when env has connects and the backend is networked. Otherwise the
  // connect runs here, on the station's thread.
  OpcServerMaker maker = env.connects ? env.access.BackgroundConnect(server.Name) : OpcServerMaker{};
  if (maker) {
    server.Pending = env.connects->Start(PlanOf(server), std::move(maker));
    return;
  }
  Install(server, RunConnect(PlanOf(server), env.access, env.notifier));
  server.Outgoing.reset();
}

void TakeOverConnect(TProcessor& proc, int n, OpcEnv& env) {
  OpcRuntime* rt = OpcObjects(proc);
  if (rt == nullptr) return;
  if (TServerOpc* server = rt->server(n); server && server->Pending.Finished()) {
    const std::shared_ptr<OpcConnectJob> job = server->Pending.Take();
    job->lines->HandOver(env.notifier);
    // The lines of an earlier connect go only after the objects that write to them.
    const std::shared_ptr<Notifier> earlier = std::exchange(server->BackendLines, job->lines);
    Install(*server, std::move(job->outcome));
    server->Outgoing.reset();
    // The worker that gave this job has finished, so Reap joins it now.
    if (env.connects) env.connects->Reap();
  }
  // This runs on every read, so the owed line is written at the read that takes over the last
  // connect.
  AnnounceConnected(*rt, env.notifier);
}

void RefreshOpc(TProcessor& proc, OpcEnv& env) {
  BuildOpcObjects(proc, env.notifier);
  env.notifier.MessageList("OPC refresh");
  ConnectAll(proc, env);
  if (OpcRuntime* rt = OpcObjects(proc)) {
    // If every server connected on the spot, nothing is in flight and the line is written right
    // away.
    rt->RefreshConnectedOwed = true;
    AnnounceConnected(*rt, env.notifier);
  } else {
    // A processor without servers builds no runtime, yet still gets both framing lines.
    env.notifier.MessageList("OPC refresh-Connected");
  }
  proc.OpcRefreshRequest = false;
}

void RebuildAndConnect(TProcessor& proc, OpcEnv& env) {
  BuildOpcObjects(proc, env.notifier);
  ConnectAll(proc, env);
}

void FreeOpcObjects(TProcessor& proc) {
  if (OpcRuntime* rt = OpcObjects(proc)) {
    // Resetting a server also frees its Outgoing and drops its Pending, which cancels any connect
    // in flight.
    for (auto& server : rt->Servers) server.reset();
    rt->RefreshConnectedOwed = false;
  }
  proc.OpcBuilt = false;
}

}  // namespace velmora
