// Tests of the row-order file beside an archive: a new run's first look-up bisects instead of reading
// the whole file, a file that disagrees is ignored and rebuilt, an unknown order is checked once.
#include "history/archive_row_order.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive_fixture.h"
#include "history/archive_query.h"
#include "history/archive_seek.h"

namespace velmora {
namespace {

using namespace testing_archive;

class RowOrderTest : public ArchiveTest {
 protected:
  // An archive of `rows` rows a minute apart from 9:00 of 12.12.2026 (ProcValue = the row's number),
  // written as one text by another program (the writer's order is not known).
  TProcessor& WriteText(int rows, int back_at = -1) {
    TProcessor& p = MakeProc("Unit1", {kPOV, kCV, kMV, kDV, kPOV, kPOV, kPOV, kPOV});
    std::string text = BuildHeader(p.archive) + "\r\n";
    for (int i = 0; i < rows; ++i) {
      p.var(1).ProcValue = i;
      text += BuildRow(p.archive, Minute(i == back_at ? 0 : i)) + "\r\n";
    }
    WriteBytes(p.archive.archName, text);
    return p;
  }

  // The same answers as the row-by-row scan; returns the bytes the five look-ups read.
  int64_t ExpectSameAnswers(const TProcArchive& a, int rows, OrderCheck how) {
    int64_t read = 0;
    for (int m : {-1, 0, rows / 2, rows - 1, rows + 5}) {
      const int64_t start = archive_bytes_read::Total();
      const std::string got = FindArchiveValue(a, Minute(m) + 30, "PV1.ProcValue", how);
      read += archive_bytes_read::Total() - start;
      EXPECT_EQ(got, ArchiveValueAt(a.archName, a.procName, Minute(m) + 30, "PV1.ProcValue")) << m;
    }
    return read;
  }

  CivilSeconds Minute(int m) const { return base_ + 60 * static_cast<CivilSeconds>(m); }
  const CivilSeconds base_ = LocalCivilSeconds(At(2026, 12, 12, 9, 0, 0));
};

TEST_F(RowOrderTest, ANewRunBisectsWithTheWritersRowOrderFile) {
  TProcessor& p = MakeProc("Unit1", {kPOV, kCV, kMV, kDV, kPOV, kPOV, kPOV, kPOV});
  for (int i = 0; i < 1500; ++i) {
    p.var(1).ProcValue = i;
    saveParam(p.archive, At(2026, 12, 12, 9, i, 0));
  }
  const int64_t size = static_cast<int64_t>(fs::file_size(p.archive.archName));
  ASSERT_GT(size, int64_t{2} << 20);
  // A later run: nothing known in memory, the file beside the archive says all rows are in order.
  ForgetRowOrder(p.archive);
  const int64_t read = ExpectSameAnswers(p.archive, 1500, OrderCheck::kInline);
  EXPECT_LT(read, size) << "five look-ups must read a few blocks each, not the file";
  EXPECT_EQ(p.archive.order.orderedSize, size);
}

// A row-order file that does not agree with its archive is ignored and written anew.
struct Disagreement {
  const char* name;
  std::function<void(const fs::path& archive, const fs::path& order_file)> spoil;
};

class RowOrderDisagreementTest : public RowOrderTest, public ::testing::WithParamInterface<Disagreement> {};

TEST_P(RowOrderDisagreementTest, IsIgnoredAndRebuilt) {
  TProcessor& p = WriteText(400, 200);  // one row far out of place
  const fs::path order_file = RowOrderPath(p.archive.archName);
  // A row-order file that claims the rows are in order, as a writer of the same header would keep it.
  TProcArchive::RowOrder claim{static_cast<int64_t>(fs::file_size(p.archive.archName)), Minute(399), true,
                               false};
  UpdateRowOrder(p.archive.archName, BuildHeader(p.archive), claim);
  GetParam().spoil(p.archive.archName, order_file);
  ExpectSameAnswers(p.archive, 400, OrderCheck::kInline);
  EXPECT_TRUE(p.archive.order.outOfOrder);
  // Rebuilt: the next run learns the broken order from the file without reading the rows.
  ArchiveSeeker seeker(p.archive.archName);
  const auto saved = LoadRowOrder(p.archive.archName, seeker);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->outOfOrder);
}

void Truncate(const fs::path& p, std::size_t n) { WriteBytes(p, ReadBytes(p).substr(0, n)); }

INSTANTIATE_TEST_SUITE_P(
    Files, RowOrderDisagreementTest,
    ::testing::Values(
        // The claim's last row time is not the time of the archive's last row.
        Disagreement{"LastRowElsewhere",
                     [](const fs::path& arc, const fs::path&) {
                       std::string bytes = ReadBytes(arc);
                       const std::size_t last = bytes.rfind("\r\n", bytes.size() - 3) + 2;
                       bytes.replace(last, 16, "12.12.2026 15:00");  // same length, another minute
                       WriteBytes(arc, bytes);
                     }},
        Disagreement{"ArchiveCutShorter",
                     [](const fs::path& arc, const fs::path&) { Truncate(arc, fs::file_size(arc) - 100); }},
        Disagreement{"OtherHeader",
                     [](const fs::path& arc, const fs::path&) {
                       std::string bytes = ReadBytes(arc);
                       bytes.replace(bytes.find("Unit1."), 6, "Unit2.");
                       WriteBytes(arc, bytes);
                     }},
        Disagreement{"Torn", [](const fs::path&, const fs::path& order) { Truncate(order, 40); }},
        Disagreement{"ByteChanged",
                     [](const fs::path&, const fs::path& order) {
                       std::string bytes = ReadBytes(order);
                       bytes[20] ^= 1;
                       WriteBytes(order, bytes);
                     }},
        Disagreement{"Empty", [](const fs::path&, const fs::path& order) { WriteBytes(order, ""); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowOrderTest, ABrokenOrderIsTrustedOnlyForTheSameSizeAndTime) {
  TProcessor& p = WriteText(300, 150);
  ExpectSameAnswers(p.archive, 300, OrderCheck::kInline);
  ArchiveSeeker before(p.archive.archName);
  ASSERT_TRUE(LoadRowOrder(p.archive.archName, before));
  // Rows added by another program: the verdict may no longer hold for the file as it is.
  std::ofstream(p.archive.archName, std::ios::binary | std::ios::app)
      << BuildRow(p.archive, Minute(300)) << "\r\n";
  ArchiveSeeker after(p.archive.archName);
  EXPECT_FALSE(LoadRowOrder(p.archive.archName, after));
}

TEST_F(RowOrderTest, AnUnknownOrderIsCheckedOnceOffTheTick) {
  TProcessor& p = WriteText(1300);
  const int64_t size = static_cast<int64_t>(fs::file_size(p.archive.archName));
  ASSERT_GT(size, int64_t{5} << 20);
  // Inside the tick the look-up does not read the file to learn the order: it reads row by row
  // (answers as before) and leaves the check to the worker, whose answer it takes once there.
  ExpectSameAnswers(p.archive, 1300, OrderCheck::kOffTick);
  row_order_checks::WaitIdle();
  ASSERT_TRUE(fs::exists(RowOrderPath(p.archive.archName)));
  // Once the check has ended, look-ups (of this run and of later runs) bisect.
  ForgetRowOrder(p.archive);
  EXPECT_LT(ExpectSameAnswers(p.archive, 1300, OrderCheck::kOffTick), size / 4)
      << "five look-ups must read a few blocks each";
  EXPECT_EQ(p.archive.order.orderedSize, size);
}

TEST_F(RowOrderTest, TheWriterTakesTheCheckedOrderAndKeepsItCurrent) {
  TProcessor& p = WriteText(1300);
  p.var(1).ProcValue = 1300;
  saveParam(p.archive, At(2026, 12, 12, 9, 0, 0) + std::chrono::minutes(1300));  // asks for the check
  row_order_checks::WaitIdle();
  p.var(1).ProcValue = 1301;
  saveParam(p.archive, At(2026, 12, 12, 9, 0, 0) + std::chrono::minutes(1301));  // takes its answer
  EXPECT_EQ(p.archive.order.orderedSize, static_cast<int64_t>(fs::file_size(p.archive.archName)));
  // The row-order file follows the writer's rows.
  ArchiveSeeker seeker(p.archive.archName);
  const auto saved = LoadRowOrder(p.archive.archName, seeker);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->orderedSize, seeker.size());
  EXPECT_EQ(saved->lastRowTime, Minute(1301));
}

TEST_F(RowOrderTest, CutRowsInTheirPlaceKeepTheCheapProbesAndOutOfPlaceOnesStopThem) {
  for (const bool in_place : {true, false}) {
    TProcessor& p = WriteText(600);
    std::string bytes = ReadBytes(p.archive.archName);
    // A row cut short after row 300, with the time of row 300 or of row 10.
    const std::string row = BuildRow(p.archive, Minute(in_place ? 300 : 10));
    const std::size_t after = bytes.find(RowTimeText(Minute(301), DefaultFormat()) + ";");
    bytes.insert(after, row.substr(0, row.size() / 2) + "\r\n");
    WriteBytes(p.archive.archName, bytes);
    ExpectSameAnswers(p.archive, 600, OrderCheck::kInline);
    EXPECT_FALSE(p.archive.order.outOfOrder);
    EXPECT_EQ(p.archive.order.linesInOrder, in_place);
    fs::remove(p.archive.archName);
    fs::remove(RowOrderPath(p.archive.archName));
  }
}

TEST(RowOrderRecordTest, EveryCutOrChangedByteIsRejected) {
  const std::string bytes = EncodeRowOrder({{12345, 678, true, false}, 99, 0, 0});
  const auto back = DecodeRowOrder(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->order.orderedSize, 12345);
  EXPECT_EQ(back->order.lastRowTime, 678);
  EXPECT_EQ(back->headerHash, 99u);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(DecodeRowOrder(bytes.substr(0, n))) << n;
    std::string changed = bytes;
    changed[n] ^= 0x10;
    EXPECT_FALSE(DecodeRowOrder(changed)) << n;
  }
}

}  // namespace
}  // namespace velmora
