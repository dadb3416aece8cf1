// Tests of the look-ups by time that bisect the archive: the same answers as reading row by row.
#include "history/archive_seek.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive_fixture.h"
#include "history/archive_query.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Rows of the archives under test, as minutes after 9:00 of 12.12.2026, in the order written.
struct RowTimes {
  const char* name;
  std::function<std::vector<int>()> minutes;
  bool inOrder;
};

std::vector<int> Ordered() {
  std::vector<int> m;
  for (int i = 0; i < 700; ++i) m.push_back(2 * i + (i % 7 == 0 ? 0 : 1));
  m.push_back(m.back());  // two rows in the same second
  return m;
}

std::vector<int> ClockSetBack() {
  auto m = Ordered();
  // An hour before the end the clock goes back two hours, and runs on from there.
  std::vector<int> back;
  for (std::size_t i = 0; i < m.size(); ++i) back.push_back(i < 550 ? m[i] : m[i] - 120);
  return back;
}

std::vector<int> OneRowBack() {
  auto m = Ordered();
  m[350] = m[10];  // a single row far out of place
  return m;
}

class SeekTest : public ArchiveTest, public ::testing::WithParamInterface<RowTimes> {
 protected:
  CivilSeconds Minute(int m) const { return base_ + 60 * static_cast<CivilSeconds>(m); }

  // Writes the rows (ProcValue = the row's number) and returns the times to ask about.
  TProcessor& Write(const std::vector<int>& minutes) {
    TProcessor& p = MakeProc("Unit1", {kPOV});
    for (std::size_t i = 0; i < minutes.size(); ++i) {
      p.var(1).ProcValue = static_cast<double>(i);
      saveParam(p.archive, At(2026, 12, 12, 9, 0, 0) + std::chrono::minutes(minutes[i]));
    }
    return p;
  }

  void ExpectSameAnswers(const TProcArchive& a, const std::vector<int>& minutes) {
    std::vector<CivilSeconds> targets = {Minute(-1), Minute(minutes.front()), Minute(100000)};
    for (std::size_t i = 0; i < minutes.size(); i += 23)
      for (int d : {-1, 0, 1}) targets.push_back(Minute(minutes[i]) + 30 * d);
    for (CivilSeconds t : targets)
      EXPECT_EQ(FindArchiveValue(a, t, "PV1.ProcValue"), ArchiveValueAt(a.archName, a.procName, t, "PV1.ProcValue"))
          << FormatCivil(t);
  }

  const CivilSeconds base_ = LocalCivilSeconds(At(2026, 12, 12, 9, 0, 0));
};

TEST_P(SeekTest, SameAnswersAsTheRowByRowScan) {
  const auto minutes = GetParam().minutes();
  TProcessor& p = Write(minutes);
  // The writer knows the order of what it wrote.
  EXPECT_EQ(p.archive.order.outOfOrder, !GetParam().inOrder);
  ExpectSameAnswers(p.archive, minutes);
  // A run that did not write the file checks the order on its first look-up.
  ForgetRowOrder(p.archive);
  ExpectSameAnswers(p.archive, minutes);
  EXPECT_EQ(p.archive.order.outOfOrder, !GetParam().inOrder);
  if (GetParam().inOrder) {
    EXPECT_EQ(p.archive.order.orderedSize, static_cast<int64_t>(fs::file_size(p.archive.archName)));
  }
}

TEST_P(SeekTest, RowsAddedByAnotherWriterAreCheckedBeforeBisecting) {
  const auto minutes = GetParam().minutes();
  TProcessor& p = Write(minutes);
  ExpectSameAnswers(p.archive, minutes);
  // Someone else appends a row from long ago: the look-ups must notice before trusting the order.
  TProcArchive other = p.archive;
  other.knownSize = -1;
  p.var(1).ProcValue = -1;
  saveParam(other, At(2026, 12, 12, 8, 0, 0));
  auto more = minutes;
  more.push_back(-60);
  ExpectSameAnswers(p.archive, more);
  EXPECT_TRUE(p.archive.order.outOfOrder);
}

INSTANTIATE_TEST_SUITE_P(Archives, SeekTest,
                         ::testing::Values(RowTimes{"Ordered", Ordered, true},
                                           RowTimes{"ClockSetBack", ClockSetBack, false},
                                           RowTimes{"OneRowBack", OneRowBack, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveTest, BadRowsAreSkippedAsTheScanSkipsThem) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  std::vector<int> minutes;
  for (int i = 0; i < 600; ++i) {
    p.var(1).ProcValue = i;
    saveParam(p.archive, At(2026, 12, 12, 9, i, 0));
    minutes.push_back(i);
    if (i % 50 == 25) {
      // A row cut short and a line that is no row, written behind the writer's back.
      std::ofstream(p.archive.archName, std::ios::binary | std::ios::app) << "12.12.2026/9:00:00;1;2;\r\nxx\r\n";
      p.archive.knownSize = -1;
    }
  }
  ForgetRowOrder(p.archive);
  const CivilSeconds base = LocalCivilSeconds(At(2026, 12, 12, 9, 0, 0));
  for (int m = -1; m < 620; m += 7)
    EXPECT_EQ(FindArchiveValue(p.archive, base + 60 * m + 30, "PV1.ProcValue"),
              ArchiveValueAt(p.archive.archName, p.archive.procName, base + 60 * m + 30, "PV1.ProcValue"))
        << m;
  EXPECT_FALSE(p.archive.order.outOfOrder);
}

TEST_F(ArchiveTest, RangeReadsOnlyTheRowsBetween) {
  TProcessor& p = MakeProc("Unit1", {kPOV});
  for (int i = 0; i < 3000; ++i) {
    p.var(1).ProcValue = i;
    saveParam(p.archive, At(2026, 12, 12, 0, 0, 0) + std::chrono::seconds(20 * i));
  }
  const CivilSeconds base = LocalCivilSeconds(At(2026, 12, 12, 0, 0, 0));
  const std::string key = "PV1.ProcValue";
  const auto all = LoadColumnSeries(p.archive.archName, p.archive.procName, std::span(&key, 1));
  const std::pair<std::optional<CivilSeconds>, std::optional<CivilSeconds>> ranges[] = {
      {base + 1000, base + 2000}, {base + 995, base + 2005}, {std::nullopt, base + 600},
      {base + 59000, std::nullopt}, {base + 70000, std::nullopt}, {base - 50, base}};
  for (const auto& [from, to] : ranges) {
    std::vector<TrendPoint> want;
    for (const TrendPoint& pt : all[0].points)
      if ((!from || pt.time >= DateTimeValue(*from)) && (!to || pt.time < DateTimeValue(*to))) want.push_back(pt);
    const auto got = LoadColumnRange(p.archive, std::span(&key, 1), from, to);
    ASSERT_TRUE(got[0].found);
    ASSERT_EQ(got[0].points.size(), want.size()) << (from ? *from - base : -1);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[0].points[i].value, want[i].value);
  }
}

// Rows longer than the bisection's last linear span (a full-size processor's rows are about 160 KB):
// a range's bounds still fall on line starts, so no row at either end is cut or lost.
TEST_F(ArchiveTest, RangeOfLongRowsEndsOnLineStarts) {
  TProcessor& p = MakeProc("Unit1", {kCV});
  p.var(1).Trajectory.assign(100, 123.456789);
  // Each row's cells after the time 80 times over (the header's names too): about 90 KB a row.
  auto after_time = [](const std::string& line) { return line.substr(line.find(';') + 1); };
  const CivilSeconds base = LocalCivilSeconds(At(2026, 12, 12, 0, 0, 0));
  std::string header = "SystemTime;", text;
  for (int k = 0; k < 80; ++k) header += after_time(BuildHeader(p.archive));
  text = header + "\r\n";
  for (int i = 0; i < 40; ++i) {
    p.var(1).ProcValue = i;
    std::string row = RowTimeText(base + i) + ";";
    for (int k = 0; k < 80; ++k) row += after_time(BuildRow(p.archive, base + i));
    text += row + "\r\n";
  }
  WriteBytes(p.archive.archName, text);
  ForgetRowOrder(p.archive);
  p.archive.knownSize = -1;
  const std::string key = "PV1.ProcValue";
  for (const auto& [from, to] : {std::pair{3, 17}, std::pair{0, 40}, std::pair{20, 21}, std::pair{39, 60}}) {
    ArchiveReadReport report;
    const auto got = LoadColumnRange(p.archive, std::span(&key, 1), base + from, base + to, &report);
    ASSERT_EQ(got[0].points.size(), static_cast<std::size_t>(std::min(to, 40) - from)) << from << " " << to;
    EXPECT_EQ(got[0].points.front().value, from);
    EXPECT_EQ(report.skipped, 0) << report.Summary();
  }
  ArchiveSeeker seeker(p.archive.archName);
  const RowBound bound = seeker.LowerBound(base + 25, true);
  ASSERT_TRUE(seeker.FirstRowFrom(bound.offset, seeker.size()));
  EXPECT_EQ(seeker.FirstRowFrom(bound.offset, seeker.size())->start, bound.offset);
}

}  // namespace
}  // namespace velmora
