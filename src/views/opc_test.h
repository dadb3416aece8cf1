// The OPC test window's work: a plan copied from the processor's configuration, then a connection
// test with client objects of its own, so the processor's connections and its cycle stay untouched.
#pragma once

#include <string>
#include <vector>

#include "io/opc_access.h"
#include "model/application_record.h"

namespace velmora::views {

inline constexpr std::string_view kNoServersOrLinks = "Нет серверов или линков!)";

struct OpcTestPlan {
  struct Server {
    std::string name;
    std::string alias;
    std::vector<std::string> items;  // the group's item identifiers in the order the client adds them
    std::vector<int> linkRows;       // per item: its link's row (1-based), 0 for a watchdog item
  };
  std::string folder;                 // the project's folder ("sim:" plants are read there)
  std::vector<Server> servers;
  std::vector<std::string> linkNames;  // variable + "." + Attr + "(" + Tag + ")" per link
};

// The plan of a processor: one group per server definition with the attribute items in link order
// (directions 0 and 1), the ItIsAlive and IsAlive items, and each MV watchdog link's two items.
OpcTestPlan PlanOpcTest(const TApp& app, const TProcessor& proc);

struct OpcTestResult {
  std::string message;  // shown instead of the window ("Нет серверов или линков!)")
  std::vector<std::vector<std::string>> serverRows;  // header "Имя Сервера", "Состояние", then per server
  std::vector<std::vector<std::string>> linkRows;    // header "Параметр для связи", "Состояние", then per link
  std::vector<std::string> memo;                     // message-list lines
};

// Connects each server through `access`: "Ok"/"NotOk" per server; per link "NotOK(BadServer)",
// "NotOK(BadAddGroup)", "NotOK(" + the item's code + ")" or "Ok" with the value read and its quality.
// The marks follow the server's own links.
OpcTestResult RunOpcTest(const OpcTestPlan& plan, OpcAccess& access);

// The same through client objects of its own on the real backends ("sim:" plants of its own,
// "opc.tcp://" sessions of its own): safe to run on any thread while the processor keeps cycling.
OpcTestResult RunOpcTestOnBackends(const OpcTestPlan& plan);

}  // namespace velmora::views
