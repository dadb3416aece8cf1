// Tests of compressed archive segments: the rows come back as written (from whole-row frames and from
// column-grouped ones), a look-up by time decompresses one frame, a few columns decompress only their
// groups, damage is reported by name with the rows lost and the rest stays readable.
#include "history/archive_segment.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "model/file_write.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using namespace testing_archive;

class SegmentTest : public ArchiveTest {
 protected:
  // A plain archive of `rows` rows a minute apart from 9:00 of 12.12.2026 (ProcValue = row number).
  std::string PlainText(int rows) {
    TProcessor& p = MakeProc("Unit1", {kPOV, kCV, kMV, kDV});
    std::string text = BuildHeader(p.archive) + "\r\n";
    for (int i = 0; i < rows; ++i) {
      p.var(1).ProcValue = i;
      text += BuildRow(p.archive, Minute(i)) + "\r\n";
    }
    return text;
  }
  // Frames of 16 kB: whole rows, or (group_bytes given) cut into groups of columns.
  fs::path Compress(const std::string& text, std::size_t group_bytes = 0) {
    WriteBytes(dir_ / "plain.arc", text);
    CompressSegment(dir_ / "plain.arc", dir_ / "seg.arc.zst", {16 << 10, 3, group_bytes});
    return dir_ / "seg.arc.zst";
  }
  // Every readable row of the segment, as text.
  static std::string AllRows(SegmentReader& r) {
    std::string out;
    for (std::size_t i = 0; i < r.frames().size(); ++i) out += r.Frame(i);
    return out;
  }
  CivilSeconds Minute(int m) const { return base_ + 60 * static_cast<CivilSeconds>(m); }
  const CivilSeconds base_ = LocalCivilSeconds(At(2026, 12, 12, 9, 0, 0));
};

// Groups of about 2 kB: a 16 kB frame of rows of about 700 bytes is cut into eight groups of columns.
constexpr std::size_t kGroups = 2 << 10;

// Whether frame i of a segment is column-grouped (its bytes start with the groups' description).
bool Grouped(const fs::path& seg, const SegmentFrame& f) {
  const std::string bytes = ReadBytes(seg);
  uint32_t magic = 0;
  std::memcpy(&magic, bytes.data() + f.offset, 4);
  return magic == 0x184D2A5D;
}

class SegmentLayoutTest : public SegmentTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SegmentLayoutTest, RowsComeBackAsWrittenInFramesOfTheGivenSize) {
  const std::string text = PlainText(600);
  const fs::path seg = Compress(text, GetParam());
  SegmentReader r(seg);
  const std::size_t header_end = text.find("\r\n");
  EXPECT_EQ(r.header().line(), text.substr(0, header_end));
  EXPECT_EQ(AllRows(r), text.substr(header_end + 2));
  EXPECT_EQ(r.rows(), 600);
  EXPECT_GT(r.frames().size(), 5u);
  EXPECT_EQ(Grouped(seg, r.frames()[0]), GetParam() != 0);
  EXPECT_LT(r.fileBytes(), static_cast<int64_t>(text.size()) / 3);
  EXPECT_TRUE(r.damage().empty());
}

// Lines that are no rows of the header, or rows that do not end their last cell: the frames holding
// them are kept whole, the others are grouped, and every line comes back as it was.
TEST_P(SegmentLayoutTest, OddLinesComeBackAsTheyWere) {
  const std::string text = PlainText(300);
  const std::size_t header_end = text.find("\r\n") + 2;
  const std::size_t row_50 = [&] {
    std::size_t at = header_end;
    for (int i = 0; i < 50; ++i) at = text.find("\r\n", at) + 2;
    return at;
  }();
  const std::size_t row_51 = text.find("\r\n", row_50) + 2;
  const std::string row = text.substr(row_50, row_51 - row_50 - 2);
  const struct {
    const char* name;
    std::string line;
  } odd[] = {{"not a row", "a line of no row"},
             {"one cell more", row + "7;"},
             {"last cell unended", row.substr(0, row.size() - 1)},
             {"empty", ""}};
  for (const auto& c : odd) {
    std::string spoiled = text;
    spoiled.insert(row_51, c.line + "\r\n");
    const fs::path seg = Compress(spoiled, GetParam());
    SegmentReader r(seg);
    EXPECT_EQ(AllRows(r), spoiled.substr(header_end)) << c.name;
    if (GetParam() != 0) {
      EXPECT_FALSE(Grouped(seg, r.frames()[r.FrameFor(Minute(51))])) << c.name;
      EXPECT_TRUE(Grouped(seg, r.frames().back())) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Segments, SegmentLayoutTest, ::testing::Values(std::size_t{0}, kGroups),
                         [](const auto& info) { return info.param == 0 ? "WholeRows" : "GroupsOfColumns"; });

// Some columns of a grouped frame: their cells and the times as written, the cells of groups holding
// none of them empty, every row still with the header's cells; fewer bytes decompressed.
TEST_F(SegmentTest, AFewColumnsComeFromTheirGroupsAlone) {
  const std::string text = PlainText(600);
  SegmentReader r(Compress(text, kGroups));
  const ArchiveHeader& header = r.header();
  const std::string whole(r.Frame(3));
  const std::vector<std::vector<int>> picks = {
      {header.Find("Unit1.PV1.ProcValue")}, {header.size()}, {2, header.size() / 2}, {0}};
  for (const auto& columns : picks) {
    const std::string part(r.Frame(3, columns));
    EXPECT_LT(part.size(), whole.size() / 2);
    ArchiveScan all(header, LineReader::FromText(whole)), some(header, LineReader::FromText(part));
    std::vector<int> every(static_cast<std::size_t>(header.size()));
    for (int c = 1; c <= header.size(); ++c) every[static_cast<std::size_t>(c - 1)] = c;
    all.Want(every);
    some.Want(every);
    CivilSeconds t1 = 0, t2 = 0;
    std::span<const std::string_view> a, b;
    int rows = 0;
    while (all.NextRow(t1, a)) {
      ASSERT_TRUE(some.NextRow(t2, b));
      EXPECT_EQ(t1, t2);
      for (int c : columns) {
        if (c > 0) {
          EXPECT_EQ(b[static_cast<std::size_t>(c - 1)], a[static_cast<std::size_t>(c - 1)]) << c;
        }
      }
      EXPECT_EQ(b.back().empty(), std::find(columns.begin(), columns.end(), header.size()) == columns.end() &&
                                      !a.back().empty());
      ++rows;
    }
    EXPECT_FALSE(some.NextRow(t2, b));
    EXPECT_EQ(rows, static_cast<int>(r.frames()[3].rows));
    EXPECT_TRUE(some.report().issues.empty());
  }
  EXPECT_TRUE(r.damage().empty());
}

TEST_F(SegmentTest, ALookUpByTimeDecompressesOneFrame) {
  const std::string text = PlainText(600);
  SegmentReader r(Compress(text));
  for (int m : {0, 1, 299, 300, 599, 700}) {
    const int64_t before = archive_bytes_read::Total();
    const std::size_t i = r.FrameFor(Minute(m) + 30);
    ASSERT_LT(i, r.frames().size()) << m;
    const std::string_view rows = r.Frame(i);
    EXPECT_LE(archive_bytes_read::Total() - before, static_cast<int64_t>(r.frames()[i].compressedBytes)) << m;
    // The frame holds the last row not later than the time asked for.
    const int row = std::min(m, 599);
    EXPECT_NE(rows.find(RowTimeText(Minute(row), DefaultFormat()) + ";"), std::string_view::npos) << m;
  }
  EXPECT_EQ(r.FrameFor(Minute(-1)), r.frames().size());
}

// A damaged segment: what is lost is reported by the segment's name with its rows; the rest reads.
struct Damage {
  const char* name;
  std::function<void(std::string& bytes, const SegmentReader& intact)> spoil;
  bool headerLost;
  bool rowsLost = true;
};

class SegmentDamageTest : public SegmentTest,
                          public ::testing::WithParamInterface<std::tuple<Damage, std::size_t>> {};

TEST_P(SegmentDamageTest, IsReportedAndTheRestReads) {
  const auto& [damage, groups] = GetParam();
  const std::string text = PlainText(600);
  const fs::path seg = Compress(text, groups);
  std::string bytes = ReadBytes(seg);
  {
    const SegmentReader intact(seg);
    damage.spoil(bytes, intact);
  }
  WriteBytes(seg, bytes);
  SegmentReader r(seg);
  const std::string rows = AllRows(r);
  ASSERT_FALSE(r.damage().empty());
  EXPECT_NE(r.damage().front().find(seg.string()), std::string::npos) << r.damage().front();
  if (damage.headerLost) {
    EXPECT_TRUE(rows.empty());
    return;
  }
  EXPECT_FALSE(rows.empty());
  // What reads is the plain text less whole rows.
  const std::string plain_rows = text.substr(text.find("\r\n") + 2);
  EXPECT_NE(plain_rows.find(rows.substr(0, 1000)), std::string::npos);
  if (damage.rowsLost)
    EXPECT_LT(rows.size(), plain_rows.size());
  else
    EXPECT_EQ(rows, plain_rows);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentDamageTest,
    ::testing::Combine(
        ::testing::Values(
            Damage{"FrameByteChanged",
                   [](std::string& b, const SegmentReader& r) { b[r.frames()[2].offset + 20] ^= 0x55; },
                   false},
            Damage{"FrameEndChanged",
                   [](std::string& b, const SegmentReader& r) {
                     b[r.frames()[2].offset + r.frames()[2].compressedBytes - 10] ^= 0x55;
                   },
                   false},
            Damage{"SeekTableCut", [](std::string& b, const SegmentReader&) { b.resize(b.size() - 10); },
                   false, false},
            Damage{"CutInAFrame",
                   [](std::string& b, const SegmentReader& r) { b.resize(r.frames()[3].offset + 7); }, false},
            Damage{"HeaderFrameChanged", [](std::string& b, const SegmentReader&) { b[12] ^= 0x55; }, true},
            Damage{"NotASegment", [](std::string& b, const SegmentReader&) { b.assign(5000, 'x'); }, true}),
        ::testing::Values(std::size_t{0}, kGroups)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 0 ? "" : "Grouped");
    });

TEST_F(SegmentTest, ADamagedFrameCountsItsRowsAsLost) {
  const std::string text = PlainText(600);
  const fs::path seg = Compress(text);
  std::string bytes = ReadBytes(seg);
  uint32_t rows_of_frame = 0;
  {
    const SegmentReader intact(seg);
    bytes[intact.frames()[1].offset + 30] ^= 0x55;
    rows_of_frame = intact.frames()[1].rows;
  }
  WriteBytes(seg, bytes);
  SegmentReader r(seg);
  AllRows(r);
  AllRows(r);  // read twice, reported once
  EXPECT_EQ(r.lostRows(), rows_of_frame);
  ASSERT_EQ(r.damage().size(), 1u);
  EXPECT_NE(r.damage()[0].find(fmt::format("frame 2 ({} rows)", rows_of_frame)), std::string::npos)
      << r.damage()[0];
}

TEST_F(SegmentTest, DiskFullLeavesNoSegmentAndNoTemporaryFile) {
  WriteBytes(dir_ / "plain.arc", PlainText(300));
  file_space::SetLimit(2000);
  EXPECT_THROWS_MESSAGE(CompressSegment(dir_ / "plain.arc", dir_ / "seg.arc.zst"), ArchiveError,
                        R"(seg\.arc\.zst.*: No space left on device$)");
  file_space::SetLimit(std::nullopt);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"plain.arc"});
}

}  // namespace
}  // namespace velmora
