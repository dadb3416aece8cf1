// Tests of the text-table reader: cells at runs of blanks, the trailing dash, cuts, encodings, bounds.
#include "import/txt_reader.h"

#include <gtest/gtest.h>

#include "import_fixture.h"
#include "model/text_codec.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Reads the text under the name "t.txt", which then heads any error message.
TableData FromText(const std::string& text, TableLimits limits = {}) {
  ReadControl control;
  control.limits = limits;
  return ReadTxtBytes(text, "t.txt", control);
}

TEST(TxtReader, SplitsLinesIntoCells) {
  // Runs of blanks and tabs split cells, and rows shorter than the longest line are padded with
  // "". A dash that ends a line is dropped, but a dash inside a line is kept, so the lone "-" line
  // becomes an empty trailing line and goes.
  const struct {
    const char* name;
    std::string text;
    Table rows;
  } cases[] = {
      {"runs of blanks are one separator", "a  b\t\tc\n1 2 3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"blanks at either end are ignored", "  x y  \r\n", {{"x", "y"}}},
      {"a lone dash ending a line is dropped", "1 2 -\n3 - 4\n-\n", {{"1", "2", ""}, {"3", "-", "4"}}},
      {"the longest line gives the columns",
       "1\n1 2 3 4 5 6 7 8 9 10 11 12 13\n",
       {{"1", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}}},
      {"empty lines inside stay, trailing ones go", "a\n\nb\n\n\n", {{"a"}, {""}, {"b"}}},
      {"no final line break", "a b", {{"a", "b"}}},
      {"an empty file", "", {}},
  };
  // Rows returns every row padded to the table's width, so the padding is compared as well.
  for (const auto& c : cases) EXPECT_EQ(test::Rows(FromText(c.text)), c.rows) << c.name;
}

// The 30-character cut counts characters: 40 'x' become 30, and the Cyrillic token keeps 30
// letters, which is 60 bytes.
TEST(TxtReader, CutsTokensToThirtyCharacters) {
  const std::string long_latin(40, 'x');
  const std::string long_cyrillic = "Температуранаверхуколонны-К101-текущая";
  const TableData t = FromText(long_latin + " " + long_cyrillic + "\n");
  EXPECT_EQ(t.Cell(1, 1), std::string(30, 'x'));
  EXPECT_EQ(t.Cell(1, 2), CutUtf8(long_cyrillic, 30));
  EXPECT_EQ(Utf8Length(t.Cell(1, 2)), 30u);
}

// Valid UTF-8 is taken as is and a leading BOM is dropped. Bytes that are not UTF-8 are read as
// Windows-1251, so all three inputs give the same table.
TEST(TxtReader, ReadsUtf8AndFallsBackToWindows1251) {
  const std::string utf8 = "Расход Давление\n1,5 2\n";
  EXPECT_EQ(test::Rows(FromText(utf8)), (Table{{"Расход", "Давление"}, {"1,5", "2"}}));
  EXPECT_EQ(test::Rows(FromText("\xEF\xBB\xBF" + utf8)), (Table{{"Расход", "Давление"}, {"1,5", "2"}}));
  EXPECT_EQ(test::Rows(FromText(Utf8ToCp1251(utf8))), (Table{{"Расход", "Давление"}, {"1,5", "2"}}));
}

// 2 rows × 3 columns = 6 cells, which is over the limit of 5. The message names the file and both
// counts.
TEST(TxtReader, RefusesATablePastTheCellBound) {
  TableLimits limits;
  limits.maxCells = 5;
  EXPECT_THROWS_MESSAGE(
      FromText("1 2 3\n4 5 6\n", limits), TableReadError,
      test::Exactly("t.txt: the table has 2 rows and 3 columns, more than the limit of 5 cells"));
}

TEST(TxtReader, StopsWhenAsked) {
  // The stop flag is set before reading starts, so even a two-cell text is cancelled.
  std::atomic<bool> stop{true};
  ReadControl control;
  control.stop = &stop;
  EXPECT_THROWS_MESSAGE(ReadTxtBytes("1 2\n", "t.txt", control), TableReadCancelled,
                        test::Exactly("the reading was stopped"));
}

// Over 5000 lines the progress callback has to report a non-decreasing series that starts at 0 and
// ends at 100.
TEST(TxtReader, ReportsProgressUpToAHundred) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + " " + std::to_string(i * 2) + "\n";
  std::vector<int> seen;
  ReadControl control;
  control.progress = [&](int p) { seen.push_back(p); };
  const TableData t = ReadTxtBytes(text, "t.txt", control);
  EXPECT_EQ(t.rows, 5000);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
}  // namespace velmora
