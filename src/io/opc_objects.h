// OPC client run-time objects of a processor: servers, their groups and items; building and connecting them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/opc_access.h"
#include "io/opc_connect.h"
#include "model/ports.h"
#include "model/processor_record.h"

namespace velmora {

inline constexpr int kMaxGroupItems = 100;       // in all, and per direction
inline constexpr uint32_t kOpcUpdateRate = 500;  // ms

// Item kinds and directions.
enum : uint8_t { kAttributeItem = 0, kProcessorWatchdogItem = 1, kMVWatchdogItem = 2 };
enum : uint8_t { kItemWrite = 0, kItemRead = 1 };

// One OPC item. The variable, link and watchdog link are held by their numbers in the processor and
// looked up at every pass, so an edit of the records between two rebuilds can never leave an item
// pointing at a record that is gone.
struct TOpcVar {
  uint8_t Kind = kAttributeItem;
  int Var = 0;            // variable number (kinds 0 and 2)
  int Link = 0;           // link number (kind 0)
  int WDLink = 0;         // MV watchdog link number (kind 2)
  std::string AttrName;   // attribute key carried (kind 0)
  std::string ItemID;     // tag address
  std::string ValueText;  // last value read or written
  uint8_t Direction = kItemRead;
  uint32_t ServerHandle = 0;
  uint16_t CanonicalType = kVT_EMPTY;
  uint16_t Quality = 0;
  std::shared_ptr<OpcItemMgt> ItemMgt;  // empty while the item is not connected
};

// The one group a processor has on a server. Items in the order they were added; WriteItems and
// ReadItems refer into Items.
struct TOpcGroup {
  std::string Name;
  std::vector<std::unique_ptr<TOpcVar>> Items;
  std::vector<TOpcVar*> WriteItems;
  std::vector<TOpcVar*> ReadItems;
  std::shared_ptr<OpcItemMgt> ItemMgt;
  uint32_t ServerGroupHandle = 0;

  int ItemN() const { return static_cast<int>(Items.size()); }
  int WriteItemN() const { return static_cast<int>(WriteItems.size()); }
  int ReadItemN() const { return static_cast<int>(ReadItems.size()); }
};

struct TServerOpc {
  std::string Name;
  std::string Alias;
  uint32_t UpdateRate = kOpcUpdateRate;
  // Where the backend writes its lines when the server was connected off the tick; kept as long as the
  // server and its group, which write there.
  std::shared_ptr<Notifier> BackendLines;
  std::shared_ptr<OpcServerObject> Server;  // empty until connected, or when the connection failed
  TOpcGroup Group;
  // The objects this one replaced at a rebuild that made the same items, while they were connected:
  // they go on serving the passes until this one's connect off the tick is taken over, so a refresh
  // of a working server does not fail a single read.
  std::unique_ptr<TServerOpc> Outgoing;
  PendingOpcConnect Pending;  // the connect running off the tick, until taken over
};

// The group the passes use: the outgoing objects' while they stand in, else the server's own.
TOpcGroup& ServingGroup(TServerOpc& server);

// The processor's table of server objects, 1..10, held through proc.opc.
struct OpcRuntime final : ProcessorRuntime {
  std::array<std::unique_ptr<TServerOpc>, kMaxServers> Servers;
  // "OPC refresh-Connected" is still to be written, after the last connect off the tick is taken over.
  bool RefreshConnectedOwed = false;

  TServerOpc* server(int n) { return n >= 1 && n <= kMaxServers ? Servers[n - 1].get() : nullptr; }
};

// What the client works through: the access layer and the notifier (message list and trace), and
// where servers whose backend asks for it connect off the tick (none: every server on the spot).
struct OpcEnv {
  OpcAccess& access;
  Notifier& notifier;
  OpcConnects* connects = nullptr;
};

// The processor's run-time objects, or none when they were never built.
OpcRuntime* OpcObjects(TProcessor& proc);
// Server object n of the processor, or none.
TServerOpc* OpcServer(TProcessor& proc, int n);

// Builds the objects from the configuration (nothing at all when the processor has no servers):
// one server object per definition, then the attribute items in link order, the ItIsAlive and IsAlive
// items, and per MV watchdog link its status and request items. An item naming a server, variable,
// attribute or link that does not exist, or one past a group's capacity, is not created; the message
// list says which and why. Sets OpcBuilt and OpcRefreshRequest.
void BuildOpcObjects(TProcessor& proc, Notifier& notifier);

// Connects one server, its group and its items, with the message-list and trace lines. A server whose
// backend connects over the network (and an env with connects) is connected off the tick: until
// TakeOverConnect takes the result over its items have no item management, so reads and writes fail
// at once as for a server that is away, and its lines are written then, in their order. A connect
// still in flight for the server is dropped.
void ConnectServer(TServerOpc& server, OpcEnv& env);

// At the start of server n's read: a connect of it that finished off the tick is taken over, its lines
// written and its items made live; "OPC refresh-Connected" follows once no server of the processor
// is connecting any more.
void TakeOverConnect(TProcessor& proc, int n, OpcEnv& env);

// Builds and connects everything, framed by "OPC refresh" and "OPC refresh-Connected" (written when the
// last connect off the tick is taken over); clears the request.
void RefreshOpc(TProcessor& proc, OpcEnv& env);

// Builds and connects everything; the request stays set, so the next active cycle refreshes again.
void RebuildAndConnect(TProcessor& proc, OpcEnv& env);

// Releases every item, group and server (dropping connects in flight) and clears OpcBuilt.
void FreeOpcObjects(TProcessor& proc);

}  // namespace velmora
