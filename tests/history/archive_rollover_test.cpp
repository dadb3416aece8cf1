// Tests of archive segments: rollover at a size and at midnight, compression off the tick, and a
// crash at each step of a rollover losing and doubling nothing at the next start.
#include "history/archive_rollover.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "history/archive_seek.h"
#include "model/file_write.h"

namespace velmora {
namespace {

using namespace testing_archive;

class RolloverTest : public ArchiveTest {
 protected:
  // Both tests and the crash tests start from this one processor with two variables.
  TProcessor& Proc() {
    TProcessor& p = MakeProc("Unit1", {kPOV, kCV});
    return p;
  }
  // Rows one minute apart from `start`, ProcValue = the row's number.
  void Write(TProcessor& p, TimePoint start, int rows) {
    for (int i = 0; i < rows; ++i) {
      p.var(1).ProcValue = written_;
      saveParam(p.archive, start + std::chrono::minutes(i));
      ++written_;
    }
  }
  // The segment folder is derived from the live archive's path.
  fs::path Folder(const TProcessor& p) const { return SegmentFolder(p.archive.archName); }
  // Lists every entry, temporary and plain files too, so a leftover shows up in the comparisons.
  // The names start with zero-padded times, so sorting orders them by time.
  std::vector<std::string> Names(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The ProcValue cells of every row, segments (by name) then the live file.
  std::vector<std::string> Values(const TProcessor& p) {
    std::vector<std::string> values;
    // Each segment carries its own header, so columns are found per source.
    auto take = [&](std::string_view text, const ArchiveHeader& header) {
      ArchiveScan scan(header, LineReader::FromText(text));
      // The column name is looked up in its CP1251 form, as it appears in the header.
      scan.Want({header.Find(Utf8ToCp1251("Unit1.PV1.ProcValue"))});
      CivilSeconds t = 0;
      std::span<const std::string_view> cells;
      while (scan.NextRow(t, cells)) values.emplace_back(cells[0]);
    };
    if (fs::exists(Folder(p)))
      for (const auto& name : Names(Folder(p))) {
        // A plain segment or temporary file still present at this point fails the test.
        EXPECT_TRUE(name.ends_with(".arc.zst")) << name;
        SegmentReader r(Folder(p) / name);
        EXPECT_TRUE(r.damage().empty());
        for (std::size_t i = 0; i < r.frames().size(); ++i) take(r.Frame(i), r.header());
      }
    const std::string live = ReadBytes(p.archive.archName);
    // The live file's first line is its header, and rows start after its CRLF.
    const std::size_t header_end = live.find("\r\n");
    take(live.substr(header_end + 2), ArchiveHeader(live.substr(0, header_end)));
    return values;
  }
  // Rows hold 0, 1, 2 … as ProcValue, so the expected cells are those integers as text.
  std::vector<std::string> Expected() const {
    std::vector<std::string> v;
    for (int i = 0; i < written_; ++i) v.push_back(std::to_string(i));
    return v;
  }
  int written_ = 0;
};

// 300 rows at a 20000-byte limit make at least three segments. The first segment is named after
// the first row's time. The live file may pass the limit by about one row.
TEST_F(RolloverTest, AtASizeTheLiveFileMovesIntoCompressedSegments) {
  TProcessor& p = Proc();
  p.archive.rolloverBytes = 20000;
  Write(p, At(2026, 12, 12, 9, 0, 0), 300);
  // Compression runs on the worker, so the folder is read only after it goes idle.
  segment_jobs::WaitIdle();
  const auto names = Names(Folder(p));
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "2026-12-12_09-00-00.arc.zst");
  EXPECT_LT(fs::file_size(p.archive.archName), 20000u + 2000u);
  EXPECT_EQ(Values(p), Expected());
  EXPECT_TRUE(segment_jobs::TakeFailures().empty());
}

// Ten rows from 23:55 reach 0:04. The five before midnight form one segment named after 23:55, and
// the live file starts at 0:00 of 13.12.
TEST_F(RolloverTest, AtMidnightTheDayBeforeBecomesOneSegment) {
  TProcessor& p = Proc();
  p.archive.rolloverDaily = true;
  Write(p, At(2026, 12, 12, 23, 55, 0), 10);  // 23:55 .. 0:04
  segment_jobs::WaitIdle();
  EXPECT_EQ(Names(Folder(p)), std::vector<std::string>{"2026-12-12_23-55-00.arc.zst"});
  SegmentReader r(Folder(p) / "2026-12-12_23-55-00.arc.zst");
  EXPECT_EQ(r.rows(), 5);
  ArchiveSeeker live(p.archive.archName);
  EXPECT_EQ(live.FirstRowFrom(live.dataStart(), live.size())->time,
            LocalCivilSeconds(At(2026, 12, 13, 0, 0, 0)));
  EXPECT_EQ(Values(p), Expected());
}

// What a crash at each step of a rollover leaves in the segment folder; the next start finishes it.
struct CrashStep {
  const char* name;
  bool plainKept;
  bool tempFile;
  bool compressedDone;
};

class RolloverCrashTest : public RolloverTest, public ::testing::WithParamInterface<CrashStep> {};

// After the last rollover's segment is compressed, the test recreates the plain file (the name
// minus ".zst") from its frames. It then adds a temporary file and removes the compressed one as
// each step dictates. FinishSegments must end with exactly the earlier folder and every row once.
TEST_P(RolloverCrashTest, TheNextStartLosesAndDoublesNothing) {
  TProcessor& p = Proc();
  p.archive.rolloverBytes = 20000;
  Write(p, At(2026, 12, 12, 9, 0, 0), 120);
  segment_jobs::WaitIdle();
  const fs::path folder = Folder(p);
  const auto done = Names(folder);
  ASSERT_FALSE(done.empty());
  // Rebuild the state of the last rollover as the crash left it, from its compressed segment.
  const fs::path compressed = folder / done.back();
  const fs::path plain = folder / done.back().substr(0, done.back().size() - 4);
  {
    SegmentReader r(compressed);
    // The plain segment is its header line, a CRLF, then the frames' rows back to back.
    std::string text = r.header().line() + "\r\n";
    for (std::size_t i = 0; i < r.frames().size(); ++i) text += r.Frame(i);
    WriteBytes(plain, text);
  }
  const auto& step = GetParam();
  if (step.tempFile)
    WriteBytes(folder / ("." + compressed.filename().string() + ".tmp123-0"), "half a frame");
  if (!step.compressedDone) fs::remove(compressed);
  FinishSegments(folder);
  segment_jobs::WaitIdle();
  EXPECT_EQ(Names(folder), done);
  EXPECT_EQ(Values(p), Expected());
}

// Each step's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Steps, RolloverCrashTest,
                         ::testing::Values(CrashStep{"BeforeCompression", true, false, false},
                                           CrashStep{"DuringCompression", true, true, false},
                                           CrashStep{"AfterRenameBeforeDelete", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RolloverTest, DiskFullDuringCompressionKeepsThePlainSegmentUntilTheRetry) {
  TProcessor& p = Proc();
  Write(p, At(2026, 12, 12, 9, 0, 0), 60);
  // The disk has room for the new live file's header, not for the compressed segment.
  struct Limit {
    // The limit is lifted when the block ends, even if compression fails inside it.
    explicit Limit(int64_t bytes) { file_space::SetLimit(bytes); }
    ~Limit() { file_space::SetLimit(std::nullopt); }
  };
  {
    // This leaves room for the new live file's header, its CRLF and 100 bytes, but not for a
    // compressed segment of 60 rows.
    const Limit limit(static_cast<int64_t>(BuildHeader(p.archive).size()) + 2 + 100);
    RollOver(p.archive);
    segment_jobs::WaitIdle();
  }
  const auto failures = segment_jobs::TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  // The failure is reported on the worker's queue, and the plain .arc segment is kept.
  EXPECT_NE(failures[0].find("stays uncompressed"), std::string::npos) << failures[0];
  EXPECT_EQ(Names(Folder(p)), std::vector<std::string>{"2026-12-12_09-00-00.arc"});
  // Retried at the next start (or rollover): compressed, nothing lost.
  Write(p, At(2026, 12, 12, 12, 0, 0), 5);
  // With the limit gone, finishing the folder compresses the kept plain segment. The rows written
  // since stay in the live file.
  FinishSegments(Folder(p));
  segment_jobs::WaitIdle();
  EXPECT_EQ(Names(Folder(p)), std::vector<std::string>{"2026-12-12_09-00-00.arc.zst"});
  EXPECT_EQ(Values(p), Expected());
}

TEST_F(RolloverTest, ACompressionThatFailedIsRetriedAtTheNextRollover) {
  TProcessor& p = Proc();
  Write(p, At(2026, 12, 12, 9, 0, 0), 60);
  // Without the RAII guard, the limit is lifted only after the worker is idle, so the failed
  // compression happens under it.
  file_space::SetLimit(static_cast<int64_t>(BuildHeader(p.archive).size()) + 2 + 100);
  RollOver(p.archive);
  segment_jobs::WaitIdle();
  file_space::SetLimit(std::nullopt);
  ASSERT_EQ(segment_jobs::TakeFailures().size(), 1u);
  Write(p, At(2026, 12, 12, 12, 0, 0), 5);
  // This rollover compresses both the retried 09:00 segment and the new 12:00 one.
  RollOver(p.archive);
  segment_jobs::WaitIdle();
  EXPECT_TRUE(segment_jobs::TakeFailures().empty());
  EXPECT_EQ(Names(Folder(p)),
            (std::vector<std::string>{"2026-12-12_09-00-00.arc.zst", "2026-12-12_12-00-00.arc.zst"}));
  EXPECT_EQ(Values(p), Expected());
}

// Stems are zero-padded year-month-day_hour-minute-second, so names sort as times. A trailing "_1"
// still reads back the same time. An empty text, a date alone, month 13, hour 25 or non-digits all
// give nullopt.
TEST(SegmentNameTest, NamesSortAsTimesAndReadBack) {
  const CivilSeconds t = *ParseDateTime("05.01.2027 7:08:09");
  EXPECT_EQ(SegmentStem(t), "2027-01-05_07-08-09");
  EXPECT_EQ(SegmentStemTime("2027-01-05_07-08-09"), t);
  EXPECT_EQ(SegmentStemTime("2027-01-05_07-08-09_1"), t);
  for (const char* bad :
       {"", "2027-01-05", "2027-13-05_07-08-09", "2027-01-05_25-08-09", "xxxx-01-05_07-08-09"})
    EXPECT_FALSE(SegmentStemTime(bad)) << bad;
}

}  // namespace
}  // namespace velmora
