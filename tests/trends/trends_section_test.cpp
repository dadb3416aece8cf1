// Tests of the trends section: exact lines written, read back through the scratch page, open cases.
#include "trends/trends_section.h"

#include <gtest/gtest.h>

#include "model/errors.h"
#include "support/throws_message.h"
#include "trends/trend_page_ops.h"
#include "trends/trend_series.h"

namespace velmora {
namespace {

// Splits "key=value" lines (CR LF ended) and feeds them to a reader, as the project file reader does.
std::vector<std::string> Read(TProcessor& proc, const std::string& text) {
  // A fresh reader per call, so each text is read into the given processor from a clean state.
  TrendsSectionReader reader(proc);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Lines end in CR LF; the CR is removed here so it does not end up in the values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    // Blank lines, such as the one the writer puts before the section, are dropped.
    if (line.size() < 2) continue;
    const std::size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    // A line without '=' becomes a key with an empty value.
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    // The "*=trends" header opens the section; any other "*" line opens another section and ends
    // this read.
    if (key == "*") {
      if (value == "trends") continue;
      break;
    }
    ApplyTrendsLine(reader, key, value);
  }
  // Finish closes whatever blocks are still open before the warnings are collected.
  reader.Finish();
  return reader.warnings();
}

class TrendsSectionTest : public ::testing::Test {
 protected:
  // Processor Order 3 with FIC101 at position 1 and TI102 at position 2.
  TrendsSectionTest() {
    proc_.Order = 3;
    for (const char* name : {"FIC101", "TI102"}) proc_.var(AddVariable(proc_)).name = name;
  }
  TProcessor proc_;
};

TEST_F(TrendsSectionTest, WrittenLinesOfOnePage) {
  TPage& page = proc_.trends.pages[2];
  addTrend(page, &proc_.var(2), "°C", "верх", "ProcValue", 255);
  page.variables[1]->k = 2;
  page.variables[1]->a0 = -40.5;
  page.variables[1]->delta = 50;
  proc_.trends.curPage = 2;
  std::string out;
  // Only used pages are written, here just page 2; blocks nest under "**" and "***" keys, varOrd
  // is the variable's position, booleans are true and false, and reals use a comma, as -40,5
  // shows.
  WriteTrendsSection(out, proc_);
  EXPECT_EQ(out,
            "\r\n*=trends\r\ncurPage=2\r\nprocOrd=3\r\n"
            "**=page\r\npageNum=2\r\nnumOfVar=1\r\nused=true\r\nallInOneCheck=false\r\npickSeries=0\r\n"
            "loadCheck=false\r\n"
            "***=trend\r\nvarOrd=2\r\nunitOfMeas=°C\r\ncomments=верх\r\nabsoluteSize=false\r\n"
            "nameOfTrend=TI102.ProcValue\r\ncolor=255\r\nattr=ProcValue\r\nk=2\r\ndelta=50\r\na0=-40,5\r\n"
            "***=endTrend\r\n**=endPage\r\n");
}

TEST_F(TrendsSectionTest, ReadBackGivesTheSamePages) {
  for (int n : {1, 30}) {
    addTrend(proc_.trends.pages[n], &proc_.var(1), "м3/ч", "", "SV", 0x00FF00);
    addTrend(proc_.trends.pages[n], &proc_.var(2), "", "x", "ProcValue", 7);
  }
  proc_.trends.pages[30].allInOneCheck = true;
  proc_.trends.pages[30].pickSeries = 2;
  proc_.trends.curPage = 30;
  std::string text;
  WriteTrendsSection(text, proc_);

  TProcessor back;
  // The processor read into has Order 9 while the text says procOrd=3, and the read still gives no
  // warning.
  back.Order = 9;
  for (const char* name : {"FIC101", "TI102"}) back.var(AddVariable(back)).name = name;
  // varOrd is resolved by position against the variables of the processor being read.
  EXPECT_TRUE(Read(back, text).empty());
  EXPECT_EQ(back.trends.curPage, 30);
  for (int n : {1, 30}) {
    const TPage& page = back.trends.pages[n];
    ASSERT_EQ(page.numOfVar, 2);
    EXPECT_TRUE(page.used);
    EXPECT_EQ(page.p, &back);
    EXPECT_EQ(page.variables[1]->variable, &back.var(1));
    EXPECT_EQ(page.variables[1]->unitOfMeas, "м3/ч");
    EXPECT_EQ(page.variables[1]->color, 0x00FF00u);
    EXPECT_EQ(page.variables[2]->comments, "x");
    // Series and loadCheck are not written, so they come back empty and false.
    EXPECT_FALSE(page.variables[2]->series);
    EXPECT_FALSE(page.loadCheck);
  }
  EXPECT_TRUE(back.trends.pages[30].allInOneCheck);
  EXPECT_EQ(back.trends.pages[30].pickSeries, 2);
  // A page absent from the text stays empty.
  EXPECT_EQ(back.trends.pages[2].numOfVar, 0);
}

TEST_F(TrendsSectionTest, ThreeTrendBlocksMakeThreeTrendsWhatEverNumOfVarSays) {
  // numOfVar=5 is not used: the count comes from the three trend blocks; VARORD matches despite
  // its case, and the stored nameOfTrend is kept rather than rebuilt.
  const std::string text =
      "curPage=1\r\n**=page\r\npageNum=5\r\nnumOfVar=5\r\nused=true\r\n"
      "***=trend\r\nvarOrd=1\r\nnameOfTrend=Старое имя\r\nattr=ProcValue\r\nabsoluteSize=false\r\nk=2\r\n"
      "a0=-40\r\n***=endTrend\r\n"
      "***=trend\r\nVARORD=2\r\nattr=SV\r\n***=endTrend\r\n"
      "***=trend\r\nvarOrd=1\r\nattr=EV\r\n***=endTrend\r\n**=endPage\r\n";
  EXPECT_TRUE(Read(proc_, text).empty());
  const TPage& page = proc_.trends.pages[5];
  ASSERT_EQ(page.numOfVar, 3);
  EXPECT_EQ(page.variables[1]->nameOfTrend, "Старое имя");
  EXPECT_DOUBLE_EQ(page.variables[1]->k, 2);
  EXPECT_DOUBLE_EQ(page.variables[1]->a0, -40);
  EXPECT_FALSE(page.variables[1]->absoluteSize);
  EXPECT_EQ(page.variables[2]->variable, &proc_.var(2));
}

TEST_F(TrendsSectionTest, OpenCasesAreSkippedWithWarnings) {
  // Out-of-range curPage and pageNum, a page without pageNum, an unknown varOrd, a trend without
  // varOrd, a pick past the trends and a zero k.
  const std::string text =
      "curPage=31\r\n"
      "**=page\r\npageNum=31\r\n***=trend\r\nvarOrd=1\r\n***=endTrend\r\n**=endPage\r\n"
      "**=page\r\npageNum=0\r\n**=endPage\r\n"
      "**=page\r\n***=trend\r\nvarOrd=1\r\n***=endTrend\r\n**=endPage\r\n"
      "**=page\r\npageNum=3\r\npickSeries=7\r\n"
      "***=trend\r\nvarOrd=77\r\nnameOfTrend=Gone.SV\r\n***=endTrend\r\n"
      "***=trend\r\nattr=SV\r\n***=endTrend\r\n"
      "***=trend\r\nvarOrd=2\r\nattr=SV\r\nk=0\r\n***=endTrend\r\n**=endPage\r\n";
  const auto warnings = Read(proc_, text);
  // These cases give six warnings and no exception; only the last trend block of page 3 survives.
  EXPECT_EQ(warnings.size(), 6u);
  // The curPage of 31 is rejected and the current page stays 1.
  EXPECT_EQ(proc_.trends.curPage, 1);
  for (int n = 1; n <= kTrendPages; ++n) EXPECT_EQ(proc_.trends.pages[n].numOfVar, n == 3 ? 1 : 0) << n;
  const TPage& page = proc_.trends.pages[3];
  EXPECT_EQ(page.variables[1]->variable, &proc_.var(2));
  EXPECT_DOUBLE_EQ(page.variables[1]->k, 1);  // a scale of k 0 is not taken
  // A pickSeries of 7 on a page with one trend is not taken.
  EXPECT_EQ(page.pickSeries, 0);
}

TEST_F(TrendsSectionTest, UnfinishedBlocksAreKeptAndBadIntegersStopTheRead) {
  // The text ends inside a page and a trend; Finish keeps both rather than dropping them.
  EXPECT_TRUE(Read(proc_, "**=page\r\npageNum=4\r\n***=trend\r\nvarOrd=1\r\nattr=SV\r\n").empty());
  EXPECT_EQ(proc_.trends.pages[4].numOfVar, 1);
  TrendsSectionReader reader(proc_);
  reader.Line("**", "page");
  // A malformed integer is not a warning: it throws and stops the read.
  EXPECT_THROWS_MESSAGE(reader.Line("pageNum", "2,5"), ConversionError,
                        test::Exactly("'2,5' is not a valid integer value"));
}

TEST_F(TrendsSectionTest, LineBreaksInTextsDoNotBreakTheLines) {
  addTrend(proc_.trends.pages[1], &proc_.var(1), "a\r\nb", "c\nd", "SV", 0);
  // TrendsSectionLines gives the same key/value pairs the writer emits, so their values can be
  // checked one by one.
  const auto lines = TrendsSectionLines(proc_);
  // CR and LF inside unit or comment texts must not appear in a value, or one value would be read
  // back as several lines.
  for (const auto& l : lines) EXPECT_EQ(l.value.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(lines.front().key, "*");
  EXPECT_EQ(lines.back().value, "endPage");
}

}  // namespace
}  // namespace velmora
