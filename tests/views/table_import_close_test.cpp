// Tests of the table import's closing step as the engine thread runs it: the role checked again, the
// processor found by identity, what is stored and what the audit log says.
#include "views/table_import_close.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/station.h"
#include "history/audit_log.h"
#include "support/example_station.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;

class TableImportCloseTest : public ::testing::Test, protected test::ExampleStation {
 protected:
  TableImportCloseTest() : ExampleStation("importclose") {
    settings_.fileName = "lab.txt";
    settings_.hasFile = true;
    settings_.rows = 5;
    settings_.cols = 2;
    settings_.bindings = {{-1, 0, 1}};
  }
  XLSSettings settings_;
  std::vector<NewVariable> create_{{1, "LAB-1", kMV}};
};

TEST_F(TableImportCloseTest, StoresMakesTheVariablesAndLogsTheFile) {
  const int before = proc_->PVN();
  ASSERT_TRUE(CloseTableImport(*station_, Id(), settings_, create_, Role::Administrator));
  EXPECT_EQ(proc_->PVN(), before + 1);
  EXPECT_EQ(proc_->var(before + 1).name, "LAB-1");
  EXPECT_EQ(proc_->XLSfileName, "lab.txt");
  EXPECT_TRUE(notifier_.messages.empty());
  const TLogEvent& event = station_->log.Event();
  EXPECT_EQ(event.EventCode, log_event::ProcAttributeChange);
  EXPECT_EQ(event.Name, "XLSfileName");
  EXPECT_NE(event.Object.find(proc_->name), std::string::npos) << event.Object;
  EXPECT_NE(event.Message.find("lab.txt"), std::string::npos) << event.Message;
}

// Each refusal is told the operator and leaves the processor as it was.
TEST_F(TableImportCloseTest, RefusalsAreToldAndChangeNothing) {
  struct Case {
    const char* name;
    Role role;
    bool gone;
    int fill;  // variables added first, so that the new one does not fit
    std::string_view told;
  };
  const Case cases[] = {
      {"operator", Role::Operator, false, 0, kTableImportRefused},
      {"processor gone", Role::Administrator, true, 0, kImportProcessorChanged},
      {"no room", Role::Administrator, false, kMaxVariables, "Нельзя создать 1 новых переменных"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (proc_->PVN() < c.fill) AddVariable(*proc_);
    const int before = proc_->PVN();
    const std::string old_file = proc_->XLSfileName;
    const std::uint64_t logged = station_->log.EventsLogged();
    notifier_.messages.clear();
    EXPECT_FALSE(CloseTableImport(*station_, c.gone ? Id() + 100000 : Id(), settings_, create_, c.role));
    ASSERT_EQ(notifier_.messages.size(), 1u);
    EXPECT_NE(notifier_.messages[0].find(c.told), std::string::npos) << notifier_.messages[0];
    EXPECT_EQ(proc_->PVN(), before);
    EXPECT_EQ(proc_->XLSfileName, old_file);
    EXPECT_EQ(station_->log.EventsLogged(), logged);
  }
}

}  // namespace
}  // namespace velmora::views
