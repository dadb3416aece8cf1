// The example's archives over days: rollover at a size and at midnight, retention, a nearly full disk,
// the audit files of several runs and the station's settings file.
#include "history/archive_retention.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>

#include "e2e/example_copy.h"
#include "engine/auto_activation.h"
#include "engine/station.h"
#include "history/archive_rollover.h"
#include "history/archive_segment.h"
#include "history/archive_time.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The rows' first cells of the live archive (Windows-1251 dates are ASCII).
std::vector<std::string> LiveRowTimes(const fs::path& archive) {
  std::vector<std::string> times;
  const std::string bytes = ReadBytes(archive);
  std::size_t start = bytes.find("\r\n") + 2;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    times.push_back(bytes.substr(start, bytes.find(';', start) - start));
  return times;
}

int64_t SegmentRows(const fs::path& folder) {
  int64_t rows = 0;
  for (const std::string& name : Names(folder)) {
    EXPECT_TRUE(name.ends_with(".arc.zst")) << name;
    SegmentReader r(folder / name);
    EXPECT_TRUE(r.damage().empty()) << name;
    rows += r.rows();
  }
  return rows;
}

TEST(ArchiveRolloverRunTest, AtASizeEverySegmentIsCompressedAndNoRowIsLost) {
  const ExampleCopy copy("rollover-size");
  const ToolResult r = copy.Run({"--ticks", "240", "--start-at", "10.01.2027 12:00:00",
                                 "--archive-rollover-daily", "off", "--archive-rollover-gb", "0,0001"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const fs::path folder = copy.dir() / "data" / "fractionator" / "Column";
  const std::vector<std::string> names = Names(folder);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front().substr(0, 13), "2027-01-10_12");
  for (const std::string& name : names) EXPECT_GE(fs::file_size(folder / name), 100u) << name;
  // Every cycle of the processor wrote one row: they are all in the segments and the live file.
  const long cycles = Count(r.out, "\tФракционатор/Column\t");
  EXPECT_EQ(SegmentRows(folder) + static_cast<int64_t>(LiveRowTimes(copy.Archive("Column")).size()), cycles);
  // The live file passed 100 kB by one row at most (a row of Column is about 10 kB).
  EXPECT_LT(fs::file_size(copy.Archive("Column")), 100000u + 12000u);
}

TEST(ArchiveRolloverRunTest, AtMidnightTheDayBeforeBecomesOneSegment) {
  const ExampleCopy copy("rollover-midnight");
  const ToolResult r = copy.Run({"--ticks", "240", "--start-at", "31.12.2026 23:58:00"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const fs::path folder = copy.dir() / "data" / "fractionator" / "Column";
  const std::vector<std::string> names = Names(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(0, 14), "2026-12-31_23-");
  const std::vector<std::string> live = LiveRowTimes(copy.Archive("Column"));
  ASSERT_FALSE(live.empty());
  EXPECT_EQ(live.front().substr(0, 15), "01.01.2027/0:00");
  for (const std::string& t : live) EXPECT_EQ(t.substr(0, 10), "01.01.2027");
  SegmentReader segment(folder / names[0]);
  EXPECT_EQ(segment.rows() + static_cast<int64_t>(live.size()), Count(r.out, "\tФракционатор/Column\t"));
}

TEST(ArchiveRetentionRunTest, AYearLaterSegmentsBeyondTheDaysAreDeletedAndAudited) {
  const ExampleCopy copy("retention-days");
  ASSERT_EQ(
      copy.Run({"--ticks", "120", "--start-at", "10.01.2027 12:00:00", "--archive-rollover-gb", "0,00002"})
          .exit_code,
      0);
  const fs::path folder = copy.dir() / "data" / "fractionator" / "Column";
  const std::vector<std::string> before = Names(folder);
  ASSERT_GE(before.size(), 3u);
  const ToolResult r =
      copy.Run({"--ticks", "20", "--start-at", "20.01.2028 12:00:00", "--archive-keep-days", "30"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The day changed: the live file of 10.01.2027 became the newest segment, whose end is known
  // only from the live file, so it stays; every older one went, each deletion in the audit log.
  const std::vector<std::string> after = Names(folder);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].substr(0, 10), "2027-01-10");
  EXPECT_EQ(std::count(before.begin(), before.end(), after[0]), 0);
  const std::string applog = copy.AuditLog();
  for (const std::string& name : before)
    EXPECT_NE(applog.find("Удален файл " + (folder / name).string() + ": старше 30 дн."), std::string::npos)
        << name;
}

TEST(ArchiveRetentionRunTest, ThreeRunsInOneFolderLeaveThreeAuditFiles) {
  const ExampleCopy copy("three-runs");
  for (const char* start : {"10.01.2027 12:00:00", "11.01.2027 12:00:00", "12.01.2027 12:00:00"})
    ASSERT_EQ(copy.Run({"--ticks", "5", "--start-at", start}).exit_code, 0);
  EXPECT_EQ(Names(copy.dir() / "applog"),
            (std::vector<std::string>{"2027-01-10_12-00-00.log", "2027-01-11_12-00-00.log"}));
  EXPECT_EQ(copy.AuditLog().substr(0, 10), "12.01.2027");
  EXPECT_FALSE(fs::exists(copy.dir() / "applog.log.1"));
}

TEST(StationSettingsRunTest, BadLinesAreShownAndTheRestApplies) {
  const ExampleCopy copy("station-conf");
  const fs::path conf = copy.dir() / "station.conf";
  std::ofstream(conf) << "# test settings\n"
                         "archive-rollover-gb=0,00002\n"
                         "archive-keep-days=soon\n"
                         "colour=blue\n";
  fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
  const ToolResult r = copy.Run({"--ticks", "60", "--station-conf", conf.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(
      r.out.find("list: " + conf.string() +
                 ":3: archive-keep-days is a whole number of days from 1 to 100000, or off, not \"soon\"; "
                 "the default 400 holds"),
      std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("list: " + conf.string() + ":4: \"colour\" is not a setting"), std::string::npos);
  EXPECT_FALSE(Names(copy.dir() / "data" / "fractionator" / "Column").empty());  // line 2 applied

  // The same settings as options override the file; a bad value is refused before anything runs.
  const ToolResult refused = copy.Run({"--ticks", "1", "--archive-keep-days", "0"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(
      refused.err.find("archive-keep-days is a whole number of days from 1 to 100000, or off, not \"0\""),
      std::string::npos)
      << refused.err;
  const ToolResult no_fast = RunTool({"run", copy.Project().string(), "--start-at", "10.01.2027 12:00:00"});
  EXPECT_EQ(no_fast.exit_code, 2);
  EXPECT_NE(no_fast.err.find("--start-at sets the simulated clock of --fast"), std::string::npos)
      << no_fast.err;
}

// The example in this process, on a disk whose free space the test sets.
class NearlyFullDiskTest : public ::testing::Test {
 protected:
  StationSetup MakeSetup() {
    StationSetup setup{clock_, notifier_, prompt_, copy_.dir()};
    setup.settings.archiveRolloverBytes = 20000;
    // Roomy, or, once `low_` is set, a 20 GB disk with 0,5 GB free and 0,5 GB more for each watched
    // file deleted (nearly full below 2 GB: 5 % of it is less).
    setup.freeSpace = [this](const fs::path&) -> std::optional<DiskSpace> {
      if (!low_) return DiskSpace{50 * kBytesPerGb, 100 * kBytesPerGb};
      const auto gone = std::count_if(watched_.begin(), watched_.end(),
                                      [](const DatedFile& f) { return !fs::exists(f.path); });
      return DiskSpace{kBytesPerGb / 2 * (1 + gone), 20 * kBytesPerGb};
    };
    return setup;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock_.Advance(std::chrono::seconds(1));
      activation_.BeforeTick(st_.ctx);
      segment_jobs::WaitIdle();  // what the segment thread did is taken by this tick
      st_.Tick();
    }
  }
  fs::path Folder(const char* processor) const { return copy_.dir() / "data" / "fractionator" / processor; }
  std::vector<std::string> AuditMessages() const {
    std::vector<std::string> out;
    for (const auto& row : st_.log.Rows()) out.push_back(row.message);
    return out;
  }

  const ExampleCopy copy_{"nearly-full"};
  ManualClock clock_{LocalTimePoint(*ParseDateTime("10.01.2027 12:00:00"))};
  RecordingNotifier notifier_;
  FixedPrompt prompt_{ArchiveChoice::CreateNew};
  bool low_ = false;
  std::vector<DatedFile> watched_;
  Station st_{MakeSetup()};
  AutoActivation activation_{&st_.log, &notifier_};
};

TEST_F(NearlyFullDiskTest, TheOldestSegmentsGoFirstAndTheMessageListSaysSoOnce) {
  ASSERT_EQ(st_.Load(copy_.Project()), 1);
  Ticks(240);
  segment_jobs::WaitIdle();  // every segment compressed, so a watched file goes only when deleted
  watched_ = SegmentFiles(Folder("Column"));
  for (const DatedFile& f : SegmentFiles(Folder("Feed"))) watched_.push_back(f);
  std::sort(watched_.begin(), watched_.end(),
            [](const DatedFile& a, const DatedFile& b) { return a.start < b.start; });
  ASSERT_GE(watched_.size(), 5u);

  // Three deletions give the disk 2 GB free, which is enough.
  low_ = true;
  Ticks(60);
  Ticks(1);
  // Three went, none newer than one kept (Column and Feed may share a start time).
  CivilSeconds newest_gone = 0, oldest_kept = INT64_MAX;
  std::vector<DatedFile> gone;
  for (const DatedFile& f : watched_) {
    if (fs::exists(f.path)) {
      oldest_kept = std::min(oldest_kept, f.start);
    } else {
      newest_gone = std::max(newest_gone, f.start);
      gone.push_back(f);
    }
  }
  ASSERT_EQ(gone.size(), 3u);
  EXPECT_LE(newest_gone, oldest_kept);
  const auto said =
      std::count_if(notifier_.message_list.begin(), notifier_.message_list.end(),
                    [](const std::string& l) { return l.starts_with("Мало места на диске с архивами"); });
  EXPECT_EQ(said, 1);
  const std::vector<std::string> audit = AuditMessages();
  for (const DatedFile& f : gone)
    EXPECT_NE(std::find(audit.begin(), audit.end(), DeletionText({f.path, 0, RetentionReason::Disk}, st_.settings)),
              audit.end())
        << f.path;
}

TEST_F(NearlyFullDiskTest, AFailedCompressionIsWrittenToTheAuditLogAndTheMessageList) {
  ASSERT_EQ(st_.Load(copy_.Project()), 1);
  segment_jobs::Post(
      "test", [] { return std::string("the segment x.arc stays uncompressed: No space left on device"); });
  Ticks(1);
  const std::vector<std::string> audit = AuditMessages();
  EXPECT_NE(
      std::find(audit.begin(), audit.end(), "the segment x.arc stays uncompressed: No space left on device"),
      audit.end());
  EXPECT_NE(std::find(notifier_.message_list.begin(), notifier_.message_list.end(),
                      "the segment x.arc stays uncompressed: No space left on device"),
            notifier_.message_list.end());
}

}  // namespace
}  // namespace velmora
