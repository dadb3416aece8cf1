// The OPC test: the plan from the records and the run through an access layer of its own.
#include "views/opc_test.h"

#include <filesystem>

#include "io/opc_backends.h"
#include "io/opc_objects.h"
#include "io/sim_backend.h"

namespace velmora::views {
namespace {

// A good quality gives "Good". Otherwise the masked bits decide between "Uncertain" and "Bad".
std::string QualityText(uint16_t quality) {
  if (IsGoodQuality(quality)) return "Good";
  return (quality & kQualityMask) == kQualityUncertain ? "Uncertain" : "Bad";
}

}  // namespace

// A FilePath with no folder part gives "." as the folder.
OpcTestPlan PlanOpcTest(const TApp& app, const TProcessor& proc) {
  OpcTestPlan plan;
  const std::filesystem::path folder = std::filesystem::path(app.FilePath).parent_path();
  plan.folder = folder.empty() ? "." : folder.string();
  for (const auto& s : proc.servers) plan.servers.push_back({s.name, s.alias, {}, {}});
  // The server number is 1-based. An item for an unknown server or for a group already holding
  // kMaxGroupItems is dropped without a note, so that link's status cell stays empty.
  auto add = [&](int server, const std::string& item, int row) {
    if (server < 1 || server > static_cast<int>(plan.servers.size())) return;
    auto& s = plan.servers[server - 1];
    if (static_cast<int>(s.items.size()) >= kMaxGroupItems) return;
    s.items.push_back(item);
    s.linkRows.push_back(row);
  };
  for (int k = 1; k <= proc.LinkN(); ++k) {
    const TVarLink& l = proc.links[k - 1];
    const TVar* v = proc.vars.find(l.VarID);
    // Every link gets a name row, even one whose direction is above 1 and so adds no item; link k
    // is then row k in RunOpcTest.
    plan.linkNames.push_back((v ? v->name : std::string()) + "." + l.Attr + "(" + l.Tag + ")");
    if (l.LinkDir <= 1) add(l.ServerID, l.Tag, k);
  }
  add(proc.WDServerID, proc.ItIsAliveTag, 0);
  add(proc.WDServerID, proc.IsAliveTag, 0);
  for (const TWDLink& w : proc.wdlinks) {
    add(w.ServerID, w.Tag, 0);
    add(w.ServerID, w.TagReqMode, 0);
  }
  return plan;
}

// With no servers, only the message is returned and there are no rows. The header at row 0 is what
// makes link k land on row k.
OpcTestResult RunOpcTest(const OpcTestPlan& plan, OpcAccess& access) {
  OpcTestResult r;
  if (plan.servers.empty()) {
    r.message = std::string(kNoServersOrLinks);
    return r;
  }
  r.serverRows.push_back({"Имя Сервера", "Состояние"});
  r.linkRows.push_back({"Параметр для связи", "Состояние"});
  for (const auto& name : plan.linkNames) r.linkRows.push_back({name, ""});
  auto mark = [&](const OpcTestPlan::Server& s, std::size_t item, const std::string& text) {
    // Watchdog items carry row 0 and are never marked.
    const int row = s.linkRows[item];
    if (row >= 1 && row < static_cast<int>(r.linkRows.size())) r.linkRows[row][1] = text;
  };
  for (const auto& s : plan.servers) {
    // Only the first security call per server is checked and noted in the memo; the second call's
    // result is ignored.
    if (!access.InitDcomSecurity()) r.memo.push_back("TestOPC/Failed to initialize DCOM security");
    const auto server = access.CreateServerObject(s.name);
    r.serverRows.push_back({s.alias, server ? "Ok" : "NotOk"});
    access.InitDcomSecurity();
    if (!server) {
      for (std::size_t i = 0; i < s.items.size(); ++i) mark(s, i, "NotOK(BadServer)");
      continue;
    }
    OpcGroupAdded group;
    if (Failed(access.AddGroupToServer(*server, s.alias, kOpcUpdateRate, group)) || !group.ItemMgt) {
      for (std::size_t i = 0; i < s.items.size(); ++i) mark(s, i, "NotOK(BadAddGroup)");
      continue;
    }
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      OpcItemAdded added;
      const OpcResult code = access.AddItemToGroup(group.ItemMgt.get(), s.items[i], added);
      if (Failed(code)) {
        mark(s, i, "NotOK(" + std::to_string(code) + ")");
        continue;
      }
      OpcItemRead read;
      // A failed read after a successful add still marks the link "Ok", only without a value.
      if (Succeeded(access.SyncReadItem(group.ItemMgt.get(), added.ServerHandle, read)))
        mark(s, i, "Ok: " + read.Value + " (" + QualityText(read.Quality) + ")");
      else
        mark(s, i, "Ok");
    }
  }
  return r;
}

// Clock, notifier and plant cache live only for this call. The notifier's lines follow the memo
// lines RunOpcTest wrote.
OpcTestResult RunOpcTestOnBackends(const OpcTestPlan& plan) {
  SystemClock clock;
  RecordingNotifier notifier;
  SimPlantCache plants;
  BackendOpcAccess access(OpcBackendContext{clock, notifier, plants, plan.folder});
  OpcTestResult r = RunOpcTest(plan, access);
  for (const auto& line : notifier.message_list) r.memo.push_back(line);
  return r;
}

}  // namespace velmora::views
