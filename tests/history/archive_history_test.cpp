// Tests of a processor's history read as one: every reader gives over segments and the live file
// what it gives over one plain file, a damaged segment is named and passed over, a look-up reads a
// few frames, and a crash at any step of a rollover or a split loses and doubles nothing.
#include "history/archive_history.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "history/archive_export.h"
#include "history/archive_query.h"
#include "history/archive_rollover.h"
#include "history/archive_split.h"
#include "history/archive_takeover.h"
#include "history/segment_blocks.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using namespace testing_archive;

class HistoryTest : public ArchiveTest {
 protected:
  static constexpr int kDays = 4;
  static constexpr int kRowsPerDay = 200;
  static constexpr int kStep = 432;  // seconds between rows: 200 rows a day

  void SetUp() override {
    ArchiveTest::SetUp();
    TProcessor& p = MakeProc("Unit1", {kCV});
    ef_.OutputOrder = p.var(1).Order;
    header_ = BuildHeader(p.archive) + "\r\n";
    for (int i = 0; i < kDays * kRowsPerDay; ++i) {
      p.var(1).ProcValue = i;
      p.var(1).LabLastValue = i / 50;
      p.var(1).LabTime = FormatCivil(Time(i / 50 * 50));
      rows_.push_back(BuildRow(p.archive, Time(i)) + "\r\n");
    }
    archive_ = p.archive;
  }

  CivilSeconds Time(int row) const { return base_ + static_cast<CivilSeconds>(row) * kStep; }
  // The rows [from, to) as an archive's text.
  std::string Text(int from, int to) const {
    std::string text = header_;
    for (int i = from; i < to; ++i) text += rows_[static_cast<std::size_t>(i)];
    return text;
  }
  int DayStart(int day) const { return day * kRowsPerDay; }

  // One plain file of every row.
  TProcArchive Plain() {
    fs::create_directories(dir_ / "plain");
    TProcArchive a = archive_;
    a.archName = (dir_ / "plain" / "Unit1.arc").string();
    a.order = {};
    WriteBytes(a.archName, Text(0, kDays * kRowsPerDay));
    return a;
  }
  // The same rows as a compressed segment per day and the last day in the live file; frames of 4 kB
  // cut into groups of columns of about group_bytes (0: whole rows).
  TProcArchive Segmented(std::size_t group_bytes = 1 << 10) {
    fs::remove_all(dir_ / "seg");
    segments_.clear();
    fs::create_directories(dir_ / "seg" / "Unit1");
    TProcArchive a = archive_;
    a.archName = (dir_ / "seg" / "Unit1.arc").string();
    a.order = {};
    for (int day = 0; day + 1 < kDays; ++day) segments_.push_back(Segment(day, {4 << 10, 3, group_bytes}));
    WriteBytes(a.archName, Text(DayStart(kDays - 1), kDays * kRowsPerDay));
    return a;
  }
  fs::path Segment(int day, const SegmentCompression& how) {
    const fs::path plain = dir_ / "day.arc";
    WriteBytes(plain, Text(DayStart(day), DayStart(day + 1)));
    const fs::path seg = dir_ / "seg" / "Unit1" / (SegmentStem(Time(DayStart(day))) + ".arc.zst");
    CompressSegment(plain, seg, how);
    fs::remove(plain);
    return seg;
  }

  const CivilSeconds base_ = LocalCivilSeconds(At(2026, 12, 10, 0, 3, 0));
  TProcArchive archive_;
  TEF ef_;
  std::string header_;
  std::vector<std::string> rows_;
  std::vector<fs::path> segments_;
};

std::string PointsText(const std::vector<ColumnSeries>& columns) {
  std::string out;
  for (const auto& c : columns) {
    out += c.found ? "found:" : "missing:";
    for (const auto& p : c.points) out += fmt::format("{:.8f}={};", p.time, p.value);
    out += "\n";
  }
  return out;
}

// Each reader as text, so that one history and one plain file can be compared.
struct Reader {
  const char* name;
  std::function<std::string(TProcArchive& a, const fs::path& out, CivilSeconds base)> read;
};

const std::vector<std::string> kKeys = {"PV1.ProcValue", "PV1.LabLastValue", "PV9.ProcValue"};

const Reader kReaders[] = {
    {"trend load",
     [](TProcArchive& a, const fs::path&, CivilSeconds) {
       return PointsText(LoadColumnRange(a, kKeys, std::nullopt, std::nullopt));
     }},
    {"trend range across a segment boundary",
     [](TProcArchive& a, const fs::path&, CivilSeconds base) {
       return PointsText(LoadColumnRange(a, kKeys, base + 86400 + 3600, base + 3 * 86400 + 60));
     }},
    {"trend range inside the live file",
     [](TProcArchive& a, const fs::path&, CivilSeconds base) {
       return PointsText(LoadColumnRange(a, kKeys, base + 3 * 86400 + 600, std::nullopt));
     }},
    {"series of one column",
     [](TProcArchive& a, const fs::path&, CivilSeconds) {
       std::string out;
       for (const auto& p : loadDataToSeries(a, "PV1.ProcValue")) out += fmt::format("{};", p.value);
       return out;
     }},
    {"lab look-up",
     [](TProcArchive& a, const fs::path&, CivilSeconds base) {
       std::string out;
       // Before the first row, the first row, inside rows, each side of each day, the last and after.
       for (CivilSeconds t : {base - 1, base, base + 431, base + 432, base + 86400 - 1, base + 86400 - 60,
                              base + 86400, base + 2 * 86400 + 7, base + 3 * 86400 - 1, base + 3 * 86400 + 5,
                              base + 4 * 86400 - 3600, base + 40 * 86400})
         out += FindArchiveValue(a, t, "PV1.ProcValue", OrderCheck::kInline) + ";";
       out += FindArchiveValue(a, base + 5000, "PV9.ProcValue", OrderCheck::kInline);
       return out;
     }},
    {"lab grid",
     [](TProcArchive& a, const fs::path&, CivilSeconds base) {
       TEF ef;
       ef.OutputOrder = 1;
       std::string out;
       for (const auto& r : loadLabDataToGrid(a, ef, base + 86400 + 5))
         out += r.time + "=" + r.labValue + "/" + r.procValue + ";";
       return out;
     }},
    {"export",
     [](TProcArchive& a, const fs::path& out, CivilSeconds) {
       get(ArchiveHistory::OfArchive(a.archName), out, std::nullopt);
       return ReadBytes(out);
     }},
    {"export of a period",
     [](TProcArchive& a, const fs::path& out, CivilSeconds base) {
       get(ArchiveHistory::OfArchive(a.archName), out,
           ExportPeriod{base + 86400 + 432, base + 2 * 86400 + 432});
       return ReadBytes(out);
     }},
    {"export through a mask",
     [](TProcArchive& a, const fs::path& out, CivilSeconds) {
       get(ArchiveHistory::OfArchive(a.archName), {"systemtime", "unit1.pv1.procvalue"}, out, std::nullopt);
       return ReadBytes(out);
     }},
    {"comparison",
     [](TProcArchive& a, const fs::path&, CivilSeconds) {
       const auto grid = ComparisonGrid(CompareArchive(a, a.archName));
       return grid[4][1];
     }},
};

TEST_F(HistoryTest, EveryReaderGivesOverSegmentsWhatItGivesOverOnePlainFile) {
  TProcArchive plain = Plain();
  for (const std::size_t groups : {std::size_t{0}, std::size_t{1} << 10}) {
    SCOPED_TRACE(groups == 0 ? "whole-row frames" : "column-grouped frames");
    TProcArchive segmented = Segmented(groups);
    ASSERT_EQ(ArchiveHistory::OfArchive(segmented.archName).parts().size(), 4u);
    for (const Reader& r : kReaders) {
      const std::string want = r.read(plain, dir_ / "plain_out.arc", base_);
      const std::string got = r.read(segmented, dir_ / "seg_out.arc", base_);
      EXPECT_FALSE(want.empty()) << r.name;
      EXPECT_EQ(got, want) << r.name;
    }
    // The comparison counts the whole history, though the live file holds one day.
    EXPECT_EQ(kReaders[std::size(kReaders) - 1].read(segmented, {}, base_),
              std::to_string(kDays * kRowsPerDay));
  }
}

// The "column missing" mark follows the header the readers use: the live file's, else the newest
// segment's while no live file is there.
TEST_F(HistoryTest, ColumnsAreJudgedByTheHistorysHeader) {
  TProcArchive a = Segmented();
  const std::vector<std::string> keys = {"PV1.ProcValue", "PV7.Nothing", ""};
  const std::vector<bool> want = {true, false, false};
  EXPECT_EQ(ArchiveHasColumns(a.archName, a.procName, keys), want);
  fs::remove(a.archName);
  EXPECT_EQ(ArchiveHasColumns(a.archName, a.procName, keys), want);
  fs::remove_all(dir_ / "seg" / "Unit1");
  EXPECT_EQ(ArchiveHasColumns(a.archName, a.procName, keys), std::nullopt);
}

TEST_F(HistoryTest, PartsAreChosenByTheirNames) {
  TProcArchive a = Segmented();
  const ArchiveHistory h = ArchiveHistory::OfArchive(a.archName);
  ASSERT_EQ(h.parts().size(), 4u);
  EXPECT_TRUE(h.parts()[3].live);
  EXPECT_EQ(h.PartAt(base_ - 1), 0u);
  EXPECT_EQ(h.PartAt(base_ + 86400 + 3000), 1u);
  EXPECT_EQ(h.PartAt(base_ + 2 * 86400 + 3000), 3u);  // the live file's rows follow the last segment's
  EXPECT_EQ(h.PartsFor(base_ + 86400 + 5000, base_ + 86400 + 6000),
            std::make_pair(std::size_t{1}, std::size_t{2}));
  EXPECT_EQ(h.PartsFor(std::nullopt, base_ + 2), std::make_pair(std::size_t{0}, std::size_t{1}));
  EXPECT_EQ(h.PartsFor(base_ + 3 * 86400, std::nullopt), std::make_pair(std::size_t{2}, std::size_t{4}));
  // Files that are no segments by name are not taken; a folder is read with the live file beside it.
  WriteBytes(dir_ / "seg" / "Unit1" / "notes.arc", header_);
  WriteBytes(dir_ / "seg" / "Unit1" / ".2026-12-11_00-00-00.arc.zst.tmp1-0", "x");
  EXPECT_EQ(ArchiveHistory::OfPath(dir_ / "seg" / "Unit1").parts().size(), 4u);
  EXPECT_EQ(ArchiveHistory::OfPath(dir_ / "seg" / "Unit1.arc").parts().size(), 1u);
}

TEST_F(HistoryTest, ASegmentWithAnotherHeaderIsReadByColumnName) {
  TProcArchive a = Segmented();
  // The oldest day written before a second variable was added: its columns stand elsewhere.
  TProcessor& wider = MakeProc("Unit1", {kPOV, kCV});
  std::string text = BuildHeader(wider.archive) + "\r\n";
  for (int i = 0; i < kRowsPerDay; ++i) {
    wider.var(2).ProcValue = i;
    wider.var(1).ProcValue = -1;
    text += BuildRow(wider.archive, Time(i)) + "\r\n";
  }
  WriteBytes(dir_ / "old.arc", text);
  CompressSegment(dir_ / "old.arc", segments_[0]);
  // PV1 of the history is the variable at place 2 of the old segment's rows? No: by name, PV1 there is
  // the POV (-1); PV2.ProcValue is not in the newest header and is not exported.
  const auto series = LoadColumnRange(a, kKeys, std::nullopt, base_ + 3600);
  ASSERT_TRUE(series[0].found);
  ASSERT_FALSE(series[0].points.empty());
  EXPECT_EQ(series[0].points.front().value, -1);
  get(ArchiveHistory::OfArchive(a.archName), dir_ / "out.arc", ExportPeriod{base_, base_});
  const auto lines = Lines(dir_ / "out.arc");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + "\r\n", header_);
  EXPECT_EQ(Cells(lines[1]).size(), Cells(lines[0]).size());
  EXPECT_EQ(FindArchiveValue(a, base_, "PV1.ProcValue"), "-1");
}

// A damaged segment in the middle: named with the rows it lost; the other segments read.
TEST_F(HistoryTest, ADamagedSegmentInTheMiddleIsNamedAndPassedOver) {
  TProcArchive a = Segmented();
  const fs::path middle = segments_[1];
  SegmentReader intact(middle);
  ASSERT_GT(intact.frames().size(), 3u);
  const SegmentFrame frame = intact.frames()[1];
  std::string bytes = ReadBytes(middle);
  // Inside the frame's group of the times, which every reader of its rows decompresses.
  const auto layout = segment_blocks::ReadLayout(std::string_view(bytes).substr(frame.offset), UINT32_MAX);
  ASSERT_TRUE(layout);
  bytes[static_cast<std::size_t>(frame.offset) + layout->descriptorBytes +
        layout->groups[0].compressedBytes / 2] ^= 0x5A;
  WriteBytes(middle, bytes);

  ArchiveReadReport report;
  const auto series = LoadColumnRange(a, kKeys, std::nullopt, std::nullopt, &report);
  EXPECT_EQ(static_cast<int64_t>(series[0].points.size()), kDays * kRowsPerDay - frame.rows);
  ASSERT_EQ(report.damage.size(), 1u);
  EXPECT_NE(report.damage[0].find(middle.string() + ": frame 2 (" + std::to_string(frame.rows) + " rows)"),
            std::string::npos)
      << report.damage[0];
  EXPECT_EQ(report.lostRows, frame.rows);
  EXPECT_NE(report.Summary().find(middle.filename().string()), std::string::npos);

  // A look-up whose row was lost gives NaN and says why; the others read.
  ArchiveReadReport lookup;
  EXPECT_EQ(FindArchiveValue(a, frame.firstTime, "PV1.ProcValue", OrderCheck::kInline, &lookup), "NaN");
  EXPECT_EQ(lookup.damage.size(), 1u);
  EXPECT_EQ(FindArchiveValue(a, Time(3), "PV1.ProcValue"), "3");
  EXPECT_EQ(FindArchiveValue(a, Time(2 * kRowsPerDay + 3), "PV1.ProcValue"),
            std::to_string(2 * kRowsPerDay + 3));

  const ArchiveReadReport exported =
      get(ArchiveHistory::OfArchive(a.archName), dir_ / "out.arc", std::nullopt);
  EXPECT_EQ(static_cast<int64_t>(Lines(dir_ / "out.arc").size()), 1 + kDays * kRowsPerDay - frame.rows);
  EXPECT_EQ(exported.lostRows, frame.rows);

  // A segment that is no segment at all (cut to a few bytes) loses its rows, not the others'.
  WriteBytes(middle, bytes.substr(0, 10));
  ArchiveReadReport cut;
  const auto rest = LoadColumnRange(a, kKeys, std::nullopt, std::nullopt, &cut);
  EXPECT_EQ(static_cast<int64_t>(rest[0].points.size()), (kDays - 1) * kRowsPerDay);
  EXPECT_FALSE(cut.damage.empty());
  EXPECT_TRUE(fs::exists(middle));  // nothing is deleted because it cannot be read
}

// A history of a few tens of megabytes: a look-up at its first row, middle and last reads a few frames.
TEST_F(HistoryTest, ALookUpReadsAFewFramesOfALargeHistory) {
  // Wide rows made by text: the cells of one row twelve times over, each row's time its own.
  auto after_time = [](std::string line) {
    line.resize(line.size() - 2);  // CR LF
    return line.substr(line.find(';') + 1);
  };
  std::string wide = ";", wide_header = "SystemTime;";
  for (int k = 0; k < 12; ++k) {
    wide += after_time(rows_[0]);
    wide_header += after_time(header_);
  }
  fs::create_directories(dir_ / "big" / "Unit1");
  const int rows_per_segment = static_cast<int>((8 << 20) / wide.size());  // about 8 MB plain each
  const int segments = 4;
  int64_t plain_bytes = 0;
  int64_t max_frame = 0;
  auto text_of = [&](int from, int to) {
    std::string text = wide_header + "\r\n";
    // The processor's name cell carries a number of its own, so that frames compress as rows that change do.
    for (int i = from; i < to; ++i)
      text += RowTimeText(base_ + i * 10) + ";" + std::to_string(i * 7919 % 100003) +
              wide.substr(wide.find(';', 1)) + "\r\n";
    return text;
  };
  for (int s = 0; s < segments; ++s) {
    const std::string text = text_of(s * rows_per_segment, (s + 1) * rows_per_segment);
    plain_bytes += static_cast<int64_t>(text.size());
    WriteBytes(dir_ / "day.arc", text);
    const fs::path seg =
        dir_ / "big" / "Unit1" / (SegmentStem(base_ + s * rows_per_segment * 10) + ".arc.zst");
    CompressSegment(dir_ / "day.arc", seg);
    const SegmentReader r(seg);
    for (const auto& f : r.frames()) max_frame = std::max<int64_t>(max_frame, f.compressedBytes);
  }
  const int last_row = segments * rows_per_segment + rows_per_segment / 8;
  WriteBytes(dir_ / "big" / "Unit1.arc", text_of(segments * rows_per_segment, last_row + 1));
  ASSERT_GT(plain_bytes, 30 << 20);
  TProcArchive a = archive_;
  a.archName = (dir_ / "big" / "Unit1.arc").string();
  a.order = {};
  // The live file's order learnt once (the writer keeps it in the row-order file as it appends).
  FindArchiveValue(a, base_ + last_row * 10, "PV1.ProcValue", OrderCheck::kInline);
  for (int row : {0, segments * rows_per_segment / 2 + 17, last_row}) {
    const int64_t before = archive_bytes_read::Total();
    EXPECT_EQ(FindArchiveValue(a, base_ + row * 10 + 5, "PV1.ProcValue"), "0") << row;
    const int64_t read = archive_bytes_read::Total() - before;
    // One frame, the seek table and header frame, and a few blocks of the live file at most.
    EXPECT_LE(read, 2 * max_frame + (256 << 10)) << row;
    EXPECT_LE(read * 50, plain_bytes) << row;
  }
}

// The files each step of a rollover leaves when the process is killed there; FinishSegments and the
// readers then give every row once.
struct CrashStep {
  const char* name;
  // Lays the files out: the live file's rows [0, n) were written; rollover of rows [0, cut).
  std::function<void(const fs::path& live, const fs::path& plain, const std::string& old_rows,
                     const std::string& new_rows, const std::string& header)>
      leave;
};

const CrashStep kRolloverSteps[] = {
    {"before the live file is moved",
     [](const fs::path& live, const fs::path&, const std::string& old_rows, const std::string& new_rows,
        const std::string& header) { WriteBytes(live, header + old_rows + new_rows); }},
    {"moved, the new live file not yet started",
     [](const fs::path&, const fs::path& plain, const std::string& old_rows, const std::string&,
        const std::string& header) { WriteBytes(plain, header + old_rows); }},
    {"moved, before compression",
     [](const fs::path& live, const fs::path& plain, const std::string& old_rows, const std::string& new_rows,
        const std::string& header) {
       WriteBytes(plain, header + old_rows);
       WriteBytes(live, header + new_rows);
     }},
    {"during compression",
     [](const fs::path& live, const fs::path& plain, const std::string& old_rows, const std::string& new_rows,
        const std::string& header) {
       WriteBytes(plain, header + old_rows);
       WriteBytes(live, header + new_rows);
       const std::string whole = CompressSegmentBytes(header + old_rows, {4 << 10, 3});
       WriteBytes(plain.parent_path() / ("." + plain.filename().string() + ".zst.tmp77-0"),
                  whole.substr(0, whole.size() / 2));
     }},
    {"compressed, before the plain segment is deleted",
     [](const fs::path& live, const fs::path& plain, const std::string& old_rows, const std::string& new_rows,
        const std::string& header) {
       WriteBytes(plain, header + old_rows);
       WriteBytes(live, header + new_rows);
       WriteBytes(fs::path(plain).concat(".zst"), CompressSegmentBytes(header + old_rows, {4 << 10, 3}));
     }},
    {"after",
     [](const fs::path& live, const fs::path& plain, const std::string& old_rows, const std::string& new_rows,
        const std::string& header) {
       WriteBytes(live, header + new_rows);
       WriteBytes(fs::path(plain).concat(".zst"), CompressSegmentBytes(header + old_rows, {4 << 10, 3}));
     }},
};

TEST_F(HistoryTest, AKillAtEachStepOfARolloverLosesAndDoublesNothing) {
  TProcArchive plain = Plain();
  const int cut = DayStart(1), n = DayStart(2);
  const std::string whole = PointsText(LoadColumnRange(plain, kKeys, std::nullopt, Time(n)));
  for (const CrashStep& step : kRolloverSteps) {
    const fs::path root = dir_ / fmt::format("crash{}", &step - kRolloverSteps);
    fs::create_directories(root / "Unit1");
    const fs::path live = root / "Unit1.arc";
    const fs::path seg = root / "Unit1" / (SegmentStem(Time(0)) + ".arc");
    step.leave(live, seg, Text(0, cut).substr(header_.size()), Text(cut, n).substr(header_.size()), header_);
    TProcArchive a = archive_;
    a.archName = live.string();
    a.order = {};
    const std::string before = PointsText(LoadColumnRange(a, kKeys, std::nullopt, std::nullopt));
    FinishSegments(root / "Unit1", {4 << 10, 3});
    segment_jobs::WaitIdle();
    EXPECT_TRUE(segment_jobs::TakeFailures().empty()) << step.name;
    const std::string after = PointsText(LoadColumnRange(a, kKeys, std::nullopt, std::nullopt));
    // Rows [0, n) once each, before and after the next start finished the job.
    const std::string expected = step.name == std::string("moved, the new live file not yet started")
                                     ? PointsText(LoadColumnRange(plain, kKeys, std::nullopt, Time(cut)))
                                     : whole;
    EXPECT_EQ(before, expected) << step.name;
    EXPECT_EQ(after, expected) << step.name;
    for (const auto& e : fs::directory_iterator(root / "Unit1"))
      EXPECT_TRUE(e.path().filename().string().ends_with(".arc.zst")) << step.name << " " << e.path();
  }
}

TEST_F(HistoryTest, SplitCutsDailySegmentsAndTheLiveFileKeepsTheLastDay) {
  TProcArchive plain = Plain();
  TProcArchive a = archive_;
  fs::create_directories(dir_ / "split");
  a.archName = (dir_ / "split" / "Unit1.arc").string();
  a.order = {};
  // A bad line in the middle of a day stays with its day.
  std::string text = Text(0, kDays * kRowsPerDay);
  const std::size_t at = text.find(rows_[static_cast<std::size_t>(DayStart(1) + 3)]);
  text.insert(at, "not a row;\r\n");
  WriteBytes(a.archName, text);
  const SplitResult r = SplitArchive(a.archName);
  ASSERT_EQ(r.segments.size(), static_cast<std::size_t>(kDays - 1));
  EXPECT_EQ(r.liveRows, kRowsPerDay);
  EXPECT_EQ(ReadBytes(a.archName), Text(DayStart(kDays - 1), kDays * kRowsPerDay));
  EXPECT_EQ(r.segments[0].filename().string(), SegmentStem(Time(0)) + ".arc");
  EXPECT_EQ(ReadBytes(r.segments[1]), Text(DayStart(1), DayStart(1) + 3) + "not a row;\r\n" +
                                          Text(DayStart(1) + 3, DayStart(2)).substr(header_.size()));
  FinishSegments(SegmentFolder(a.archName), {4 << 10, 3});
  segment_jobs::WaitIdle();
  for (const auto& seg : r.segments) EXPECT_TRUE(fs::exists(fs::path(seg).concat(".zst"))) << seg;
  ArchiveReadReport report;
  EXPECT_EQ(PointsText(LoadColumnRange(a, kKeys, std::nullopt, std::nullopt, &report)),
            PointsText(LoadColumnRange(plain, kKeys, std::nullopt, std::nullopt)));
  EXPECT_EQ(report.skipped, 1);
  // Once split, nothing is left to split.
  EXPECT_TRUE(SplitArchive(a.archName).segments.empty());
}

TEST_F(HistoryTest, SplitRefusesRowsThatGoBackAndLeavesTheFile) {
  fs::create_directories(dir_ / "split");
  const fs::path live = dir_ / "split" / "Unit1.arc";
  const std::string text =
      Text(0, DayStart(2)) + rows_[5] + Text(DayStart(2), DayStart(3)).substr(header_.size());
  WriteBytes(live, text);
  EXPECT_THROWS_MESSAGE(SplitArchive(live), ArchiveError, "goes back in time") << "split rows that go back";
  EXPECT_EQ(ReadBytes(live), text);
  EXPECT_TRUE(fs::is_empty(SegmentFolder(live)));
  EXPECT_FALSE(fs::exists(fs::path(live).concat(".split")));
}

// What each step of a split leaves when killed there; FinishSegments then keeps every row once.
TEST_F(HistoryTest, AKillAtEachStepOfASplitLosesAndDoublesNothing) {
  TProcArchive plain = Plain();
  const std::string want = PointsText(LoadColumnRange(plain, kKeys, std::nullopt, std::nullopt));
  // The files of a finished split, taken apart step by step.
  const fs::path done = dir_ / "done";
  fs::create_directories(done);
  WriteBytes(done / "Unit1.arc", Text(0, kDays * kRowsPerDay));
  const SplitResult split = SplitArchive(done / "Unit1.arc");
  ASSERT_EQ(split.segments.size(), 3u);
  const std::string live_after = ReadBytes(done / "Unit1.arc");
  const std::string original = Text(0, kDays * kRowsPerDay);
  using Leave = std::function<void(const fs::path& root)>;
  auto put_segments = [&](const fs::path& root, std::size_t count, const char* suffix) {
    for (std::size_t i = 0; i < count; ++i)
      WriteBytes(root / "Unit1" / (split.segments[i].filename().string() + suffix),
                 ReadBytes(split.segments[i]));
  };
  const std::pair<const char*, Leave> steps[] = {
      {"marker only",
       [&](const fs::path& root) {
         WriteBytes(root / "Unit1.arc", original);
         WriteBytes(root / "Unit1.arc.split", "");
       }},
      {"some segments written",
       [&](const fs::path& root) {
         WriteBytes(root / "Unit1.arc", original);
         WriteBytes(root / "Unit1.arc.split", "");
         put_segments(root, 2, ".split");
         WriteBytes(root / "Unit1" / ".x.arc.split.tmp5-0", "part");
       }},
      {"new live file written, not yet in place",
       [&](const fs::path& root) {
         WriteBytes(root / "Unit1.arc", original);
         WriteBytes(root / "Unit1.arc.split", live_after);
         put_segments(root, 3, ".split");
       }},
      {"live file replaced, segments not yet named",
       [&](const fs::path& root) {
         WriteBytes(root / "Unit1.arc", live_after);
         put_segments(root, 3, ".split");
       }},
      {"one segment named",
       [&](const fs::path& root) {
         WriteBytes(root / "Unit1.arc", live_after);
         put_segments(root, 1, "");
         for (std::size_t i = 1; i < 3; ++i)
           WriteBytes(root / "Unit1" / (split.segments[i].filename().string() + ".split"),
                      ReadBytes(split.segments[i]));
       }},
  };
  for (const auto& [name, leave] : steps) {
    const fs::path root = dir_ / fmt::format("split{}", &leave - &steps[0].second);
    fs::create_directories(root / "Unit1");
    leave(root);
    FinishSegments(root / "Unit1", {4 << 10, 3});
    segment_jobs::WaitIdle();
    TProcArchive a = archive_;
    a.archName = (root / "Unit1.arc").string();
    a.order = {};
    EXPECT_EQ(PointsText(LoadColumnRange(a, kKeys, std::nullopt, std::nullopt)), want) << name;
    EXPECT_FALSE(fs::exists(root / "Unit1.arc.split")) << name;
    for (const auto& e : fs::directory_iterator(root / "Unit1"))
      EXPECT_TRUE(e.path().filename().string().ends_with(".arc.zst")) << name << " " << e.path();
  }
}

}  // namespace
}  // namespace velmora
