// Item reads and writes of the OPC passes, a batch per pass, with their conditions and trace lines.
#include "io/opc_passes.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/variable_record.h"

namespace velmora {
namespace {

constexpr const char* kReadFailed = "Failed to read item value synchronously";
constexpr const char* kReadNotGood = "Item value was read synchronously, but quality was not good";
constexpr const char* kReadOk = "Item value read synchronously";
constexpr const char* kWriteFailed = "Failed to write item  value synchronously";
constexpr const char* kWriteOk = "Item  value written synchronously";

TVarLink* ItemLink(TProcessor& proc, const TOpcVar& item) {
  return item.Link >= 1 && item.Link <= proc.LinkN() ? &proc.links[item.Link - 1] : nullptr;
}

TWDLink* ItemWDLink(TProcessor& proc, const TOpcVar& item) {
  return item.WDLink >= 1 && item.WDLink <= proc.WDNum() ? &proc.wdlinks[item.WDLink - 1] : nullptr;
}

// Whether the item is read in this pass: its kind's condition, on the state as it is now.
bool ReadDue(TProcessor& proc, const TOpcVar& item) {
  switch (item.Kind) {
    case kAttributeItem: {
      const TVar* var = proc.vars.find(item.Var);
      if (var == nullptr || ItemLink(proc, item) == nullptr) return false;
      return var->role == kMV ? var->ReqMode == kModeActive : var->ActMode == kModeActive;
    }
    case kMVWatchdogItem: {
      const TVar* var = proc.vars.find(item.Var);
      return var != nullptr && ItemWDLink(proc, item) != nullptr && var->ReqMode == kModeActive;
    }
    case kProcessorWatchdogItem:
      return proc.ReqMode != kModeInactive;
  }
  return false;
}

// The result of one read; on success the item keeps the text and the quality.
OpcResult TakeRead(TOpcVar& item, OpcResult r, OpcItemRead& read) {
  if (Succeeded(r)) {
    item.ValueText = std::move(read.Value);
    item.Quality = read.Quality;
  }
  return r;
}

// The health of a measurement follows the reads of its value link: Good, or counted as one more bad read.
void NoteValueRead(TVar& var, const TOpcVar& item, bool good) {
  if (!IsValueKey(item.AttrName)) return;
  var.HealthStatus = good;
  if (good)
    var.BadReadCount = 0;
  else if (var.BadReadCount < INT32_MAX)
    ++var.BadReadCount;
}

void ReadAttributeItem(TOpcVar& item, TVar& var, TVarLink& link, OpcResult r, OpcItemRead& read,
                       OpcEnv& env) {
  TakeRead(item, r, read);
  link.ReadText = "-";
  if (Failed(r)) {
    env.notifier.Trace(kReadFailed);
    NoteValueRead(var, item, false);
    return;
  }
  if (!IsGoodQuality(item.Quality)) {
    env.notifier.Trace(kReadNotGood);
    NoteValueRead(var, item, false);
    return;
  }
  NoteValueRead(var, item, true);
  SetAttrNum(var, item.AttrName, item.ValueText);
  link.ReadText = item.ValueText;
  env.notifier.Trace(kReadOk);
}

// A watchdog value: the integer read, 0 after a failed read, unchanged after a read of another quality.
void ReadWatchdogItem(TOpcVar& item, int32_t& value, OpcResult r, OpcItemRead& read, OpcEnv& env) {
  TakeRead(item, r, read);
  if (Failed(r)) {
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

// Applies the result of a read of a due item to what it feeds.
void HandleRead(TProcessor& proc, TOpcVar& item, OpcResult r, OpcItemRead& read, OpcEnv& env) {
  switch (item.Kind) {
    case kAttributeItem:
      ReadAttributeItem(item, *proc.vars.find(item.Var), *ItemLink(proc, item), r, read, env);
      break;
    case kMVWatchdogItem:
      ReadWatchdogItem(item, ItemWDLink(proc, item)->Value, r, read, env);
      break;
    case kProcessorWatchdogItem:
      ReadWatchdogItem(item, proc.heIsAlive, r, read, env);
      break;
  }
}

// Writes the items, each with its ValueText, in one batch; then traces each result in order and shows
// an attribute item's text (or "-") on its link.
void WriteItems(TProcessor& proc, const std::vector<TOpcVar*>& items, OpcEnv& env) {
  if (items.empty()) return;
  std::vector<OpcItemRef> refs;
  std::vector<std::string_view> texts;
  for (const TOpcVar* item : items) {
    refs.push_back({item->ItemMgt.get(), item->ServerHandle});
    texts.push_back(item->ValueText);
  }
  std::vector<OpcResult> results;
  env.access.SyncWriteItems(refs, texts, results);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool ok = Succeeded(results[i]);
    env.notifier.Trace(ok ? kWriteOk : kWriteFailed);
    if (items[i]->Kind == kAttributeItem)
      ItemLink(proc, *items[i])->WrittenText = ok ? items[i]->ValueText : "-";
  }
}

}  // namespace

void ReadGroup(TProcessor& proc, TOpcGroup& group, OpcEnv& env) {
  // One batch for the items due now. Handling a read can change a mode another item's condition looks
  // at, so each item is checked again in its turn: one no longer due is skipped, one due only now is
  // read on its own, as it would have been alone.
  constexpr std::size_t kNotAsked = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slot(group.ReadItems.size(), kNotAsked);
  std::vector<OpcItemRef> refs;
  for (std::size_t i = 0; i < group.ReadItems.size(); ++i) {
    const TOpcVar& item = *group.ReadItems[i];
    if (!ReadDue(proc, item)) continue;
    slot[i] = refs.size();
    refs.push_back({item.ItemMgt.get(), item.ServerHandle});
  }
  std::vector<OpcItemRead> values;
  std::vector<OpcResult> results;
  if (!refs.empty()) env.access.SyncReadItems(refs, values, results);

  for (std::size_t i = 0; i < group.ReadItems.size(); ++i) {
    TOpcVar& item = *group.ReadItems[i];
    if (!ReadDue(proc, item)) continue;
    if (slot[i] != kNotAsked) {
      HandleRead(proc, item, results[slot[i]], values[slot[i]], env);
    } else {
      OpcItemRead read;
      const OpcResult r = env.access.SyncReadItem(item.ItemMgt.get(), item.ServerHandle, read);
      HandleRead(proc, item, r, read, env);
    }
  }
}

void WriteGroup(TProcessor& proc, TOpcGroup& group, OpcEnv& env) {
  // Writing changes no variable, so every text is made first and all go in one batch.
  std::vector<TOpcVar*> due;
  for (TOpcVar* item : group.WriteItems) {
    switch (item->Kind) {
      case kAttributeItem: {
        const TVar* var = proc.vars.find(item->Var);
        if (var == nullptr || ItemLink(proc, *item) == nullptr) break;
        if (var->ActMode == kModeActive || (var->role == kMV && var->ReqMode == kModeActive)) {
          item->ValueText = GetAttrNum(*var, item->AttrName);
          due.push_back(item);
        }
        break;
      }
      case kProcessorWatchdogItem:
        if (proc.ActMode == kModeActive) {
          item->ValueText = IntToText(proc.isAlive);
          due.push_back(item);
        }
        break;
      case kMVWatchdogItem: {
        const TVar* var = proc.vars.find(item->Var);
        if (var == nullptr) break;
        item->ValueText = IntToText(var->ReqMode);
        due.push_back(item);
        break;
      }
    }
  }
  WriteItems(proc, due, env);
}

void WriteAliveOnly(TProcessor& proc, TOpcGroup& group, OpcEnv& env) {
  std::vector<TOpcVar*> due;
  for (TOpcVar* item : group.WriteItems) {
    if (item->Kind == kProcessorWatchdogItem && proc.ActMode != kModeInactive) {
      item->ValueText = IntToText(proc.isAlive);
      due.push_back(item);
    }
  }
  WriteItems(proc, due, env);
}

void ReadServerGroup(TProcessor& proc, int n, OpcEnv& env) {
  TakeOverConnect(proc, n, env);
  if (TServerOpc* server = OpcServer(proc, n)) ReadGroup(proc, ServingGroup(*server), env);
}

void WriteServerGroup(TProcessor& proc, int n, OpcEnv& env) {
  if (TServerOpc* server = OpcServer(proc, n)) WriteGroup(proc, ServingGroup(*server), env);
}

void WriteServerAliveOnly(TProcessor& proc, int n, OpcEnv& env) {
  if (TServerOpc* server = OpcServer(proc, n)) WriteAliveOnly(proc, ServingGroup(*server), env);
}

}  // namespace velmora
