// Tests of archive reading: line blocks, row splitting against a plain split, bad rows with line numbers.
#include "history/archive_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "archive_fixture.h"
#include "history/archive_cells.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Drains a reader into strings, writing "<too long>" in place of any line the reader flags as over
// its limit.
std::vector<std::string> AllLines(LineReader reader) {
  std::vector<std::string> out;
  std::string_view line;
  bool too_long = false;
  while (reader.Next(line, too_long)) out.push_back(too_long ? "<too long>" : std::string(line));
  return out;
}

TEST(LineReader, LineEndsAndLongLines) {
  // Both "\r\n" and "\n" end a line, so "\r\n" right after "\n" gives an empty line. A last line
  // without an ending still comes back.
  EXPECT_EQ(AllLines(LineReader::FromText("a\r\nb\n\r\nc")), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(AllLines(LineReader::FromText("")), std::vector<std::string>{});
  // A final line end does not add an empty line after it.
  EXPECT_EQ(AllLines(LineReader::FromText("x\r\n")), std::vector<std::string>{"x"});
  const std::string big(5000, 'q');
  // With a 100-byte limit the 5000-byte line becomes one flagged line, and reading goes on with
  // "b". The next case flags a long line that ends the input.
  EXPECT_EQ(AllLines(LineReader::FromText("a\n" + big + "\nb", 100)),
            (std::vector<std::string>{"a", "<too long>", "b"}));
  EXPECT_EQ(AllLines(LineReader::FromText("a\n" + big, 100)), (std::vector<std::string>{"a", "<too long>"}));
}

TEST(LineReader, LinesLongerThanOneBlockComeWhole) {
  // 3 << 20 is 3,145,728 bytes in one line. It must come back whole, and its size equal to big's
  // shows the "\r" is dropped.
  const std::string big(3 << 20, 'z');
  const auto lines = AllLines(LineReader::FromText("h\n" + big + "\r\nt\n"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size(), big.size());
  EXPECT_EQ(lines[2], "t");
}

// Plain reference: cells ended by ";", text after the last one a further cell.
int PlainSplit(const std::string& row, const std::vector<int>& wanted, std::vector<std::string>& out) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  // Each ';' closes a cell, so "a;;b" gives "a", "" and "b", and a trailing ';' adds no empty
  // cell.
  for (std::size_t end; (end = row.find(';', start)) != std::string::npos; start = end + 1)
    cells.push_back(row.substr(start, end - start));
  if (start < row.size()) cells.push_back(row.substr(start));
  out.clear();
  // wanted holds 1-based column numbers, and any column past the last cell reads as an empty
  // string.
  for (int w : wanted) out.push_back(w <= static_cast<int>(cells.size()) ? cells[w - 1] : "");
  // The cell count returned here is what the split under test must match.
  return static_cast<int>(cells.size());
}

TEST(SplitRow, AgreesWithAPlainSplitOnRandomRows) {
  // A fixed seed makes the 3000 rows the same on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string row;
    const int len = static_cast<int>(rng() % 700);
    // Odd rounds draw from a ';'-heavy alphabet, giving many empty and short cells; even rounds
    // give longer cells.
    const char* alphabet = round % 2 ? "ab;;c;d" : "abcdefghijklmnopqrstuvwxyz;";
    for (int i = 0; i < len; ++i) row += alphabet[rng() % std::strlen(alphabet)];
    std::vector<int> wanted;
    // About one column in nine of 1 to 320 is wanted, many of them past the end of a short row.
    for (int c = 1; c <= 320; ++c)
      if (rng() % 9 == 0) wanted.push_back(c);
    std::vector<std::string> expected;
    const int cells = PlainSplit(row, wanted, expected);
    // Every split level must give the same cell count and the same wanted cells as PlainSplit.
    for (int level : {kSplitPlain, kSplitSse2, kSplitAvx2}) {
      std::vector<std::string_view> got(wanted.size());
      ASSERT_EQ(SplitRowUsing(level, row, wanted, got), cells) << row;
      for (std::size_t k = 0; k < wanted.size(); ++k)
        ASSERT_EQ(got[k], expected[k]) << "level " << level << ": " << row << " col " << wanted[k];
    }
  }
}

class ScanTest : public ArchiveTest {
 protected:
  fs::path Write(const std::string& text) {
    const fs::path p = dir_ / "a.arc";
    WriteBytes(p, text);
    return p;
  }
};

TEST_F(ScanTest, BadRowsAreSkippedWithTheirLineNumbers) {
  const fs::path p = Write(
      "SystemTime;P.name;P.PV1.ProcValue;\r\n"
      "01.01.2026/0:00:01;P;1;\r\n"
      "01.01.2026/0:00:02;P;\r\n"      // too few cells
      "01.01.2026/0:00:03;P;3;4;\r\n"  // too many
      "yesterday;P;5;\r\n"             // time does not read
      "\r\n"                           // blank: ignored
      "01.01.2026/0:00:06;P;6;\r\n"
      "01.01.2026/0:00:07;P;7");  // cut short by a crash: no final ";"
  ArchiveScan scan(p);
  ASSERT_TRUE(scan.header().valid());
  // 0 is what Find returns for a missing name, and such a wanted column yields an empty cell in
  // every row, as checked below.
  scan.Want({scan.header().Find("p.pv1.procvalue"), 0});
  CivilSeconds t = 0;
  std::span<const std::string_view> cells;
  std::vector<std::string> values;
  while (scan.NextRow(t, cells)) {
    values.emplace_back(cells[0]);
    EXPECT_TRUE(cells[1].empty());
  }
  EXPECT_EQ(values, (std::vector<std::string>{"1", "6", "7"}));
  const auto& r = scan.report();
  EXPECT_EQ(r.rows, 3);
  ASSERT_EQ(r.skipped, 3);
  EXPECT_EQ(r.issues[0].line, 3);
  EXPECT_EQ(r.issues[1].line, 4);
  EXPECT_EQ(r.issues[2].line, 5);
  // The summary names the line and both cell counts.
  EXPECT_NE(r.Summary().find("line 3: 2 cells where the header has 3"), std::string::npos);
}

TEST_F(ScanTest, AHundredMegabyteLineIsOneBadRow) {
  std::string text = "SystemTime;P.name;P.x;\r\n01.01.2026/0:00:01;P;1;\r\n01.01.2026/0:00:02;";
  text.append(std::size_t{100} << 20, 'x');
  text += "\r\n01.01.2026/0:00:03;P;3;\r\n";
  ArchiveScan scan(Write(text));
  // Freeing the source string before scanning means the scan runs without this extra 100 MB copy
  // held in memory.
  text.clear();
  text.shrink_to_fit();
  CivilSeconds t = 0;
  std::string_view line;
  int rows = 0;
  while (scan.NextLine(t, line)) ++rows;
  EXPECT_EQ(rows, 2);
  ASSERT_EQ(scan.report().skipped, 1);
  EXPECT_EQ(scan.report().issues[0].line, 3);
}

TEST_F(ScanTest, MissingHeaderEmptyAndBinaryFilesGiveNoRows) {
  // Rows with no header, an empty file and binary bytes all set missingHeader and give no line.
  // The explicit length 14 keeps the embedded zero bytes in the last string.
  for (const std::string& text :
       {std::string("01.01.2026/0:00:01;P;1;\r\n01.01.2026/0:00:02;P;2;\r\n"), std::string(),
        std::string("\x7f"
                    "ELF\0\0\x01\x02;\xff\xfe\n\n;",
                    14)}) {
    ArchiveScan scan(Write(text));
    CivilSeconds t = 0;
    std::string_view line;
    EXPECT_FALSE(scan.NextLine(t, line));
    EXPECT_TRUE(scan.report().missingHeader);
  }
}

TEST_F(ScanTest, HeaderLookUpIgnoresCaseAndTakesTheFirst) {
  // Find returns 1-based column numbers and ignores case, also for Cyrillic in CP1251. "A.x" and
  // "a.X" both match "A.X", and the first, column 3, wins.
  const ArchiveHeader h("SystemTime;Процессор.name;A.x;a.X;" + Utf8ToCp1251("Процессор.Имя") + ";");
  EXPECT_EQ(h.Find("systemtime"), 1);
  EXPECT_EQ(h.Find("A.X"), 3);
  EXPECT_EQ(h.Find(Utf8ToCp1251("процессор.ИМЯ")), 5);
  EXPECT_EQ(h.Find("nothing"), 0);
  EXPECT_EQ(h.ProcName(), "Процессор");
  // The processor name is the text before the ".name" suffix, so the dot inside "Unit.1" stays.
  EXPECT_EQ(ArchiveHeader("SystemTime;Unit.1.name;Unit.1.comment;").ProcName(), "Unit.1");
}

// A short header line lives inside the string object itself; copies must not point into the old one.
TEST_F(ScanTest, CopiedShortHeadersKeepTheirNames) {
  std::vector<ArchiveHeader> headers;
  for (int i = 0; i < 20; ++i) headers.emplace_back("SystemTime;P.x" + std::to_string(i) + ";");
  // After clear destroys every original, the moved and copied headers must still look up and name
  // their columns.
  const ArchiveHeader moved = std::move(headers[3]);
  const ArchiveHeader copied = headers[19];
  headers.clear();
  EXPECT_EQ(moved.name(2), "P.x3");
  EXPECT_EQ(copied.Find("p.X19"), 2);
  EXPECT_TRUE(copied.valid());
}

TEST_F(ScanTest, MissingFileRaisesArchiveError) {
  // The message holds the path and the system's error text.
  EXPECT_THROWS_MESSAGE(ArchiveScan(dir_ / "none.arc"), ArchiveError,
                        R"(^cannot open the archive .*none\.arc: No such file or directory$)");
}

}  // namespace
}  // namespace velmora
