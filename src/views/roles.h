// The operator's role: who may change what, how it is found on this system, and the switch's audit entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {
class TUserLog;
}

namespace velmora::views {

enum class Role { Administrator, Operator };

// "Administrator" / "Operator": the selector's items and the audit log's user.
std::string_view RoleName(Role role);
// "Администратор" / "Оператор": the values of the UserChange entry.
std::string_view RoleRussianName(Role role);
// The role of a selector item; Operator for anything else.
Role RoleFromName(std::string_view name);

// What a role may do in the console.
struct Permissions {
  bool chooseRole = false;           // the role selector is enabled
  bool loadApplication = false;      // "Загрузить приложение"
  bool closeApplication = false;     // "Закрыть приложение"
  bool saveApplication = false;      // "Сохранить приложение", "... как"
  bool archiveCommands = false;      // load, save and clear archive files
  bool refreshOpc = false;           // "Обновить OPC"
  bool applicationMode = false;      // requested mode of an application (grid and header)
  bool processorMode = false;        // requested mode of a processor
  bool variableSetMode = false;      // requested mode of a variable set
  bool essentialFlags = false;       // set and variable essential lists
  bool moveLimits = false;           // "Макс. шаг вверх", "Макс. шаг вниз", "Мин. шаг"
  bool variableMode = false;         // requested mode of a variable in the set grids
  bool limitsAndSetpoint = false;    // "LL", "HL", "Уставка"
  bool economicFunctionSettings = false;
  bool labValues = false;
  bool propertyPanels = false;       // edit the property panels
  bool watchdogDialogs = false;
  bool emergencyStop = false;
  bool tableImport = false;          // "Таблица значений переменных": it creates variables
  bool controlMode = false;          // a processor's "Режим управления" (ControlMode)
  friend bool operator==(const Permissions&, const Permissions&) = default;
};

Permissions PermissionsOf(Role role);

// Why an Operator cannot open the table import.
inline constexpr std::string_view kTableImportRefused =
    "Таблица значений переменных создаёт переменные процессора: она доступна только администратору.";

// Who runs the console, as the system reports it.
struct UserAccount {
  unsigned uid = 0;
  std::vector<std::string> groups;  // names of every group the user belongs to
};

// The groups whose members are Administrators unless a setting names others.
std::vector<std::string> DefaultAdministratorGroups();  // {"sudo", "wheel"}

// Administrator when the user is root (uid 0) or a member of one of `admin_groups`.
Role RoleOfAccount(const UserAccount& account, const std::vector<std::string>& admin_groups);

// The user running this process (getuid, the supplementary and primary groups).
UserAccount CurrentAccount();

// Administrator groups from a station-wide settings file: a line "admin-groups=a,b" names them.
// The file counts only when root owns it and nobody else may write it (the role is an access
// right, so a user must not be able to name his own group); otherwise, or when the file or the
// line is missing, the defaults hold. Blank lines and lines starting with "#" are skipped; an empty
// list leaves root the only Administrator.
std::vector<std::string> AdministratorGroups(const std::string& settings_file = "/etc/velmora/console.conf");

// Records a switch from `from` to `to` (UserChange with "Пользователь" and the Russian names) and
// makes `to` the log's user. Nothing happens when the role does not change.
void SwitchRole(TUserLog& log, Role from, Role to);

}  // namespace velmora::views
