// Tests of the archive read services: value at a moment, columns as series, lab history.
#include "history/archive_query.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using namespace testing_archive;

// ThreeRows returns the processor by reference, so a test can read its archive right after the
// three rows are written.
class QueryTest : public ArchiveTest {
 protected:
  // Unit1 with one POV whose ProcValue was 10, 20 and 30 at 9:00:00, 9:00:10 and 9:00:20.
  TProcessor& ThreeRows() {
    TProcessor& p = MakeProc("Unit1", {kPOV});
    for (int i = 0; i < 3; ++i) {
      p.var(1).ProcValue = 10.0 * (i + 1);
      // Rows are stamped at seconds 0, 10 and 20 past 9:00 on 12 December 2026, and each save
      // writes one row with the current ProcValue.
      saveParam(p.archive, At(2026, 12, 12, 9, 0, 10 * i));
    }
    return p;
  }
};

// A read returns the value from the last row at or before the moment. So 9:00:19 still gives 20
// from the 9:00:10 row, and a moment before the first row gives NaN.
TEST_F(QueryTest, ValueValidAtAMoment) {
  const TProcArchive& a = ThreeRows().archive;
  const std::pair<const char*, const char*> cases[] = {
      {"9:00:00", "10"}, {"9:00:05", "10"},  {"9:00:10", "20"}, {"9:00:19", "20"},
      {"9:00:20", "30"}, {"23:59:59", "30"}, {"8:59:59", "NaN"}};
  for (const auto& [time, value] : cases)
    EXPECT_EQ(getArchiveParam(a, "12.12.2026", time, "PV1.ProcValue"), value) << time;
  // A later day at midnight still sees the last row, and the column name matches regardless of
  // case.
  EXPECT_EQ(getArchiveParam(a, "13.12.2026", "0:00:00", "pv1.procvalue"), "30");
  // An absent column or a date that does not read gives NaN, not an error.
  EXPECT_EQ(getArchiveParam(a, "12.12.2026", "9:00:05", "PV9.ProcValue"), "NaN");
  EXPECT_EQ(getArchiveParam(a, "not a date", "9:00:05", "PV1.ProcValue"), "NaN");
}

TEST_F(QueryTest, NoRowsOrNoFileGiveNaN) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  EXPECT_EQ(getArchiveParam(p.archive, "12.12.2026", "9:00:00", "PV1.ProcValue"), "NaN");
  // The first read comes before anything is written. After rewriteArch the read must still give
  // NaN.
  rewriteArch(p.archive);
  EXPECT_EQ(getArchiveParam(p.archive, "12.12.2026", "9:00:00", "PV1.ProcValue"), "NaN");
}

TEST_F(QueryTest, ReadingStopsAtTheFirstLaterRow) {
  TProcessor& p = MakeProc("U", {kPOV});
  p.var(1).ProcValue = 1;
  saveParam(p.archive, At(2026, 1, 1, 10, 0, 0));
  p.var(1).ProcValue = 2;
  saveParam(p.archive, At(2026, 1, 1, 12, 0, 0));
  p.var(1).ProcValue = 3;
  saveParam(p.archive, At(2026, 1, 1, 9, 0, 0));  // the clock was set back
  // Rows are read in file order, and reading ends at the first row later than the moment. The 9:00
  // row saved after the 12:00 row is never reached, so 11:00 gives 1, not 3.
  EXPECT_EQ(getArchiveParam(p.archive, "01.01.2026", "11:00:00", "PV1.ProcValue"), "1");
}

TEST_F(QueryTest, SeveralColumnsInOneRead) {
  TProcessor& p = ThreeRows();
  // The keys cover a number, a flag, a text cell, a column that does not exist and the first key
  // in another case. The series come back in key order.
  const std::vector<std::string> keys = {"PV1.ProcValue", "PV1.limited", "PV1.Name", "PV7.ProcValue",
                                         "pv1.procvalue"};
  ArchiveReadReport report;
  const auto series = LoadColumnSeries(p.archive.archName, "Unit1", keys, &report);
  ASSERT_EQ(series.size(), 5u);
  ASSERT_EQ(series[0].points.size(), 3u);
  EXPECT_DOUBLE_EQ(series[0].points[2].value, 30);
  // Point times are in days, so rows 10 seconds apart differ by 10/86400, about 0.000116.
  EXPECT_NEAR(series[0].points[1].time - series[0].points[0].time, 10.0 / 86400, 1e-9);
  EXPECT_DOUBLE_EQ(series[0].points[0].time, DateTimeValue(*ParseDateTime("12.12.2026 9:00:00")));
  EXPECT_EQ(series[1].points.size(), 3u);  // False reads as 0
  EXPECT_TRUE(series[2].found);
  EXPECT_TRUE(series[2].points.empty());  // names are no numbers
  EXPECT_FALSE(series[3].found);
  EXPECT_EQ(series[4].points.size(), 3u);  // the same column twice
  // report.rows counts the rows read, three, not the points gathered across the five series.
  EXPECT_EQ(report.rows, 3);
  EXPECT_EQ(loadDataToSeries(p.archive, "PV1.ProcValue").size(), 3u);
  // LoadColumnSeries only marks an absent column as not found, but loadDataToSeries raises
  // ArchiveError naming the column.
  EXPECT_THROWS_MESSAGE(loadDataToSeries(p.archive, "PV7.ProcValue"), ArchiveError,
                        R"(^the archive .* has no column .*\.PV7\.ProcValue$)");
}

// Columns are gathered in blocks of rows: points keep file order across blocks, and a cell that is no
// number leaves a gap in its own column only.
TEST_F(QueryTest, ManyRowsWithGapsKeepTheirOrder) {
  std::string text = "SystemTime;U.name ;U.A;U.B;\r\n";
  constexpr int kRows = 150;
  // Row i is stamped 9:00:00 plus i seconds, so the 150 rows run to 9:02:29. Column A holds i, and
  // column B holds -i, or "-" on every seventh row.
  for (int i = 0; i < kRows; ++i)
    text += fmt::format("12.12.2026/{}:{:02}:{:02};U;{};{};\r\n", 9 + i / 3600, i / 60 % 60, i % 60, i,
                        i % 7 == 0 ? "-" : std::to_string(-i));
  // This row has 3 cells where the header has 4.
  text += "12.12.2026/12:00:00;U;1;\r\n";  // a short row, skipped
  const fs::path file = dir_ / "gaps.arc";
  WriteBytes(file, text);
  ArchiveReadReport report;
  // Keys are asked as B then A, so series[0] is B and series[1] is A.
  const auto series = LoadColumnSeries(file, "U", std::vector<std::string>{"B", "A"}, &report);
  ASSERT_EQ(series[1].points.size(), static_cast<std::size_t>(kRows));
  // Rows 0, 7, …, 147 have no number in B. That is (150+6)/7 = 22 rows, leaving 128 points.
  ASSERT_EQ(series[0].points.size(), static_cast<std::size_t>(kRows - (kRows + 6) / 7));
  for (int i = 0; i < kRows; ++i) EXPECT_EQ(series[1].points[i].value, i);
  std::size_t k = 0;
  for (int i = 0; i < kRows; ++i) {
    if (i % 7 == 0) continue;
    EXPECT_EQ(series[0].points[k].value, -i);
    // Each B point keeps the time of its own row, the same as A's point for that row.
    EXPECT_EQ(series[0].points[k++].time, series[1].points[i].time);
  }
  EXPECT_EQ(report.rows, kRows);
  // The short row at 12:00 is the one skipped row and is not counted in rows.
  EXPECT_EQ(report.skipped, 1);
}

TEST_F(QueryTest, LabHistoryOneRowPerNewLabTime) {
  TProcessor& p = MakeProc("Unit1", {kCV});
  TEF ef;
  ef.OutputOrder = p.var(1).Order;
  // In save order, the repeated 8:00, the 11.12 time and the garbage add no row. That leaves 8:00,
  // 9:30 and 10:00.
  const std::pair<const char*, double> labs[] = {{"12.12.2026 8:00:00", 1},
                                                 {"12.12.2026 8:00:00", 1},
                                                 {"12.12.2026 9:30:00", 2},
                                                 {"11.12.2026 9:30:00", 3},
                                                 {"garbage", 4},
                                                 {"12.12.2026 10:00:00", 5}};
  int s = 0;
  for (const auto& [time, value] : labs) {
    p.var(1).LabTime = time;
    p.var(1).LabLastValue = value;
    p.var(1).ProcValue = value * 10;
    // Archive rows are one second apart from 10:00, while the grid's time comes from LabTime.
    saveParam(p.archive, At(2026, 12, 12, 10, 0, s++));
  }
  const auto rows = loadLabDataToGrid(p.archive, ef, *ParseDateTime("12.12.2026 0:00:00"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].time, "12.12.2026 8:00:00");
  EXPECT_EQ(rows[0].labValue, "1");
  // The process value comes from the same row as the lab value: lab value 1 at 8:00 was saved with
  // ProcValue 10.
  EXPECT_EQ(rows[0].procValue, "10");
  EXPECT_EQ(rows[1].time, "12.12.2026 9:30:00");
  EXPECT_EQ(rows[2].labValue, "5");
}

}  // namespace
}  // namespace velmora
