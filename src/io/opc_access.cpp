// The access layer's batch defaults, and forwarding of its object calls to a backend's objects.
#include "io/opc_access.h"

namespace velmora {

void OpcItemMgt::ReadMany(std::span<const uint32_t> handles, std::vector<OpcItemRead>& values,
                          std::vector<OpcResult>& results) {
  // Both vectors are resized to match the handles, and every result starts as E_FAIL before its
  // own `Read` replaces it.
  values.assign(handles.size(), OpcItemRead{});
  results.assign(handles.size(), kE_FAIL);
  for (std::size_t i = 0; i < handles.size(); ++i) results[i] = Read(handles[i], values[i].Value, values[i].Quality);
}

void OpcItemMgt::WriteMany(std::span<const uint32_t> handles, std::span<const std::string_view> texts,
                           std::vector<OpcResult>& results) {
  // Handles that have no text keep E_INVALIDARG: with 3 handles and 2 texts, `results[2]` stays
  // E_INVALIDARG.
  results.assign(handles.size(), kE_INVALIDARG);
  for (std::size_t i = 0; i < handles.size() && i < texts.size(); ++i) results[i] = Write(handles[i], texts[i]);
}

void OpcAccess::SyncReadItems(std::span<const OpcItemRef> items, std::vector<OpcItemRead>& out,
                              std::vector<OpcResult>& results) {
  out.assign(items.size(), OpcItemRead{});
  results.assign(items.size(), kE_FAIL);
  for (std::size_t i = 0; i < items.size(); ++i)
    results[i] = SyncReadItem(items[i].ItemMgt, items[i].ServerHandle, out[i]);
}

void OpcAccess::SyncWriteItems(std::span<const OpcItemRef> items, std::span<const std::string_view> texts,
                               std::vector<OpcResult>& results) {
  // As in `WriteMany`, items past the end of `texts` get no write and keep E_INVALIDARG.
  results.assign(items.size(), kE_INVALIDARG);
  for (std::size_t i = 0; i < items.size() && i < texts.size(); ++i)
    results[i] = SyncWriteItem(items[i].ItemMgt, items[i].ServerHandle, texts[i]);
}

OpcResult ForwardingOpcAccess::AddGroupToServer(OpcServerObject& server, std::string_view name,
                                                uint32_t update_rate, OpcGroupAdded& out) {
  // `out` is cleared first, so any failure leaves it empty.
  out = OpcGroupAdded{};
  const OpcResult r = server.AddGroup(name, update_rate, out.ItemMgt, out.ServerGroupHandle);
  // A call that succeeds but hands back no item management still counts as a failure and returns
  // E_FAIL.
  if (Failed(r) || !out.ItemMgt) {
    out = OpcGroupAdded{};
    return Failed(r) ? r : kE_FAIL;
  }
  return r;
}

OpcResult ForwardingOpcAccess::AddItemToGroup(OpcItemMgt* item_mgt, std::string_view item_id, OpcItemAdded& out) {
  out = OpcItemAdded{};
  // A missing item management gives E_POINTER here, whereas the single read and write calls give
  // E_FAIL.
  if (item_mgt == nullptr) return kE_POINTER;
  OpcItemAdded added;
  const OpcResult r = item_mgt->AddItem(item_id, added.ServerHandle, added.CanonicalType);
  // `out` is filled only on success; after a failure it keeps its zeroed handle and empty type.
  if (Succeeded(r)) out = added;
  return r;
}

OpcResult ForwardingOpcAccess::SyncReadItem(OpcItemMgt* item_mgt, uint32_t server_handle, OpcItemRead& out) {
  // `out` is cleared first, so a failed call or a missing item management leaves an empty value
  // with Bad quality.
  out = OpcItemRead{};
  if (item_mgt == nullptr) return kE_FAIL;
  return item_mgt->Read(server_handle, out.Value, out.Quality);
}

OpcResult ForwardingOpcAccess::SyncWriteItem(OpcItemMgt* item_mgt, uint32_t server_handle, std::string_view text) {
  if (item_mgt == nullptr) return kE_FAIL;
  return item_mgt->Write(server_handle, text);
}

namespace {

// Calls `batch(item_mgt, first, count)` for each run of consecutive items with the same item management.
template <typename Batch>
void ForEachRun(std::span<const OpcItemRef> items, Batch batch) {
  // Only neighbouring items form a run: with managements A, A, B, A there are three batches, for
  // items 0–1, item 2 and item 3.
  for (std::size_t first = 0; first < items.size();) {
    std::size_t end = first + 1;
    while (end < items.size() && items[end].ItemMgt == items[first].ItemMgt) ++end;
    batch(items[first].ItemMgt, first, end - first);
    first = end;
  }
}

std::vector<uint32_t> Handles(std::span<const OpcItemRef> items) {
  std::vector<uint32_t> handles;
  handles.reserve(items.size());
  for (const OpcItemRef& item : items) handles.push_back(item.ServerHandle);
  return handles;
}

}  // namespace

void ForwardingOpcAccess::SyncReadItems(std::span<const OpcItemRef> items, std::vector<OpcItemRead>& out,
                                        std::vector<OpcResult>& results) {
  out.assign(items.size(), OpcItemRead{});
  results.assign(items.size(), kE_FAIL);
  // The handles are built once for all items, and each run takes the subspan at its own offset.
  const std::vector<uint32_t> handles = Handles(items);
  std::vector<OpcItemRead> values;
  std::vector<OpcResult> codes;
  ForEachRun(items, [&](OpcItemMgt* item_mgt, std::size_t first, std::size_t count) {
    if (item_mgt == nullptr) return;  // stays E_FAIL, as for one item
    // `values` and `codes` are reused from one run to the next, and only their first `count`
    // entries are copied out.
    item_mgt->ReadMany(std::span(handles).subspan(first, count), values, codes);
    for (std::size_t k = 0; k < count; ++k) {
      results[first + k] = codes[k];
      out[first + k] = std::move(values[k]);
    }
  });
}

void ForwardingOpcAccess::SyncWriteItems(std::span<const OpcItemRef> items, std::span<const std::string_view> texts,
                                         std::vector<OpcResult>& results) {
  results.assign(items.size(), kE_INVALIDARG);
  // Items beyond the number of texts are dropped from the batch: with 5 items and 3 texts, items 3
  // and 4 keep E_INVALIDARG.
  if (texts.size() < items.size()) items = items.first(texts.size());
  const std::vector<uint32_t> handles = Handles(items);
  std::vector<OpcResult> codes;
  ForEachRun(items, [&](OpcItemMgt* item_mgt, std::size_t first, std::size_t count) {
    if (item_mgt == nullptr) {
      // A run with no item management gets E_FAIL for each of its items, the same result
      // `SyncWriteItem` gives for a single item.
      for (std::size_t k = 0; k < count; ++k) results[first + k] = kE_FAIL;
      return;
    }
    item_mgt->WriteMany(std::span(handles).subspan(first, count), texts.subspan(first, count), codes);
    for (std::size_t k = 0; k < count; ++k) results[first + k] = codes[k];
  });
}

}  // namespace velmora
