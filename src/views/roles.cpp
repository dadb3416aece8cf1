// The operator's role: who may change what, how it is found on this system, and the switch's audit entry.
#include "views/roles.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "history/audit_log.h"

namespace velmora::views {
namespace {

// Strips spaces, tabs and carriage returns at both ends; an all-blank string becomes empty.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The whole file when it is a regular file owned by root that neither group nor others may write.
bool ReadTrustedFile(const std::string& path, std::string& text) {
  // The checks use fstat on the descriptor already opened, so the file that is judged is the same
  // one that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
            (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  char buf[4096];
  // Reads until end of file. A read error ends the loop with false; text may already hold part of
  // the file, but the caller ignores it on false.
  for (ssize_t n; ok && (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0)
      ok = false;
    else
      text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// Falls back to the numeric id when the group has no entry, so 1005 becomes "1005".
std::string GroupName(gid_t gid) {
  const group* g = ::getgrgid(gid);
  return g ? std::string(g->gr_name) : std::to_string(gid);
}

}  // namespace

std::string_view RoleName(Role role) { return role == Role::Administrator ? "Administrator" : "Operator"; }

std::string_view RoleRussianName(Role role) {
  return role == Role::Administrator ? "Администратор" : "Оператор";
}

// Any text other than exactly "Administrator", including the same word in another case, yields
// Operator.
Role RoleFromName(std::string_view name) {
  return name == RoleName(Role::Administrator) ? Role::Administrator : Role::Operator;
}

Permissions PermissionsOf(Role role) {
  // An Administrator gets all twenty permissions, listed in field order.
  if (role == Role::Administrator)
    return {true, true, true, true, true, true, true, true, true, true,
            true, true, true, true, true, true, true, true, true, true};
  // An Operator starts with every permission false and gets six. Role choice, loading and the
  // property panels stay off.
  Permissions p;
  p.saveApplication = true;
  p.variableMode = true;
  p.limitsAndSetpoint = true;
  p.economicFunctionSettings = true;
  p.labValues = true;
  p.emergencyStop = true;
  return p;
}

std::vector<std::string> DefaultAdministratorGroups() { return {"sudo", "wheel"}; }

// Group names are compared exactly, case included.
Role RoleOfAccount(const UserAccount& account, const std::vector<std::string>& admin_groups) {
  if (account.uid == 0) return Role::Administrator;
  for (const auto& g : account.groups)
    if (std::find(admin_groups.begin(), admin_groups.end(), g) != admin_groups.end())
      return Role::Administrator;
  return Role::Operator;
}

UserAccount CurrentAccount() {
  UserAccount account;
  account.uid = ::getuid();
  // The real gid, the passwd primary gid and the supplementary groups are combined; sorting and
  // unique then drop the duplicates among them.
  std::vector<gid_t> gids{::getgid()};
  if (const passwd* pw = ::getpwuid(account.uid)) gids.push_back(pw->pw_gid);
  // The first call only asks for the count. The second may return fewer entries, so only `got` of
  // them are used.
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> extra(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, extra.data());
    if (got > 0) gids.insert(gids.end(), extra.begin(), extra.begin() + got);
  }
  std::sort(gids.begin(), gids.end());
  gids.erase(std::unique(gids.begin(), gids.end()), gids.end());
  for (gid_t gid : gids) account.groups.push_back(GroupName(gid));
  return account;
}

std::vector<std::string> AdministratorGroups(const std::string& settings_file) {
  std::string text;
  if (!ReadTrustedFile(settings_file, text)) return DefaultAdministratorGroups();
  std::istringstream in(text);
  constexpr std::string_view kKey = "admin-groups";
  // Only the first "admin-groups" line counts, because the loop returns on it.
  for (std::string line; std::getline(in, line);) {
    const std::string_view l = Trim(line);
    if (l.empty() || l.front() == '#') continue;
    const auto eq = l.find('=');
    // The key is compared after trimming, so " admin-groups = sudo" matches.
    if (eq == std::string_view::npos || Trim(l.substr(0, eq)) != kKey) continue;
    std::vector<std::string> groups;
    std::string_view rest = l.substr(eq + 1);
    // Splits on commas, trims each name and drops empty ones: "sudo, ,adm" gives sudo and adm.
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string_view name = Trim(rest.substr(0, comma));
      if (!name.empty()) groups.emplace_back(name);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    // An empty value returns an empty list, not the defaults.
    return groups;
  }
  return DefaultAdministratorGroups();
}

void SwitchRole(TUserLog& log, Role from, Role to) {
  if (from == to) return;
  // The entry carries the role the selector now shows.
  log.SetUser(RoleName(to));
  log.LogSystemChange(log_event::UserChange, "Пользователь", RoleRussianName(to), RoleRussianName(from));
}

}  // namespace velmora::views
