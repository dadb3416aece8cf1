// Tests of compressed archive segments: the rows come back as written, a look-up by time decompresses
// one frame, damage is reported by name with the rows lost and the rest stays readable.
#include "history/archive_segment.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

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
  fs::path Compress(const std::string& text, std::size_t frame_bytes = 16 << 10) {
    WriteBytes(dir_ / "plain.arc", text);
    CompressSegment(dir_ / "plain.arc", dir_ / "seg.arc.zst", {frame_bytes, 3});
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

TEST_F(SegmentTest, RowsComeBackAsWrittenInFramesOfTheGivenSize) {
  const std::string text = PlainText(600);
  const fs::path seg = Compress(text);
  SegmentReader r(seg);
  const std::size_t header_end = text.find("\r\n");
  EXPECT_EQ(r.header().line(), text.substr(0, header_end));
  EXPECT_EQ(AllRows(r), text.substr(header_end + 2));
  EXPECT_EQ(r.rows(), 600);
  EXPECT_GT(r.frames().size(), 5u);
  EXPECT_LT(r.fileBytes(), static_cast<int64_t>(text.size()) / 3);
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

class SegmentDamageTest : public SegmentTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SegmentDamageTest, IsReportedAndTheRestReads) {
  const std::string text = PlainText(600);
  const fs::path seg = Compress(text);
  std::string bytes = ReadBytes(seg);
  {
    const SegmentReader intact(seg);
    GetParam().spoil(bytes, intact);
  }
  WriteBytes(seg, bytes);
  SegmentReader r(seg);
  const std::string rows = AllRows(r);
  ASSERT_FALSE(r.damage().empty());
  EXPECT_NE(r.damage().front().find(seg.string()), std::string::npos) << r.damage().front();
  if (GetParam().headerLost) {
    EXPECT_TRUE(rows.empty());
    return;
  }
  EXPECT_FALSE(rows.empty());
  // What reads is the plain text less whole rows.
  const std::string plain_rows = text.substr(text.find("\r\n") + 2);
  EXPECT_NE(plain_rows.find(rows.substr(0, 1000)), std::string::npos);
  if (GetParam().rowsLost)
    EXPECT_LT(rows.size(), plain_rows.size());
  else
    EXPECT_EQ(rows, plain_rows);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentDamageTest,
    ::testing::Values(
        Damage{"FrameByteChanged",
               [](std::string& b, const SegmentReader& r) { b[r.frames()[2].offset + 20] ^= 0x55; }, false},
        Damage{"SeekTableCut", [](std::string& b, const SegmentReader&) { b.resize(b.size() - 10); }, false,
               false},
        Damage{"CutInAFrame",
               [](std::string& b, const SegmentReader& r) { b.resize(r.frames()[3].offset + 7); }, false},
        Damage{"HeaderFrameChanged", [](std::string& b, const SegmentReader&) { b[12] ^= 0x55; }, true},
        Damage{"NotASegment", [](std::string& b, const SegmentReader&) { b.assign(5000, 'x'); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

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
