// The example runs on while its disk is full: whole archive rows only, one message each way per processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/example_copy.h"
#include "engine/auto_activation.h"
#include "engine/cycle_log.h"
#include "engine/station.h"
#include "history/archive_reader.h"
#include "model/coded_values.h"
#include "model/file_write.h"
#include "model/ports.h"

namespace velmora {
namespace {

constexpr std::string_view kFailed = "Ошибка записи в архив процессора:";

long Count(const std::vector<std::string>& lines, std::string_view prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Lines of the archive: whether every data row has the header's cell count, and how many there are.
struct ArchiveLines {
  bool whole = true;
  int rows = 0;
};
ArchiveLines ReadBack(const std::filesystem::path& archive) {
  ArchiveLines out;
  const std::string bytes = ReadBytes(archive);
  EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << archive;
  std::size_t start = 0, end = bytes.find("\r\n");
  const int cells = CountSeparators(std::string_view(bytes).substr(0, end));
  for (start = end + 2; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2, ++out.rows)
    if (CountSeparators(std::string_view(bytes).substr(start, end - start)) != cells) out.whole = false;
  return out;
}

class DiskFullTest : public ::testing::Test {
 protected:
  void TearDown() override { file_space::SetLimit(std::nullopt); }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock_.Advance(std::chrono::seconds(1));
      activation_.BeforeTick(st_.ctx);
      st_.Tick();
    }
  }
  std::vector<std::string> AuditMessages() const {
    std::vector<std::string> out;
    for (const auto& row : st_.log.Rows()) out.push_back(row.message);
    return out;
  }

  const ExampleCopy copy_{"diskfull"};
  ManualClock clock_{TimePoint{} + std::chrono::hours(24 * 365 * 56)};
  RecordingNotifier notifier_;
  FixedPrompt prompt_{ArchiveChoice::CreateNew};
  Station st_{StationSetup{clock_, notifier_, prompt_, copy_.dir()}};
  AutoActivation activation_{&st_.log, &notifier_};
};

TEST_F(DiskFullTest, TheRunGoesOnAndSaysSoOnceEachWay) {
  const int n = st_.Load(copy_.Project());
  ASSERT_EQ(n, 1);
  const TApp& app = st_.ctx.apps[n];
  Ticks(60);
  long processors = 0;  // those that archive: every one not Inactive
  for (const TProcessor& proc : app.processors) processors += proc.ActMode != kModeInactive;
  ASSERT_GT(processors, 0);
  const int rows_before = ReadBack(copy_.Archive("Column")).rows;
  ASSERT_GT(rows_before, 0);

  // A few kilobytes left: some rows still fit, then none, for a good while.
  file_space::SetLimit(4096);
  Ticks(120);
  EXPECT_EQ(Count(AuditMessages(), kFailed), processors);
  EXPECT_EQ(Count(notifier_.message_list, kFailed), processors);
  const ArchiveLines during = ReadBack(copy_.Archive("Column"));
  EXPECT_TRUE(during.whole);
  // The cycles went on: the trends took their samples all along.
  const TProcessor& column = app.proc(1);
  ASSERT_TRUE(column.trends.pages[1].variables[1] && column.trends.pages[1].variables[1]->series);
  const auto& points = column.trends.pages[1].variables[1]->series->points;
  EXPECT_GE(points.size(), static_cast<std::size_t>(rows_before + 120 / column.ProcPeriodSteps - 1));

  // Space freed: rows are written again, and that is said once too.
  file_space::SetLimit(std::nullopt);
  Ticks(60);
  EXPECT_EQ(Count(AuditMessages(), kFailed), processors);
  EXPECT_EQ(Count(AuditMessages(), kArchiveWritingResumed), processors);
  EXPECT_EQ(Count(notifier_.message_list, kArchiveWritingResumed), processors);
  const ArchiveLines after = ReadBack(copy_.Archive("Column"));
  EXPECT_TRUE(after.whole);
  EXPECT_GT(after.rows, during.rows);
  // The audit log file kept the failure too: written once the disk took lines again.
  const std::string applog = Cp1251ToUtf8(ReadBytes(copy_.dir() / "applog.log"));
  EXPECT_NE(applog.find(std::string(kFailed)), std::string::npos);
  EXPECT_NE(applog.find(std::string(kArchiveWritingResumed)), std::string::npos);
  EXPECT_EQ(st_.log.PendingLines(), 0u);
}

}  // namespace
}  // namespace velmora
