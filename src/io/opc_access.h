// The OPC access layer: the operations the OPC client relies on, their result codes and quality words.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// HRESULT-like result of an OPC call: 0 or above succeeds, a negative value is a failure code.
using OpcResult = int32_t;

inline constexpr bool Succeeded(OpcResult r) { return r >= 0; }
inline constexpr bool Failed(OpcResult r) { return r < 0; }

inline constexpr OpcResult kS_OK = 0;
inline constexpr OpcResult kE_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr OpcResult kE_POINTER = static_cast<int32_t>(0x80004003u);
inline constexpr OpcResult kE_INVALIDARG = static_cast<int32_t>(0x80070057u);
inline constexpr OpcResult kOPC_E_INVALIDHANDLE = static_cast<int32_t>(0xC0040001u);
inline constexpr OpcResult kOPC_E_BADTYPE = static_cast<int32_t>(0xC0040004u);
inline constexpr OpcResult kOPC_E_BADRIGHTS = static_cast<int32_t>(0xC0040006u);
inline constexpr OpcResult kOPC_E_UNKNOWNITEMID = static_cast<int32_t>(0xC0040007u);
inline constexpr OpcResult kOPC_E_INVALIDITEMID = static_cast<int32_t>(0xC0040008u);
inline constexpr OpcResult kRPC_E_DISCONNECTED = static_cast<int32_t>(0x80010108u);
inline constexpr OpcResult kRPC_S_SERVER_UNAVAILABLE = static_cast<int32_t>(0x800706BAu);

// OPC quality word: only the two quality bits count; Good is 0xC0 under the mask 0xC0.
inline constexpr uint16_t kQualityMask = 0xC0;
inline constexpr uint16_t kQualityGood = 0xC0;
inline constexpr uint16_t kQualityUncertain = 0x40;
inline constexpr uint16_t kQualityBad = 0x00;
inline constexpr bool IsGoodQuality(uint16_t quality) { return (quality & kQualityMask) == kQualityGood; }

// Variant types a server reports as an item's canonical type.
inline constexpr uint16_t kVT_EMPTY = 0;
inline constexpr uint16_t kVT_I4 = 3;
inline constexpr uint16_t kVT_R8 = 5;
inline constexpr uint16_t kVT_BSTR = 8;
inline constexpr uint16_t kVT_BOOL = 11;

struct OpcItemRead {
  std::string Value;
  uint16_t Quality = kQualityBad;
};

// A group's item management (IOPCItemMgt with its IOPCSyncIO), as a backend provides it.
class OpcItemMgt {
 public:
  virtual ~OpcItemMgt() = default;
  virtual OpcResult AddItem(std::string_view item_id, uint32_t& server_handle, uint16_t& canonical_type) = 0;
  // Reads from the server's cache: the value as text and its quality word.
  virtual OpcResult Read(uint32_t server_handle, std::string& value, uint16_t& quality) = 0;
  // Writes the value as text; the server converts it to the item's type.
  virtual OpcResult Write(uint32_t server_handle, std::string_view value) = 0;
  // Many items at once: results[i] (and values[i]) for handles[i]. By default one Read or Write per item;
  // a backend that can serve them in one request overrides these.
  virtual void ReadMany(std::span<const uint32_t> handles, std::vector<OpcItemRead>& values,
                        std::vector<OpcResult>& results);
  virtual void WriteMany(std::span<const uint32_t> handles, std::span<const std::string_view> texts,
                         std::vector<OpcResult>& results);
};

// A connected server (IOPCServer).
class OpcServerObject {
 public:
  virtual ~OpcServerObject() = default;
  virtual OpcResult AddGroup(std::string_view name, uint32_t update_rate, std::shared_ptr<OpcItemMgt>& item_mgt,
                             uint32_t& server_group_handle) = 0;
};

struct OpcGroupAdded {
  std::shared_ptr<OpcItemMgt> ItemMgt;  // cleared on failure
  uint32_t ServerGroupHandle = 0;
};

// One item of a batch: its group's item management (none while not connected) and its server handle.
struct OpcItemRef {
  OpcItemMgt* ItemMgt = nullptr;
  uint32_t ServerHandle = 0;
};

struct OpcItemAdded {
  uint32_t ServerHandle = 0;
  uint16_t CanonicalType = kVT_EMPTY;
};

class Notifier;

// Creates a server off the station's thread. What the backend writes while connecting, and later on
// the station's thread (reconnections, item IDs resolved anew), goes to `lines`, which outlives the server.
using OpcServerMaker = std::function<std::shared_ptr<OpcServerObject>(Notifier& lines)>;

// The operations. None of them raises: failures come back as results.
class OpcAccess {
 public:
  virtual ~OpcAccess() = default;
  // Process-wide security set-up before a connection; success or failure only. Kept on Linux,
  // where the backends always succeed: the client calls it before each connection and reports a failure.
  virtual bool InitDcomSecurity() = 0;
  // The server named, or none when it cannot be created or reached (the reason is swallowed).
  virtual std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) = 0;
  // For a server whose connect may take long (a peer on the network): the way to create it on another
  // thread, holding copies of what it needs; the client then connects it off the tick, with the group and
  // item calls below made on that thread too (so they must not touch state of the access layer the tick
  // uses). None (the default): the server is created and connected on the spot.
  virtual OpcServerMaker BackgroundConnect(std::string_view /*name*/) { return {}; }
  // Adds an active group with client handle 0 and deadband 0.
  virtual OpcResult AddGroupToServer(OpcServerObject& server, std::string_view name, uint32_t update_rate,
                                     OpcGroupAdded& out) = 0;
  // Adds one active item with client handle 0 and the server's canonical type; the item's own code.
  virtual OpcResult AddItemToGroup(OpcItemMgt* item_mgt, std::string_view item_id, OpcItemAdded& out) = 0;
  // One item from the cache; no item management gives E_FAIL.
  virtual OpcResult SyncReadItem(OpcItemMgt* item_mgt, uint32_t server_handle, OpcItemRead& out) = 0;
  // One item written as text; no item management gives E_FAIL.
  virtual OpcResult SyncWriteItem(OpcItemMgt* item_mgt, uint32_t server_handle, std::string_view text) = 0;
  // Many items at once, each with its own result as SyncReadItem / SyncWriteItem gives it: out[i] and
  // results[i] for items[i], written with texts[i]. By default one per-item call each.
  virtual void SyncReadItems(std::span<const OpcItemRef> items, std::vector<OpcItemRead>& out,
                             std::vector<OpcResult>& results);
  virtual void SyncWriteItems(std::span<const OpcItemRef> items, std::span<const std::string_view> texts,
                              std::vector<OpcResult>& results);
};

// Forwards the object calls to the objects a backend made; subclasses choose the backend by name.
// A batch goes to each item management as one ReadMany / WriteMany per run of items that share it.
class ForwardingOpcAccess : public OpcAccess {
 public:
  bool InitDcomSecurity() override { return true; }
  OpcResult AddGroupToServer(OpcServerObject& server, std::string_view name, uint32_t update_rate,
                             OpcGroupAdded& out) override;
  OpcResult AddItemToGroup(OpcItemMgt* item_mgt, std::string_view item_id, OpcItemAdded& out) override;
  OpcResult SyncReadItem(OpcItemMgt* item_mgt, uint32_t server_handle, OpcItemRead& out) override;
  OpcResult SyncWriteItem(OpcItemMgt* item_mgt, uint32_t server_handle, std::string_view text) override;
  void SyncReadItems(std::span<const OpcItemRef> items, std::vector<OpcItemRead>& out,
                     std::vector<OpcResult>& results) override;
  void SyncWriteItems(std::span<const OpcItemRef> items, std::span<const std::string_view> texts,
                      std::vector<OpcResult>& results) override;
};

}  // namespace velmora
