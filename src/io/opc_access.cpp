// Forwarding of the access layer's object calls to a backend's objects.
#include "io/opc_access.h"

namespace velmora {

OpcResult ForwardingOpcAccess::AddGroupToServer(OpcServerObject& server, std::string_view name,
                                                uint32_t update_rate, OpcGroupAdded& out) {
  out = OpcGroupAdded{};
  const OpcResult r = server.AddGroup(name, update_rate, out.ItemMgt, out.ServerGroupHandle);
  if (Failed(r) || !out.ItemMgt) {
    out = OpcGroupAdded{};
    return Failed(r) ? r : kE_FAIL;
  }
  return r;
}

OpcResult ForwardingOpcAccess::AddItemToGroup(OpcItemMgt* item_mgt, std::string_view item_id, OpcItemAdded& out) {
  out = OpcItemAdded{};
  if (item_mgt == nullptr) return kE_POINTER;
  OpcItemAdded added;
  const OpcResult r = item_mgt->AddItem(item_id, added.ServerHandle, added.CanonicalType);
  if (Succeeded(r)) out = added;
  return r;
}

OpcResult ForwardingOpcAccess::SyncReadItem(OpcItemMgt* item_mgt, uint32_t server_handle, OpcItemRead& out) {
  out = OpcItemRead{};
  if (item_mgt == nullptr) return kE_FAIL;
  return item_mgt->Read(server_handle, out.Value, out.Quality);
}

OpcResult ForwardingOpcAccess::SyncWriteItem(OpcItemMgt* item_mgt, uint32_t server_handle, std::string_view text) {
  if (item_mgt == nullptr) return kE_FAIL;
  return item_mgt->Write(server_handle, text);
}

}  // namespace velmora
