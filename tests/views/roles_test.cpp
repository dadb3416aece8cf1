// Tests of the roles: what an Operator may do, the role of an account, the settings file, the switch's entry.
#include "views/roles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "history/audit_log.h"
#include "support/audited_folder.h"
#include "support/scratch_dir.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;

// Checks the Operator set flag by flag and then as a whole. The first block names what an operator
// must lack, and the equality with a default Permissions that has six flags raised proves that no
// other flag is set.
TEST(RolesTest, OperatorWatchesAndChangesOnlyWhatTheRoleAllows) {
  const Permissions op = PermissionsOf(Role::Operator);
  EXPECT_FALSE(op.chooseRole);
  EXPECT_FALSE(op.applicationMode);
  EXPECT_FALSE(op.processorMode);
  EXPECT_FALSE(op.variableSetMode);
  EXPECT_TRUE(op.variableMode);
  EXPECT_TRUE(op.limitsAndSetpoint);

  Permissions expected;  // nothing
  expected.variableMode = expected.limitsAndSetpoint = expected.saveApplication = true;
  expected.economicFunctionSettings = expected.labValues = expected.emergencyStop = true;
  EXPECT_EQ(op, expected);
}

// The chain raises each of the twenty listed flags. Equality then means
// PermissionsOf(Administrator) sets exactly these twenty.
TEST(RolesTest, AdministratorMayDoEverything) {
  const Permissions admin = PermissionsOf(Role::Administrator);
  Permissions all;
  all.chooseRole = all.loadApplication = all.closeApplication = all.saveApplication = all.archiveCommands =
      all.refreshOpc = all.applicationMode = all.processorMode = all.variableSetMode = all.essentialFlags =
          all.moveLimits = all.variableMode = all.limitsAndSetpoint = all.economicFunctionSettings =
              all.labValues = all.propertyPanels = all.watchdogDialogs = all.emergencyStop = all.tableImport =
                  all.controlMode = true;
  EXPECT_EQ(admin, all);
}

// Each role survives a round trip through its name. "administrator" in lower case and the empty
// string both give Operator, so matching is case sensitive and any unknown name falls to the
// lesser role.
TEST(RolesTest, NamesOfTheSelectorAndTheLog) {
  EXPECT_EQ(RoleFromName(RoleName(Role::Administrator)), Role::Administrator);
  EXPECT_EQ(RoleFromName(RoleName(Role::Operator)), Role::Operator);
  EXPECT_EQ(RoleFromName("administrator"), Role::Operator);
  EXPECT_EQ(RoleFromName(""), Role::Operator);
}

// uid 0 is Administrator even with no groups. Any other uid is Administrator only when one of its
// groups equals a listed name exactly, so "sudoers" and "wheel" do not count.
TEST(RolesTest, RoleOfAccount) {
  struct Case {
    const char* what;
    UserAccount account;
    Role role;
  };
  const std::vector<std::string> admins{"sudo", "plant-admins"};
  const Case cases[] = {
      {"root", {0, {"root"}}, Role::Administrator},
      {"root in no group", {0, {}}, Role::Administrator},
      {"member of sudo", {1000, {"users", "sudo"}}, Role::Administrator},
      {"member of a configured group", {1001, {"plant-admins"}}, Role::Administrator},
      {"member of neither", {1002, {"users", "wheel", "sudoers"}}, Role::Operator},
      {"no groups", {1003, {}}, Role::Operator},
  };
  // The case label is streamed into the failure message, so a mismatch names its row.
  for (const Case& c : cases) EXPECT_EQ(RoleOfAccount(c.account, admins), c.role) << c.what;
}

// Runs against the real process: the uid must match getuid, and the account must report at least
// one group.
TEST(RolesTest, CurrentAccountIsThisProcessUser) {
  const UserAccount account = CurrentAccount();
  EXPECT_EQ(account.uid, ::getuid());
  EXPECT_FALSE(account.groups.empty());
}

// Writes a settings file with a chosen mode into a scratch folder and reads the administrator
// groups back from it.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Truncates and rewrites the file on each call, then sets the mode with chmod so the creating
  // stream's umask does not decide the bits. The ASSERT stops the test if chmod fails.
  void Write(const std::string& text, mode_t mode) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
  }
  std::vector<std::string> Groups() const { return AdministratorGroups(path_.string()); }

  test::ScratchDir scratch_{"settings"};
  const fs::path path_ = scratch_ / "console.conf";
};

TEST_F(SettingsFileTest, LineNamesTheGroupsWhenOnlyTheOwnerMayWrite) {
  // Files the test creates belong to its effective user, and the skip message says the file must
  // be owned by root. Only a root run can therefore reach the accepted path.
  if (::geteuid() != 0) GTEST_SKIP() << "the file must be owned by root";
  // Comment lines are skipped, including the indented one that names a group. The value is split
  // on commas, with blanks, the trailing comma and the CR of the CRLF ending dropped, leaving two
  // groups.
  Write("# station settings\n\n  # admin-groups=nobody\nadmin-groups= plant-admins ,engineers,\r\nother=1\n",
        0644);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"plant-admins", "engineers"}));
  // An empty value gives an empty list, not the defaults. A present line counts even when it names
  // no group.
  Write("admin-groups=\n", 0600);
  EXPECT_EQ(Groups(), std::vector<std::string>{});
}

TEST_F(SettingsFileTest, DefaultsWhenTheFileDoesNotCount) {
  if (::geteuid() != 0) GTEST_SKIP() << "the file must be owned by root";
  struct Case {
    const char* what;
    std::string text;
    mode_t mode;
  };
  // 0664 and 0646 add group or other write bits, and either one rejects the file. The third case
  // has a good mode, but its only admin-groups line is commented out and the other key differs.
  const Case cases[] = {
      {"group may write", "admin-groups=users\n", 0664},
      {"others may write", "admin-groups=users\n", 0646},
      {"no admin-groups line", "# admin-groups=users\nadmins=users\n", 0644},
  };
  for (const Case& c : cases) {
    Write(c.text, c.mode);
    EXPECT_EQ(Groups(), DefaultAdministratorGroups()) << c.what;
  }
  Write("admin-groups=users\n", 0644);
  // chown keeps mode 0644 but moves ownership away from root, and that alone makes the file not
  // count.
  ASSERT_EQ(::chown(path_.c_str(), 1000, 1000), 0);
  EXPECT_EQ(Groups(), DefaultAdministratorGroups()) << "owned by another user";
  fs::remove(path_);
  EXPECT_EQ(Groups(), DefaultAdministratorGroups()) << "missing";
  // The scratch folder itself is a path that exists but is a folder, not the settings file.
  EXPECT_EQ(AdministratorGroups(scratch_.path().string()), DefaultAdministratorGroups()) << "a folder";
}

// AuditedFolder supplies log_ and dir_ for each test.
class SwitchRoleTest : public ::testing::Test, protected test::AuditedFolder {};

TEST_F(SwitchRoleTest, SwitchWritesUserChangeUnderTheNewRole) {
  // The log user is set to the old role first, so the later user checks show SwitchRole replacing
  // it with the new role's name.
  log_.SetUser(RoleName(Role::Administrator));
  // One switch writes exactly one UserChange row on System under the new role. Its message gives
  // the old and new roles by display name.
  SwitchRole(log_, Role::Administrator, Role::Operator);
  ASSERT_EQ(log_.Rows().size(), 1u);
  const TLogRow& row = log_.Rows().front();
  EXPECT_EQ(row.type, "UserChange");
  EXPECT_EQ(row.object, "System");
  EXPECT_EQ(row.user, "Operator");
  EXPECT_EQ(row.message, "Изменен параметр \"Пользователь\": (Администратор)-->(Оператор)");
  EXPECT_EQ(log_.Event().Name, "Пользователь");
  EXPECT_EQ(log_.User(), "Operator");

  // The reverse switch is read through Rows().front(), which must now hold the second entry, with
  // the user back to Administrator.
  SwitchRole(log_, Role::Operator, Role::Administrator);
  EXPECT_EQ(log_.Rows().front().message, "Изменен параметр \"Пользователь\": (Оператор)-->(Администратор)");
  EXPECT_EQ(log_.Rows().front().user, "Administrator");
}

// When the old and new roles are equal, no row is written and no applog.log file appears in the
// folder.
TEST_F(SwitchRoleTest, NoEntryWhenTheRoleStays) {
  log_.SetUser(RoleName(Role::Operator));
  SwitchRole(log_, Role::Operator, Role::Operator);
  EXPECT_TRUE(log_.Rows().empty());
  EXPECT_FALSE(fs::exists(dir_ / "applog.log"));
}

}  // namespace
}  // namespace velmora::views
