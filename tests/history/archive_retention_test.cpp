// Tests of retention: by age per processor, by size over the station, and the oldest first on a nearly full
// disk.
#include "history/archive_retention.h"

#include <gtest/gtest.h>

#include <map>

#include "archive_fixture.h"
#include "history/archive_rollover.h"

namespace velmora {
namespace {

using namespace testing_archive;

// The parse result is dereferenced without a check, so every text passed here must be one
// ParseDateTime accepts: day.month.year, with the time optional, as in "01.01.2026".
CivilSeconds T(const char* text) { return *ParseDateTime(text); }

// The start is when the file's rows begin; the tests read a file's end as the next file's start,
// or the series' end time for its last file.
DatedFile File(const char* name, const char* start, int64_t bytes) { return {name, T(start), bytes}; }

// Keeps the plan's order, so comparing against a list checks both which files go and in what
// order.
std::vector<std::string> Names(const std::vector<Deletion>& deletions) {
  std::vector<std::string> names;
  for (const Deletion& d : deletions) names.push_back(d.path.string());
  return names;
}

// a1 ends where a2 starts, at 02.01.2026, and 400 days later is 06.02.2027 0:00 (365 days to
// 02.01.2027, then 35 more). It is kept one second before that and deleted at that moment, so
// reaching the limit is enough.
TEST(RetentionPlanTest, ByAgeAFileGoesOnceItsLastRowIsOlderThanTheLimit) {
  const DatedSeries unit1{
      {File("a1", "01.01.2026", 10), File("a2", "02.01.2026", 10), File("a3", "03.01.2026", 10)},
      std::nullopt};
  // b1's last row runs to the series' end time of 02.01.2026 12:00, so it goes 400 days after
  // that, at 06.02.2027 12:00.
  const DatedSeries unit2{{File("b1", "01.01.2026 12:00", 10)}, T("02.01.2026 12:00")};
  StationSettings limits;
  limits.archiveKeepDays = 400;
  const struct {
    const char* now;
    std::vector<std::string> deleted;
  } cases[] = {
      {"05.02.2027 23:59:59", {}},  // a1's rows end at 02.01.2026, 400 days before 06.02.2027
      {"06.02.2027 0:00:00", {"a1"}},
      {"06.02.2027 12:00:00", {"a1", "b1"}},       // b1 runs until its series' end time
      {"01.01.2030 0:00:00", {"a1", "a2", "b1"}},  // the newest segment's end is unknown: kept by age
  };
  // SCOPED_TRACE prints the case's time with any failure inside this iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(Names(PlanRetention({unit1, unit2}, T(c.now), limits)), c.deleted);
  }
  // Zero days turns the age rule off: even in 2030, a1 and b1 stay.
  limits.archiveKeepDays = 0;
  EXPECT_TRUE(PlanRetention({unit1, unit2}, T("01.01.2030"), limits).empty());
}

// The four files total 1200 bytes. A limit of 1199 drops a1, the oldest start, leaving 900. A
// limit of 600 also drops b1, whose 02.01 start comes before a2's 03.01. A limit of 299 drops all
// four in start order. A limit of 0 sets no size limit.
TEST(RetentionPlanTest, BySizeTheOldestOfAllProcessorsGoFirst) {
  const DatedSeries unit1{{File("a1", "01.01.2026", 300), File("a2", "03.01.2026", 300)}, std::nullopt};
  const DatedSeries unit2{{File("b1", "02.01.2026", 300), File("b2", "04.01.2026", 300)}, std::nullopt};
  StationSettings limits;
  const struct {
    int64_t keep;
    std::vector<std::string> deleted;
  } cases[] = {
      {0, {}}, {1200, {}}, {1199, {"a1"}}, {600, {"a1", "b1"}}, {299, {"a1", "b1", "a2", "b2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    limits.archiveKeepBytes = c.keep;
    const auto plan = PlanRetention({unit1, unit2}, T("05.01.2026"), limits);
    EXPECT_EQ(Names(plan), c.deleted);
    // Every deletion here must be charged to the size rule, not to age or disk.
    for (const Deletion& d : plan) EXPECT_EQ(d.reason, RetentionReason::Size);
  }
}

// Each argument is {free, total}. A disk is nearly full below 2 GB free or below 5 % free. With 2
// GB − 1 of 10 GB it is nearly full despite 20 % free. With 4 GB of 100 GB it is nearly full at 4
// %. Exactly 5 % is not.
TEST(RetentionPlanTest, NearlyFullBelowTwoGbOrFivePercent) {
  const int64_t gb = kBytesPerGb;
  EXPECT_FALSE(NearlyFull({3 * gb, 50 * gb}));
  EXPECT_TRUE(NearlyFull({2 * gb - 1, 10 * gb}));
  EXPECT_TRUE(NearlyFull({4 * gb, 100 * gb}));  // 4 %
  EXPECT_FALSE(NearlyFull({5 * gb, 100 * gb}));
}

// Two processors' segment folders on a disk that is a number: deleting a file frees its bytes.
class RetentionRunTest : public UtcFolderTest {
 protected:
  // An empty `ending` lets the whole file name, such as a temporary file's, go in `stem`.
  void Segment(const char* folder, const char* stem, const char* ending, int64_t bytes) {
    fs::create_directories(dir_ / folder);
    WriteBytes(dir_ / folder / (std::string(stem) + ending),
               std::string(static_cast<std::size_t>(bytes), 'x'));
  }
  // The age rule is off, so only the size limit, when a test sets one, and the disk check delete
  // anything.
  RetentionRequest Request() {
    RetentionRequest r;
    r.folders = {dir_ / "Unit1", dir_ / "Unit2"};
    r.disk = dir_;
    r.now = T("10.01.2026");
    r.settings.archiveKeepDays = 0;
    // Free space is counted from the files present at each call, so every deletion shows in the
    // next call.
    r.freeSpace = [this](const fs::path&) -> std::optional<DiskSpace> {
      int64_t used = 0;
      for (const auto& e : fs::recursive_directory_iterator(dir_))
        if (e.is_regular_file()) used += static_cast<int64_t>(e.file_size());
      // Each file byte counts as a MB. With disk_free_ at 5 GB and 4010 bytes of files, 4.01 GB is
      // used, leaving 0.99 GB of the 10 GB total.
      return DiskSpace{disk_free_ - used * kBytesPerGb / 1000, 10 * kBytesPerGb};
    };
    return r;
  }
  // The temporary file is absent from the expected lists while it still exists on disk, so
  // SegmentFiles leaves it out of what it lists.
  std::vector<std::string> Left() {
    std::vector<std::string> names;
    for (const char* folder : {"Unit1", "Unit2"})
      for (const DatedFile& f : SegmentFiles(dir_ / folder))
        names.push_back(folder + ("/" + f.path.filename().string()));
    return names;
  }
  int64_t disk_free_ = 0;  // free bytes with every file gone; each byte of a file stands for a MB
};

// The pass deletes the oldest segments across both processors. After the 01 and 02 segments go,
// 2010 bytes remain, so 5 − 2.01 = 2.99 GB is free, which is not nearly full, and the pass stops.
TEST_F(RetentionRunTest, ANearlyFullDiskLosesTheOldestSegmentsFirstUntilItHasRoom) {
  Segment("Unit1", "2026-01-01_00-00-00", ".arc.zst", 1000);  // 1 GB each on the disk
  Segment("Unit2", "2026-01-02_00-00-00", ".arc.zst", 1000);
  // A plain .arc segment is counted and ordered by its stem like a compressed one; here it is
  // newer and stays.
  Segment("Unit1", "2026-01-03_00-00-00", ".arc", 1000);  // not yet compressed
  Segment("Unit2", "2026-01-04_00-00-00", ".arc.zst", 1000);
  Segment("Unit1", ".2026-01-05_00-00-00.arc.zst.tmp", "", 10);  // a compression's temporary file
  disk_free_ = 5 * kBytesPerGb;  // 0,99 GB free now; 2,99 GB once two segments are gone
  const RetentionReport report = RunRetention(Request());
  EXPECT_TRUE(report.diskWasNearlyFull);
  EXPECT_FALSE(report.diskStillNearlyFull);
  EXPECT_EQ(Left(),
            (std::vector<std::string>{"Unit1/2026-01-03_00-00-00.arc", "Unit2/2026-01-04_00-00-00.arc.zst"}));
  ASSERT_EQ(report.deleted.size(), 2u);
  EXPECT_EQ(report.deleted[0].path.filename(), "2026-01-01_00-00-00.arc.zst");
  EXPECT_EQ(report.deleted[1].path.filename(), "2026-01-02_00-00-00.arc.zst");
  EXPECT_EQ(report.deleted[0].reason, RetentionReason::Disk);
  // The compression's temporary file is not a segment, so retention never deletes it.
  EXPECT_TRUE(fs::exists(dir_ / "Unit1" / ".2026-01-05_00-00-00.arc.zst.tmp"));

  // Nothing frees enough: every segment goes, and the pass says the disk stays nearly full.
  disk_free_ = 2 * kBytesPerGb;  // 1,99 GB free with both segments gone
  // The 2010 bytes left give 2 − 2.01 = −0.01 GB free. Deleting both remaining segments reaches
  // only 1.99 GB, still below 2 GB.
  const RetentionReport again = RunRetention(Request());
  EXPECT_TRUE(again.diskStillNearlyFull);
  EXPECT_TRUE(Left().empty());
  EXPECT_EQ(again.deleted.size(), 2u);
}

// Now 10.01 less 7 days is 03.01, so only Unit1's first segment is old enough. Unit1's second
// segment is its newest, with no end known, so age keeps it. That leaves 300 bytes, which is over
// 250, so the size rule drops the oldest, Unit1's 02.01 segment. With 8.8 GB free, the disk check
// deletes nothing more.
TEST_F(RetentionRunTest, LimitsApplyBeforeTheDiskAndARoomyDiskLosesNothingMore) {
  Segment("Unit1", "2026-01-01_00-00-00", ".arc.zst", 100);
  Segment("Unit1", "2026-01-02_00-00-00", ".arc.zst", 100);
  Segment("Unit2", "2026-01-08_00-00-00", ".arc.zst", 100);
  Segment("Unit2", "2026-01-09_00-00-00", ".arc.zst", 100);
  disk_free_ = 9 * kBytesPerGb;
  RetentionRequest r = Request();
  r.settings.archiveKeepDays = 7;  // 10.01 less 7 days: Unit1's first segment ended on 02.01
  r.settings.archiveKeepBytes = 250;
  const RetentionReport report = RunRetention(r);
  EXPECT_FALSE(report.diskWasNearlyFull);
  EXPECT_EQ(Left(), (std::vector<std::string>{"Unit2/2026-01-08_00-00-00.arc.zst",
                                              "Unit2/2026-01-09_00-00-00.arc.zst"}));
  ASSERT_EQ(report.deleted.size(), 2u);
  EXPECT_EQ(report.deleted[0].reason, RetentionReason::Age);
  EXPECT_EQ(report.deleted[1].reason, RetentionReason::Size);
  // The message gives the full path, the day limit and the setting's name.
  EXPECT_EQ(DeletionText(report.deleted[0], r.settings),
            "Удален файл " + (dir_ / "Unit1" / "2026-01-01_00-00-00.arc.zst").string() +
                ": старше 7 дн. (archive-keep-days)");
}

TEST_F(RetentionRunTest, APassRunsOffTheTickAndWaitsToBeTaken) {
  Segment("Unit1", "2026-01-01_00-00-00", ".arc.zst", 100);
  Segment("Unit1", "2026-01-02_00-00-00", ".arc.zst", 100);
  RetentionRequest r = Request();
  // Without a free-space callback, only the limits apply.
  r.freeSpace = nullptr;
  // 200 bytes over a limit of 150: dropping the oldest leaves 100.
  r.settings.archiveKeepBytes = 150;
  retention_jobs::Request(r);
  // The retention pass runs on the segment worker, so waiting for that worker to go idle waits for
  // the pass.
  segment_jobs::WaitIdle();
  const auto reports = retention_jobs::TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].deleted.size(), 1u);
  // TakeReports drains the queue, so a second call finds nothing.
  EXPECT_TRUE(retention_jobs::TakeReports().empty());
  EXPECT_EQ(Left(), std::vector<std::string>{"Unit1/2026-01-02_00-00-00.arc.zst"});
}

}  // namespace
}  // namespace velmora
