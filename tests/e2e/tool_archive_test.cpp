// End-to-end tests of velmora-tool archive export, query, segments and split on archive files and on a
// processor's segment folder.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/run_tool.h"
#include "history/archive_segment.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder holding a fresh Unit1.arc.
class ToolArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rows every 4 hours from 10.12.2026 0:00 to 11.12.2026 20:00, ProcValue = the hour count.
    std::string text = "SystemTime;Unit1.name;Unit1.PV1.ProcValue;Unit1.PV1.OldProcValue;Unit1.PV1.SV;\r\n";
    for (int h = 0; h < 48; h += 4)
      text += (h < 24 ? "10" : "11") + std::string(".12.2026/") + std::to_string(h % 24) + ":00:00;Unit1;" +
              std::to_string(h) + ",5;0;True;\r\n";
    text += "11.12.2026/23:00:00;broken;\r\n";
    Write(archive_, text);
  }

  // Binary mode keeps the "\r\n" line ends byte for byte. Paths are relative to the scratch
  // folder.
  void Write(const fs::path& p, const std::string& text) {
    std::ofstream(dir_ / p, std::ios::binary) << text;
  }
  std::string Read(const fs::path& p) {
    std::ifstream in(dir_ / p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Gives the absolute path that is passed to the tool and quoted in its messages.
  std::string Path(const fs::path& p) { return (dir_ / p).string(); }

  test::ScratchDir scratch_{"tool-archive"};
  const fs::path dir_ = scratch_.path();
  fs::path archive_ = "Unit1.arc";
};

// The value at a moment comes from the last row at or before it. 9:59:59 and exactly 8:00:00 both
// give the 8:00 row (8,5), and 7:59:59 gives the 4:00 row (4,5). A moment after the last row gives
// 44,5, even with the column name in lower case. A moment before the first row gives NaN.
TEST_F(ToolArchiveTest, QueryPrintsTheValueValidAtTheMoment) {
  const std::pair<const char*, const char*> cases[] = {
      {"9:59:59", "8,5\n"}, {"8:00:00", "8,5\n"}, {"7:59:59", "4,5\n"}};
  for (const auto& [time, out] : cases) {
    const auto r = RunTool({"archive", "query", Path(archive_), "10.12.2026", time, "PV1.ProcValue"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, out) << time;
  }
  EXPECT_EQ(RunTool({"archive", "query", Path(archive_), "01.01.2027", "0:00:00", "pv1.procvalue"}).out,
            "44,5\n");
  EXPECT_EQ(RunTool({"archive", "query", Path(archive_), "09.12.2026", "0:00:00", "PV1.ProcValue"}).out,
            "NaN\n");
}

// A column the archive does not have, a file that is not an archive, a mask file or an output folder
// that is not there: each is named for what it is, with exit code 1.
TEST_F(ToolArchiveTest, RefusalsNameWhatIsWrong) {
  // A text file without the SystemTime header line.
  Write("notes.txt", "shopping list\r\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"archive", "query", Path(archive_), "10.12.2026", "9:00:00", "PV9.X"},
       "no column Unit1.PV9.X in " + Path(archive_) + " (columns look like PV1.ProcValue)"},
      {{"archive", "query", Path("notes.txt"), "10.12.2026", "9:00:00", "PV1.ProcValue"},
       "the archive " + Path("notes.txt") + " has no header line (SystemTime;...)"},
      {{"archive", "export", Path(archive_), Path("out.csv"), "--mask", Path("none.txt")},
       "cannot open the mask file " + Path("none.txt") + ": no such file"},
      {{"archive", "export", Path(archive_), Path("nowhere/out.csv")},
       "cannot write " + Path("nowhere/out.csv") + ": the folder " + Path("nowhere") + " does not exist"},
  };
  // Every refusal prints nothing on stdout and exactly one prefixed line on stderr.
  for (const auto& c : cases) {
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "velmora-tool: " + c.message + "\n");
  }
}

TEST_F(ToolArchiveTest, SegmentsListsEachWithItsRangeAndNamesADamagedOne) {
  fs::create_directory(dir_ / "Unit1");
  const fs::path good = dir_ / "Unit1" / "2026-12-10_00-00-00.arc.zst";
  const fs::path bad = dir_ / "Unit1" / "2026-12-12_00-00-00.arc.zst";
  // The good segment holds all twelve rows of the fixture archive.
  CompressSegment(dir_ / archive_, good);
  std::string bytes = Read(good);
  bytes[bytes.size() / 3] ^= 0x55;  // inside the only data frame
  Write(bad, bytes);
  // Exit code 1 because one segment is damaged. The first line lists the good segment with its
  // name, time range, row count, size in bytes, and the ratio of plain to compressed size to one
  // decimal.
  const auto r = RunTool({"archive", "segments", Path("Unit1")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.out.substr(0, r.out.find('\n')),
      "2026-12-10_00-00-00.arc.zst\t10.12.2026 0:00:00 - 11.12.2026 20:00:00\t12 rows\t" +
          std::to_string(fs::file_size(good)) + " bytes\t" +
          fmt::format("{:.1f}", static_cast<double>(fs::file_size(dir_ / archive_)) / fs::file_size(good)));
  EXPECT_NE(r.err.find("2026-12-12_00-00-00.arc.zst: frame 1 (12 rows) cannot be read"), std::string::npos)
      << r.err;
  // Damage in a middle frame is found too, though the time range needs only the last one.
  const fs::path framed = dir_ / "Unit1" / "2026-12-13_00-00-00.arc.zst";
  // These options give the segment several frames; frames().at(1) below throws if there are fewer
  // than two.
  CompressSegment(dir_ / archive_, framed, {256, 1, 0});
  bytes = Read(framed);
  // The frame table is read from the undamaged file. Index 1 is the second frame, which the tool
  // reports as "frame 2".
  const SegmentFrame middle = SegmentReader(framed).frames().at(1);
  // Flips a byte halfway through that frame's compressed data.
  bytes[static_cast<std::size_t>(middle.offset + middle.compressedBytes / 2)] ^= 0x55;
  Write(framed, bytes);
  const auto r2 = RunTool({"archive", "segments", Path("Unit1")});
  EXPECT_NE(
      r2.err.find(fmt::format("2026-12-13_00-00-00.arc.zst: frame 2 ({} rows) cannot be read", middle.rows)),
      std::string::npos)
      << r2.err;
  // Removed so that the listing below holds only the three expected names.
  fs::remove(framed);
  // A plain segment waiting for its compression is listed between them, with no ratio; a file that
  // is no segment by its name is not listed, as the history's readers do not take it.
  Write("Unit1/2026-12-11_00-00-00.arc", Read(archive_));
  Write("Unit1/notes.arc", Read(archive_));
  const auto with_plain = RunTool({"archive", "segments", Path("Unit1")});
  std::vector<std::string> names;
  // Collects the text before the first tab of each output line, that is, the segment names in
  // listed order.
  for (std::size_t at = 0; at < with_plain.out.size(); at = with_plain.out.find('\n', at) + 1)
    names.push_back(with_plain.out.substr(at, with_plain.out.find('\t', at) - at));
  EXPECT_EQ(names, (std::vector<std::string>{"2026-12-10_00-00-00.arc.zst", "2026-12-11_00-00-00.arc",
                                             "2026-12-12_00-00-00.arc.zst"}));
  // A plain segment's size is the archive's own size, and "-" stands where the ratio would be.
  EXPECT_NE(
      with_plain.out.find("2026-12-11_00-00-00.arc\t10.12.2026 0:00:00 - 11.12.2026 20:00:00\t12 rows\t" +
                          std::to_string(fs::file_size(dir_ / archive_)) + " bytes\t-\n"),
      std::string::npos)
      << with_plain.out;
  // A folder that does not exist is refused with exit code 1.
  EXPECT_EQ(RunTool({"archive", "segments", Path("nothing")}).exit_code, 1);
}

// Split into daily segments, the folder reads as the one file did: every query and export the same.
TEST_F(ToolArchiveTest, SplitThenTheFolderReadsAsTheFileDid) {
  // Keeps an unsplit copy to compare against, since the split rewrites Unit1.arc in place.
  Write("whole.arc", Read(archive_));
  // The day-10 rows go to a compressed segment in a folder named after the archive's stem. The
  // file keeps the six day-11 rows, h = 24 to 44.
  const auto split = RunTool({"archive", "split", Path(archive_)});
  EXPECT_EQ(split.exit_code, 0) << split.err;
  EXPECT_EQ(split.out, Path("Unit1/2026-12-10_00-00-00.arc.zst") + "\n" + Path(archive_) +
                           " keeps the last day's 6 rows\n");
  EXPECT_TRUE(fs::exists(dir_ / "Unit1" / "2026-12-10_00-00-00.arc.zst"));
  // The moments cover before the first row, the first row, the end of day 10, the day boundary,
  // the middle of day 11, and after the last row.
  for (const char* when : {"9.12.2026 0:00:00", "10.12.2026 0:00:00", "10.12.2026 23:59:59",
                           "11.12.2026 0:00:00", "11.12.2026 13:00:00", "12.12.2026 0:00:00"}) {
    const std::string text(when);
    const std::string date = text.substr(0, text.find(' ')), time = text.substr(text.find(' ') + 1);
    const auto file = RunTool({"archive", "query", Path("whole.arc"), date, time, "PV1.ProcValue"});
    const auto folder = RunTool({"archive", "query", Path("Unit1"), date, time, "PV1.ProcValue"});
    EXPECT_EQ(folder.exit_code, 0) << folder.err;
    EXPECT_EQ(folder.out, file.out) << when;
  }
  // The three exports are a full export, a period crossing the day boundary, and a mask-only
  // export.
  const std::vector<std::vector<std::string>> exports = {
      {}, {"--from", "10.12.2026 8:00:00", "--to", "11.12.2026 4:00:00"}, {"--mask", Path("mask.txt")}};
  Write("mask.txt", "PV1.ProcValue\r\n");
  // For each option set, the folder's export must match the file's byte for byte.
  for (const auto& extra : exports) {
    std::vector<std::string> from_file = {"archive", "export", Path("whole.arc"), Path("a.csv")};
    std::vector<std::string> from_folder = {"archive", "export", Path("Unit1"), Path("b.csv")};
    from_file.insert(from_file.end(), extra.begin(), extra.end());
    from_folder.insert(from_folder.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunTool(from_file).exit_code, 0);
    const auto r = RunTool(from_folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Read("b.csv"), Read("a.csv")) << fmt::format("{}", fmt::join(extra, " "));
  }
  // One compressed segment is read as a file: its day's rows.
  EXPECT_EQ(RunTool({"archive", "export", Path("whole.arc"), Path("a.csv"), "--mask", Path("mask.txt"),
                     "--from", "10.12.2026 0:00:00", "--to", "10.12.2026 23:59:59"})
                .exit_code,
            0);
  const auto one = RunTool({"archive", "export", Path("Unit1/2026-12-10_00-00-00.arc.zst"), Path("c.csv"),
                            "--mask", Path("mask.txt")});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(Read("c.csv"), Read("a.csv"));
  // Nothing is left to split; a folder without any archive is refused by name.
  EXPECT_EQ(RunTool({"archive", "split", Path(archive_)}).out,
            "the rows of " + Path(archive_) + " lie on one day: nothing to split\n");
  // An empty folder, with no segments and no Empty.arc beside it.
  fs::create_directory(dir_ / "Empty");
  const auto empty = RunTool({"archive", "query", Path("Empty"), "10.12.2026", "9:00:00", "PV1.ProcValue"});
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err,
            "velmora-tool: the folder " + Path("Empty") + " holds no archive segments and no Empty.arc\n");
}

// An impossible calendar date and a missing file each fail, and the error names the bad input.
TEST_F(ToolArchiveTest, QueryRefusesBadInput) {
  const auto bad_date =
      RunTool({"archive", "query", Path(archive_), "31.02.2026", "9:00:00", "PV1.ProcValue"});
  EXPECT_NE(bad_date.exit_code, 0);
  EXPECT_NE(bad_date.err.find("31.02.2026"), std::string::npos);
  const auto missing =
      RunTool({"archive", "query", Path("none.arc"), "10.12.2026", "9:00:00", "PV1.ProcValue"});
  EXPECT_NE(missing.exit_code, 0);
  EXPECT_NE(missing.err.find("none.arc"), std::string::npos);
}

TEST_F(ToolArchiveTest, ExportWithPeriodAndMask) {
  Write("mask.txt", "PV*.ProcValue\r\n");
  const auto r = RunTool({"archive", "export", Path(archive_), Path("out.csv"), "--mask", Path("mask.txt"),
                          "--from", "10.12.2026 14:00:00", "--to", "11.12.2026 10:00:00"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Read("out.csv"),
            "systemtime;unit1.pv1.procvalue;unit1.pv1.oldprocvalue;\r\n"
            "10.12.2026/16:00:00;16,5;0;\r\n10.12.2026/20:00:00;20,5;0;\r\n11.12.2026/0:00:00;24,5;0;\r\n"
            "11.12.2026/4:00:00;28,5;0;\r\n11.12.2026/8:00:00;32,5;0;\r\n");
  EXPECT_NE(r.err.find("line 14"), std::string::npos) << r.err;
}

// Without a mask, the output is the input up to the broken row: the header and the twelve rows
// unchanged. A --from value with a date but no time is refused.
TEST_F(ToolArchiveTest, ExportWithoutMaskCopiesGoodRows) {
  const auto r = RunTool({"archive", "export", Path(archive_), Path("out.arc")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string in = Read(archive_);
  EXPECT_EQ(Read("out.arc"), in.substr(0, in.find("11.12.2026/23:00:00")));
  EXPECT_NE(RunTool({"archive", "export", Path(archive_), Path("o.arc"), "--from", "10.12.2026"}).exit_code,
            0);
}

}  // namespace
}  // namespace velmora
