// The server parameters dialog "Параметры ОРС-источника": alias and server name, the settings that
// apply to that name, and "Применить" with its audit entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/audit_log.h"
#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora::opcua {
struct SettingsFile;
}

namespace velmora::views {

struct ServerDialog {
  std::uint64_t processor = 0;
  int server = 0;     // 1-based definition
  std::string alias;  // "Название источника"
  std::string name;   // "Название сервера"
  std::vector<FieldText> fields;
};

ServerDialog OpenServerDialog(const TProcessor& proc, int server);

// The lines saying how an OPC UA server connects under the per-user server settings: security
// policy and mode, the user (the password file's name, never its content) or an anonymous session.
std::vector<std::string> OpcUaSettingsLines(std::string_view name, const opcua::SettingsFile& file);

// The lines saying how a server name connects: the built-in simulator and its plant file, an OPC UA
// endpoint with the settings of the user's servers.conf (no password is kept in the project), or a
// name no backend serves.
std::vector<std::string> ServerSettingsLines(std::string_view name);

// "Применить": refuses a name that carries credentials ("opc.tcp://user:password@host"): the
// project file keeps no password. Otherwise stores both texts (up to 255 characters each) and
// records the changed fields ("сервер " + alias). The caller then refreshes the lists and reconnects.
Outcome ApplyServerDialog(const TApp& app, TProcessor& proc, const ServerDialog& d, Role role, TUserLog* log);

}  // namespace velmora::views
