// Item reads and writes of the OPC passes, with their conditions and trace lines.
#include "io/opcValues.h"

#include "model/constcnv.h"
#include "model/number_text.h"
#include "model/vartype.h"

namespace velmora {
namespace {

constexpr const char* kReadFailed = "Failed to read item value synchronously";
constexpr const char* kReadNotGood = "Item value was read synchronously, but quality was not good";
constexpr const char* kReadOk = "Item value read synchronously";
constexpr const char* kWriteFailed = "Failed to write item  value synchronously";
constexpr const char* kWriteOk = "Item  value written synchronously";

// Items that came from links have a 1-based `Link`; any other value, such as 0 on a watchdog item,
// gives null.
TVarLink* ItemLink(TProcessor& proc, const TOpcVar& item) {
  return item.Link >= 1 && item.Link <= proc.LinkN() ? &proc.links[item.Link - 1] : nullptr;
}

TWDLink* ItemWDLink(TProcessor& proc, const TOpcVar& item) {
  return item.WDLink >= 1 && item.WDLink <= proc.WDNum() ? &proc.wdlinks[item.WDLink - 1] : nullptr;
}

// One synchronous read; on success the item keeps the text and the quality.
OpcResult ReadItem(TOpcVar& item, OpcEnv& env) {
  OpcItemRead read;
  // After a failed read, `ValueText` and `Quality` keep whatever the previous read stored.
  const OpcResult r = env.access.SyncReadItem(item.ItemMgt.get(), item.ServerHandle, read);
  if (Succeeded(r)) {
    item.ValueText = std::move(read.Value);
    item.Quality = read.Quality;
  }
  return r;
}

bool WriteItem(TOpcVar& item, OpcEnv& env) {
  const OpcResult r = env.access.SyncWriteItem(item.ItemMgt.get(), item.ServerHandle, item.ValueText);
  env.notifier.Trace(Failed(r) ? kWriteFailed : kWriteOk);
  return Succeeded(r);
}

void ReadAttributeItem(TOpcVar& item, TVar& var, TVarLink& link, OpcEnv& env) {
  const OpcResult r = ReadItem(item, env);
  // The link shows "-" from before the read, so a failed read or a value of bad quality leaves "-"
  // as its read text.
  link.ReadText = "-";
  if (Failed(r)) {
    env.notifier.Trace(kReadFailed);
    return;
  }
  if (!IsGoodQuality(item.Quality)) {
    env.notifier.Trace(kReadNotGood);
    return;
  }
  SetAttrNum(var, item.AttrName, item.ValueText);
  link.ReadText = item.ValueText;
  env.notifier.Trace(kReadOk);
}

// A watchdog value: the integer read, 0 after a failed read, unchanged after a read of another quality.
void ReadWatchdogItem(TOpcVar& item, int32_t& value, OpcEnv& env) {
  const OpcResult r = ReadItem(item, env);
  if (Failed(r)) {
    // A failed read zeroes the heartbeat value; a read whose quality is not good leaves the value
    // as it was.
    value = 0;
    return;
  }
  if (!IsGoodQuality(item.Quality)) {
    env.notifier.Trace(kReadNotGood);
    return;
  }
  value = TextToInt(item.ValueText);
  env.notifier.Trace(kReadOk);
}

void WriteAttributeItem(TOpcVar& item, const TVar& var, TVarLink& link, OpcEnv& env) {
  // The attribute's text is fetched again after a successful write. After a failed write, the link
  // shows "-".
  item.ValueText = GetAttrNum(var, item.AttrName);
  link.WrittenText = "-";
  if (WriteItem(item, env)) link.WrittenText = GetAttrNum(var, item.AttrName);
}

void WriteAlive(TProcessor& proc, TOpcVar& item, OpcEnv& env) {
  item.ValueText = IntToText(proc.isAlive);
  WriteItem(item, env);
}

}  // namespace

void ReadGroup(TProcessor& proc, TOpcGroup& group, OpcEnv& env) {
  for (TOpcVar* item : group.ReadItems) {
    switch (item->Kind) {
      case kAttributeItem: {
        TVar* var = proc.vars.find(item->Var);
        TVarLink* link = ItemLink(proc, *item);
        if (var == nullptr || link == nullptr) break;
        // An MV is read when its `ReqMode` is active; every other role is read when its `ActMode`
        // is active.
        const bool due = var->role == kMV ? var->ReqMode == kModeActive : var->ActMode == kModeActive;
        if (due) ReadAttributeItem(*item, *var, *link, env);
        break;
      }
      case kMVWatchdogItem: {
        TVar* var = proc.vars.find(item->Var);
        TWDLink* wd = ItemWDLink(proc, *item);
        if (var == nullptr || wd == nullptr) break;
        if (var->ReqMode == kModeActive) ReadWatchdogItem(*item, wd->Value, env);
        break;
      }
      case kProcessorWatchdogItem:
        // The processor's heartbeat is read in any mode except inactive.
        if (proc.ReqMode != kModeInactive) ReadWatchdogItem(*item, proc.heIsAlive, env);
        break;
    }
  }
}

void WriteGroup(TProcessor& proc, TOpcGroup& group, OpcEnv& env) {
  for (TOpcVar* item : group.WriteItems) {
    switch (item->Kind) {
      case kAttributeItem: {
        const TVar* var = proc.vars.find(item->Var);
        TVarLink* link = ItemLink(proc, *item);
        if (var == nullptr || link == nullptr) break;
        // A write happens when the variable's `ActMode` is active, or when it is an MV whose
        // `ReqMode` is active.
        const bool due =
            var->ActMode == kModeActive || (var->role == kMV && var->ReqMode == kModeActive);
        if (due) WriteAttributeItem(*item, *var, *link, env);
        break;
      }
      case kProcessorWatchdogItem:
        // Here the heartbeat is written only when `ActMode` is active, whereas `WriteAliveOnly`
        // writes it in every mode except inactive.
        if (proc.ActMode == kModeActive) WriteAlive(proc, *item, env);
        break;
      case kMVWatchdogItem: {
        const TVar* var = proc.vars.find(item->Var);
        if (var == nullptr) break;
        // The request mode is written on every pass, whatever the mode, as the number text of
        // `ReqMode`.
        item->ValueText = IntToText(var->ReqMode);
        WriteItem(*item, env);
        break;
      }
    }
  }
}

// Only processor watchdog items are written here; every other write item is left alone.
void WriteAliveOnly(TProcessor& proc, TOpcGroup& group, OpcEnv& env) {
  for (TOpcVar* item : group.WriteItems)
    if (item->Kind == kProcessorWatchdogItem && proc.ActMode != kModeInactive) WriteAlive(proc, *item, env);
}

void ReadServerGroup(TProcessor& proc, int n, OpcEnv& env) {
  // `n` is the 1-based server number; a server that was never built does nothing.
  if (TServerOpc* server = OpcServer(proc, n)) ReadGroup(proc, server->Group, env);
}

void WriteServerGroup(TProcessor& proc, int n, OpcEnv& env) {
  if (TServerOpc* server = OpcServer(proc, n)) WriteGroup(proc, server->Group, env);
}

void WriteServerAliveOnly(TProcessor& proc, int n, OpcEnv& env) {
  if (TServerOpc* server = OpcServer(proc, n)) WriteAliveOnly(proc, server->Group, env);
}

}  // namespace velmora
