// Tests of the archive export: pattern match, mask files, periods over whole date-times.
#include "history/archive_export.h"

#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using namespace testing_archive;

// One case holds a column name, a pattern and whether PatternMatch should accept the name.
struct MatchCase {
  const char* name;
  const char* pattern;
  bool match;
};

class PatternMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatchTest, Matches) {
  EXPECT_EQ(PatternMatch(GetParam().name, GetParam().pattern), GetParam().match)
      << GetParam().name << " ~ " << GetParam().pattern;
}

// A pattern without "*" matches any name it prefixes as plain text, so "unit1.pv1" takes
// "unit1.pv12.sv" but not "unit1.pv2.sv". The cases also expect "unit1.pv*.procvalue" to take the
// oldprocvalue column and "unit1.pv*.*" to reject "unit1.pv2.sv".
INSTANTIATE_TEST_SUITE_P(Cases, PatternMatchTest,
                         ::testing::Values(MatchCase{"systemtime", "systemtime", true},
                                           MatchCase{"unit1.pv1.procvalue", "unit1.pv*.procvalue", true},
                                           MatchCase{"unit1.pv12.procvalue", "unit1.pv*.procvalue", true},
                                           MatchCase{"unit1.pv12.oldprocvalue", "unit1.pv*.procvalue", true},
                                           MatchCase{"unit1.pv12.calcvalue", "unit1.pv*.procvalue", false},
                                           MatchCase{"unit1.name", "unit1.pv*.procvalue", false},
                                           MatchCase{"unit1.pv1.name", "unit1.pv1", true},
                                           MatchCase{"unit1.pv10.name", "unit1.pv1", true},
                                           MatchCase{"unit1.pv12.sv", "unit1.pv1", true},
                                           MatchCase{"unit1.pv2.sv", "unit1.pv1", false},
                                           MatchCase{"unit1.pv2.sv", "unit1.pv*", true},
                                           MatchCase{"unit1.pv2.sv", "unit1.*", true},
                                           MatchCase{"unit1.tun1.tf(i2-o3).num", "unit1.tun1.tf*.num", true},
                                           MatchCase{"unit1.pv2.sv", "unit1.pv*.*", false}));

// MaskPatterns drops the leading byte-order mark, empty lines and space-only lines, trims each
// line, lowercases it and prefixes "unit1.", then puts "systemtime" first. That gives 1 + 2 + 400
// = 403 patterns, with no cap on their number.
TEST(MaskPatterns, PrefixedLowerCasedAndUnlimited) {
  std::string text = "\xEF\xBB\xBFPV*.ProcValue\r\n\r\n   \r\nPV1.SV  \r\n";
  for (int i = 0; i < 400; ++i) text += "PV" + std::to_string(i) + ".x\n";
  LineReader lines = LineReader::FromText(text);
  const auto patterns = MaskPatterns(lines, "Unit1");
  ASSERT_EQ(patterns.size(), 403u);
  EXPECT_EQ(patterns[0], "systemtime");
  EXPECT_EQ(patterns[1], "unit1.pv*.procvalue");
  EXPECT_EQ(patterns[2], "unit1.pv1.sv");
  EXPECT_EQ(patterns[402], "unit1.pv399.x");
}

class ExportTest : public ArchiveTest {
 protected:
  // Unit1 with two POVs and rows every 4 hours from 10.12.2026 0:00 to 12.12.2026 0:00.
  TProcessor& Rows() {
    // Each call adds a new processor with its own archive in dir_, so every test builds its own
    // rows.
    TProcessor& p = MakeProc("Unit1", {kPOV, kPOV});
    // There are 13 rows, at hours 0, 4, … 48, and PV1's ProcValue records the hour, so a row's
    // value shows which row it is.
    for (int h = 0; h <= 48; h += 4) {
      p.var(1).ProcValue = h;
      saveParam(p.archive, At(2026, 12, 10, 0, 0, 0) + std::chrono::hours(h));
    }
    return p;
  }
};

// The bounds are whole date-times, not a date range and a time range taken apart. 14:00 on the
// 10th to 10:00 on the 11th keeps 16:00 through 8:00 of the next day. Without a period, the output
// is the archive byte for byte.
TEST_F(ExportTest, PeriodComparesWholeDateTimes) {
  TProcessor& p = Rows();
  const fs::path out = dir_ / "out.arc";
  const ExportPeriod period{*ParseDateTime("10.12.2026 14:00:00"), *ParseDateTime("11.12.2026 10:00:00")};
  get(p.archive.archName, out, period);
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 6u);  // header and 16:00, 20:00, 0:00, 4:00, 8:00
  EXPECT_EQ(lines[0], Lines(p.archive.archName)[0]);
  EXPECT_EQ(lines[1].substr(0, 19), "10.12.2026/16:00:00");
  EXPECT_EQ(lines[5].substr(0, 18), "11.12.2026/8:00:00");
  get(p.archive.archName, out, std::nullopt);
  EXPECT_EQ(ReadBytes(out), ReadBytes(p.archive.archName));
}

// The output has 14 lines, the header and all 13 rows, and keeps the time column plus PV1 and
// PV2's procvalue and oldprocvalue columns, in lower case.
TEST_F(ExportTest, MaskSelectsTimeAndMatchingColumnsLowerCased) {
  TProcessor& p = Rows();
  const fs::path mask = dir_ / "mask.txt";
  WriteBytes(mask, "PV*.ProcValue\r\n");
  const fs::path out = dir_ / "out.csv";
  get(p.archive.archName, ReadMaskFile(mask, p.archive.procName), out, std::nullopt);
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(
      lines[0],
      "systemtime;unit1.pv1.procvalue;unit1.pv1.oldprocvalue;unit1.pv2.procvalue;unit1.pv2.oldprocvalue;");
  EXPECT_EQ(lines[2], "10.12.2026/4:00:00;4;0;0;0;");
}

TEST_F(ExportTest, BadRowsAreLeftOutAndReported) {
  TProcessor& p = Rows();
  std::string bytes = ReadBytes(p.archive.archName);
  bytes += "10.12.2026/9:00:00;short;\r\n";
  WriteBytes(p.archive.archName, bytes);
  const auto report = get(p.archive.archName, dir_ / "out.arc", std::nullopt);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_EQ(report.issues.at(0).line, 15);
  EXPECT_EQ(Lines(dir_ / "out.arc").size(), 14u);
}

// Exporting an archive onto itself with the empty period {0, 0} leaves only its header. A file
// with no header line throws ArchiveError and leaves no output file.
TEST_F(ExportTest, ExportOverTheArchiveItselfAndWithoutHeader) {
  TProcessor& p = Rows();
  get(p.archive.archName, p.archive.archName, ExportPeriod{0, 0});
  EXPECT_EQ(Lines(p.archive.archName).size(), 1u);
  WriteBytes(dir_ / "bad.arc", "no header\r\n");
  EXPECT_THROWS_MESSAGE(get(dir_ / "bad.arc", dir_ / "o.arc", std::nullopt), ArchiveError,
                        R"(^the archive .*bad\.arc has no header line \(SystemTime;\.\.\.\)$)");
  EXPECT_FALSE(fs::exists(dir_ / "o.arc"));
}

// ExportArchive writes the file and adds one row to the user log, which runs on a manual clock so
// its time stays fixed.
TEST_F(ExportTest, ConsoleExportLogsIt) {
  TProcessor& p = Rows();
  ManualClock clock(At(2026, 12, 12, 10, 0, 0));
  TUserLog log(clock, dir_ / "applog.log");
  ExportArchive(p.archive, {}, dir_ / "out.arc", std::nullopt, log, "App");
  EXPECT_EQ(log.Rows().front().message, "Выгрузка архива");
  EXPECT_EQ(Lines(dir_ / "out.arc").size(), 14u);
}

}  // namespace
}  // namespace velmora
