// Building, connecting and releasing a processor's OPC objects.
#include "io/opcUnit.h"

#include "model/vartype.h"

namespace velmora {
namespace {

// Any direction other than `kItemWrite` is reported as "read".
std::string DirectionWord(uint8_t direction) { return direction == kItemWrite ? "write" : "read"; }

// Appends the item to its group unless the group is full in all or in its direction.
void AddItem(TOpcGroup& group, std::unique_ptr<TOpcVar> item, Notifier& notifier) {
  const bool write = item->Direction == kItemWrite;
  const int in_direction = write ? group.WriteItemN() : group.ReadItemN();
  if (group.ItemN() >= kMaxGroupItems || in_direction >= kMaxGroupItems) {
    // When both limits are reached, the message names the limit on all items.
    const std::string limit = group.ItemN() >= kMaxGroupItems ? "items" : DirectionWord(item->Direction) + " items";
    notifier.MessageList("Group " + group.Name + ": item " + item->ItemID + " not created, the group holds at most " +
                         std::to_string(kMaxGroupItems) + " " + limit);
    return;
  }
  // `Items` owns the item, while `ReadItems` and `WriteItems` keep raw pointers into it. Those
  // pointers stay valid only as long as `Items` holds the same `unique_ptr`. An item that was
  // refused above is destroyed when the function returns.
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

void AddLinkItems(TProcessor& proc, OpcRuntime& rt, Notifier& notifier) {
  // `k` is 1-based because it is stored as the item's `Link` and shown in messages; `ItemLink`
  // maps it back to `links[Link - 1]`.
  for (int k = 1; k <= proc.LinkN(); ++k) {
    const TVarLink& link = proc.links[k - 1];
    // Only directions 0 and 1 become items, and the link's direction is passed unchanged as the
    // item's `Direction`.
    if (link.LinkDir != 0 && link.LinkDir != 1) continue;
    const std::string where = "Link " + std::to_string(k) + " (" + link.Tag + "): ";
    TServerOpc* server = rt.server(link.ServerID);
    // Each missing server, variable or attribute skips only this link, with a message; the build
    // goes on with the next link.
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
  // The processor gets one read item on `ItIsAliveTag`, which `ReadGroup` reads into `heIsAlive`,
  // and one write item on `IsAliveTag`, which `WriteAlive` fills from `isAlive`.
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
    // Each MV watchdog adds a read item on `Tag`, read into the watchdog's `Value`, and a write
    // item on `TagReqMode`, which carries the variable's `ReqMode`. Both items keep the variable
    // and the 1-based watchdog number.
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

void ConnectAll(TProcessor& proc, OpcEnv& env) {
  // Server numbers that have no built server are skipped.
  for (int s = 1; s <= proc.ServerN(); ++s)
    if (TServerOpc* server = OpcServer(proc, s)) ConnectServer(*server, env);
}

}  // namespace

// Gives null when `proc.opc` is empty or holds some other type.
OpcRuntime* OpcObjects(TProcessor& proc) { return dynamic_cast<OpcRuntime*>(proc.opc.get()); }

TServerOpc* OpcServer(TProcessor& proc, int n) {
  OpcRuntime* rt = OpcObjects(proc);
  return rt ? rt->server(n) : nullptr;
}

void BuildOpcObjects(TProcessor& proc, Notifier& notifier) {
  // A processor without servers is left as it is: nothing is freed or built, and no refresh is
  // requested.
  if (proc.ServerN() == 0) return;
  // A rebuild first releases the old servers, which destroys their groups and items, so pointers
  // into the old groups are lost.
  if (proc.OpcBuilt) FreeOpcObjects(proc);
  OpcRuntime* rt = OpcObjects(proc);
  if (rt == nullptr) {
    proc.opc = std::make_unique<OpcRuntime>();
    rt = OpcObjects(proc);
  }
  // Servers past `kMaxServers` are skipped without a message; server number `s` is stored in slot
  // `s - 1`.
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
  // Items are added only after every server slot is filled, because links, watchdogs and the
  // processor watchdog find their server by number.
  AddLinkItems(proc, *rt, notifier);
  AddProcessorWatchdogItems(proc, *rt, notifier);
  AddMVWatchdogItems(proc, *rt, notifier);
  proc.OpcBuilt = true;
  // This asks for a refresh; `RefreshOpc` clears the request after connecting.
  proc.OpcRefreshRequest = true;
}

void ConnectServer(TServerOpc& server, OpcEnv& env) {
  Notifier& out = env.notifier;
  // A security failure is only reported, and the connection is still attempted.
  if (!env.access.InitDcomSecurity()) {
    out.Trace("Failed to initialize DCOM security");
    out.MessageList("Failed to initialize DCOM security");
  }
  server.Server = env.access.CreateServerObject(server.Name);
  // Without a server object, the group keeps no item management. Its items then read and write as
  // E_FAIL through the forwarding layer.
  if (!server.Server) {
    out.Trace("Error in connect to OPC server");
    out.MessageList("Error in connect to OPC server " + server.Name);
    return;
  }
  out.Trace("Connected to OPC server");
  out.MessageList("Connected to OPC server " + server.Name);

  TOpcGroup& group = server.Group;
  OpcGroupAdded added;
  const OpcResult r = env.access.AddGroupToServer(*server.Server, server.Alias, server.UpdateRate, added);
  if (Failed(r)) {
    // The item management is cleared so that a failed group never keeps a handle from an earlier
    // connection.
    group.ItemMgt.reset();
    out.Trace("Unable to add group to server");
    out.MessageList("Unable to add group to server " + server.Name);
    return;
  }
  out.Trace("Added group to server");
  out.MessageList("Added group to server " + server.Name);
  group.ItemMgt = added.ItemMgt;
  group.ServerGroupHandle = added.ServerGroupHandle;
  for (auto& item : group.Items) {
    OpcItemAdded result;
    // Each item is added on its own. A failed item is only reported, and its handle and item
    // management are not set here.
    const OpcResult code = env.access.AddItemToGroup(group.ItemMgt.get(), item->ItemID, result);
    out.MessageList("Group.connect attempt " + item->ItemID + " " + std::to_string(code));
    if (Failed(code)) {
      out.MessageList("Group.notconnect");
      continue;
    }
    out.MessageList("Group.connect");
    item->ServerHandle = result.ServerHandle;
    item->CanonicalType = result.CanonicalType;
    // Every connected item shares ownership of the group's item management, so it stays alive
    // while any item still holds it.
    item->ItemMgt = group.ItemMgt;
  }
}

void RefreshOpc(TProcessor& proc, OpcEnv& env) {
  // The build, and so the release of the old objects, comes before the connects. The request flag
  // is cleared even when there are no servers to build.
  BuildOpcObjects(proc, env.notifier);
  env.notifier.MessageList("OPC refresh");
  ConnectAll(proc, env);
  env.notifier.MessageList("OPC refresh-Connected");
  proc.OpcRefreshRequest = false;
}

// Does the same build and connect as `RefreshOpc`, but writes no refresh messages and leaves the
// refresh request as it is.
void RebuildAndConnect(TProcessor& proc, OpcEnv& env) {
  BuildOpcObjects(proc, env.notifier);
  ConnectAll(proc, env);
}

void FreeOpcObjects(TProcessor& proc) {
  if (OpcRuntime* rt = OpcObjects(proc))
    for (auto& server : rt->Servers) server.reset();
  proc.OpcBuilt = false;
}

}  // namespace velmora
