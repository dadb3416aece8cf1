// Tests of trend pages and the page set: positions, views, page-editor copies, archive loads.
#include "trends/trend_page_ops.h"

#include <gtest/gtest.h>

#include "history/archive_fixture.h"
#include "support/throws_message.h"
#include "trends/trend_page_set.h"
#include "trends/trend_series.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Fixture over the archive fixture: Proc builds a processor whose trend pages the tests fill, and
// Names reads back the trend names of a page in slot order.
class PageTest : public ArchiveTest {
 protected:
  // A processor with three POVs named A, B, C and a page of it.
  TProcessor& Proc() {
    // The three variables take positions 1 to 3, and the trend code addresses them by those
    // positions.
    TProcessor& p = MakeProc("Unit1", {kPOV, kPOV, kPOV});
    p.var(1).name = "A";
    p.var(2).name = "B";
    p.var(3).name = "C";
    return p;
  }
  // Trend slots run from 1 to numOfVar, so slot 0 is never read; a name is the variable name, a
  // dot and the attribute, as in "A.ProcValue".
  static std::vector<std::string> Names(const TPage& page) {
    std::vector<std::string> out;
    for (int i = 1; i <= page.numOfVar; ++i) out.push_back(page.variables[i]->nameOfTrend);
    return out;
  }
};

TEST_F(PageTest, TenTrendsAtMost) {
  TProcessor& p = Proc();
  TPage& page = p.trends.pages[1];
  // The same variable and attribute are accepted ten times over: a page does not refuse
  // duplicates, only an eleventh trend.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(addTrend(page, &p.var(1), "", "", "ProcValue", 0));
  // The eleventh add fails and leaves the ten trends as they were.
  EXPECT_FALSE(addTrend(page, &p.var(2), "", "", "SV", 0));
  EXPECT_EQ(page.numOfVar, 10);
  EXPECT_TRUE(page.used);
  // Each added trend records the processor it belongs to.
  EXPECT_EQ(page.variables[10]->p, &p);
}

TEST_F(PageTest, DeletingMovesLaterTrendsDown) {
  TProcessor& p = Proc();
  TPage& page = p.trends.pages[1];
  for (int i = 1; i <= 3; ++i) addTrend(page, &p.var(i), "", "", "ProcValue", 0);
  // Removing slot 2 of A, B, C moves C from slot 3 down to slot 2.
  deleteTrend(page, 2);
  EXPECT_EQ(Names(page), (std::vector<std::string>{"A.ProcValue", "C.ProcValue"}));
  // Ids outside 1..numOfVar are ignored: 3 is now past the two trends left, and 0, 11 and -1 are
  // out of range anyway.
  for (int id : {0, 3, 11, -1}) deleteTrend(page, id);
  EXPECT_EQ(page.numOfVar, 2);
  // editTrend only replaces an existing slot and rebuilds its name from the new variable and
  // attribute.
  EXPECT_FALSE(editTrend(page, 3, &p.var(1), "", "", "SV", 0));
  EXPECT_TRUE(editTrend(page, 2, &p.var(1), "", "", "SV", 0));
  EXPECT_EQ(Names(page), (std::vector<std::string>{"A.ProcValue", "A.SV"}));
  deleteTrend(page, 1);
  deleteTrend(page, 1);
  EXPECT_EQ(page.numOfVar, 0);
  // Removing the last trend also clears the used flag that the first add set.
  EXPECT_FALSE(page.used);
}

TEST_F(PageTest, ViewsSwitchOnceAndHighlightTheFirstTrend) {
  TProcessor& p = Proc();
  TPage& page = p.trends.pages[1];
  autoSize(page);  // no trends: nothing
  addTrend(page, &p.var(1), "", "", "ProcValue", 0);
  addTrend(page, &p.var(2), "", "", "ProcValue", 0);
  for (int i = 1; i <= 2; ++i) {
    // Trend 1 spans 20..70 and trend 2 spans 40..140, both still in absolute view.
    page.variables[i]->absoluteSize = true;
    page.variables[i]->series = std::make_unique<SampleSeries>();
    page.variables[i]->series->points = {{1, 20.0 * i}, {2, 70.0 * i}};
  }
  autoSize(page);  // absolute already: nothing
  EXPECT_FALSE(page.allInOneCheck);
  // allInOne scales every trend into 0..100: trend 2 has delta 100 and k 1, so its 140 becomes
  // 100; it also picks series 1 and draws that one with pen 4.
  allInOne(page);
  EXPECT_TRUE(page.allInOneCheck);
  EXPECT_EQ(page.pickSeries, 1);
  EXPECT_EQ(page.variables[1]->series->penWidth, 4);
  EXPECT_EQ(page.variables[2]->series->penWidth, 1);
  EXPECT_DOUBLE_EQ(page.variables[2]->series->points[1].value, 100);
  const double k = page.variables[2]->k;
  // A second allInOne leaves the scale alone, because the trends are already relative.
  allInOne(page);
  EXPECT_DOUBLE_EQ(page.variables[2]->k, k);
  // autoSize undoes the relative view: the pick goes back to 0, 140 returns and the highlighted
  // pen drops back to 1.
  autoSize(page);
  EXPECT_EQ(page.pickSeries, 0);
  EXPECT_DOUBLE_EQ(page.variables[2]->series->points[1].value, 140);
  EXPECT_EQ(page.variables[1]->series->penWidth, 1);
}

TEST_F(PageTest, PageEditorWorksOnACopyAndHandsItBack) {
  TProcessor& p = Proc();
  TPage& page = p.trends.pages[1];
  addTrend(page, &p.var(1), "", "", "ProcValue", 0);
  addTrend(page, &p.var(2), "", "", "ProcValue", 0);
  page.variables[1]->series = std::make_unique<SampleSeries>();
  page.variables[1]->series->points = {{1, 5}};
  page.loadCheck = true;

  TPage copy;
  // assign copies the trends and deep-copies their series, keeps the processor, and does not carry
  // loadCheck over.
  assign(copy, page);
  EXPECT_EQ(copy.p, &p);
  EXPECT_FALSE(copy.loadCheck);
  ASSERT_TRUE(copy.variables[1]->series);
  copy.variables[1]->series->points[0].value = 6;
  // Deleting and adding on the copy must leave the page untouched, so the page editor can be
  // cancelled.
  deleteTrend(copy, 2);
  addTrend(copy, &p.var(3), "", "", "SV", 0);
  addTrend(copy, &p.var(3), "", "", "EV", 0);
  EXPECT_EQ(Names(page), (std::vector<std::string>{"A.ProcValue", "B.ProcValue"}));
  EXPECT_DOUBLE_EQ(page.variables[1]->series->points[0].value, 5);

  // Handing the copy back replaces the page's whole trend list, and the series is copied again
  // rather than shared.
  assign(page, copy);
  EXPECT_EQ(Names(page), (std::vector<std::string>{"A.ProcValue", "C.SV", "C.EV"}));
  EXPECT_DOUBLE_EQ(page.variables[1]->series->points[0].value, 6);
  EXPECT_NE(page.variables[1]->series.get(), copy.variables[1]->series.get());
  // When the copy has fewer trends, the surplus slot of the page is emptied, not left holding the
  // old trend.
  deleteTrend(copy, 3);
  assign(page, copy);
  EXPECT_EQ(page.numOfVar, 2);
  EXPECT_FALSE(page.variables[3]);
}

TEST_F(PageTest, RelativePageReloadedFromTheArchiveComesBackAbsolute) {
  TProcessor& p = Proc();
  for (int i = 0; i < 3; ++i) {
    // Three archive rows one second apart with ProcValue 20, 45 and 70.
    p.var(1).ProcValue = 20 + 25 * i;
    saveParam(p.archive, At(2026, 1, 1, 0, 0, i));
  }
  TPage& page = p.trends.pages[4];
  // The colour given here reaches the series created by the archive load.
  addTrend(page, &p.var(1), "", "", "ProcValue", 0xAA);
  // An attribute the archive has no column for yields an empty series rather than an error.
  addTrend(page, &p.var(2), "", "", "Nonexistent", 0);
  // getValueArchive fills each trend from the processor's archive and marks the page loaded.
  getValueArchive(page);
  ASSERT_EQ(page.variables[1]->series->points.size(), 3u);
  EXPECT_TRUE(page.loadCheck);
  allInOne(page);
  page.pickSeries = 2;
  // A reload always comes back in absolute view: the all-in-one flag is cleared and k is back to
  // 1, so the last point is the raw 70 again; the picked series stays as it was.
  getValueArchive(page);
  EXPECT_FALSE(page.allInOneCheck);
  EXPECT_EQ(page.pickSeries, 2);
  EXPECT_TRUE(page.variables[1]->absoluteSize);
  EXPECT_DOUBLE_EQ(page.variables[1]->k, 1);
  EXPECT_DOUBLE_EQ(page.variables[1]->series->points[2].value, 70);
  EXPECT_EQ(page.variables[1]->series->color, 0xAAu);
  EXPECT_EQ(page.variables[1]->series->title, "A.ProcValue");
  EXPECT_TRUE(page.variables[2]->series->points.empty());  // no such column
}

TEST_F(PageTest, LiveSamplesOfAPageGoOnPastATrendThatFails) {
  TProcessor& p = Proc();
  TPage& page = p.trends.pages[1];
  // The "name" attribute is text, so sampling this trend fails.
  addTrend(page, &p.var(1), "", "", "name", 0);
  addTrend(page, &p.var(2), "", "", "ProcValue", 0);
  // The error comes out only after trend 2 has also been sampled, as the next checks show.
  EXPECT_THROWS_MESSAGE(getValueNow(page, At(2026, 1, 1, 0, 0, 0)), TrendSampleError,
                        R"(: '.*' is not a number$)");
  ASSERT_TRUE(page.variables[2]->series);
  EXPECT_EQ(page.variables[2]->series->points.size(), 1u);
  EXPECT_TRUE(page.loadCheck);
  // A page without trends samples nothing and stays unloaded.
  TPage unused;
  getValueNow(unused, At(2026, 1, 1, 0, 0, 0));
  EXPECT_FALSE(unused.loadCheck);
}

TEST_F(PageTest, PageSetMovesWithinItsThirtyPages) {
  TProcessor& p = Proc();
  TTrends& set = p.trends;
  // Page numbers outside 1..30 are ignored, so curPage stays at 1.
  openPage(set, 0);
  openPage(set, 31);
  EXPECT_EQ(set.curPage, 1);
  // prevPage stops at page 1, and nextPage stops at page 30.
  prevPage(set);
  EXPECT_EQ(set.curPage, 1);
  openPage(set, 30);
  nextPage(set);
  EXPECT_EQ(set.curPage, 30);
  EXPECT_EQ(&set.page(), &set.pages[30]);
  addTrend(set.pages[2], &p.var(1), "", "", "ProcValue", 0);
  // ResetTrends empties every page and returns to page 1.
  ResetTrends(set, &p);
  EXPECT_EQ(set.curPage, 1);
  EXPECT_EQ(set.pages[2].numOfVar, 0);
}

TEST_F(PageTest, AllPagesLoadFromOneReadAndRemovedVariablesLeaveNoTrend) {
  TProcessor& p = MakeProc("Unit1", {});
  for (int i = 0; i < 10; ++i) AddVariable(p);
  for (int s = 0; s < 5; ++s) {
    // Each row holds v * 100 + s, so variable 7 in the fifth row (s = 4) holds 704.
    for (int v = 1; v <= 10; ++v) p.var(v).ProcValue = v * 100 + s;
    saveParam(p.archive, At(2026, 1, 1, 0, 0, s));
  }
  // All 30 pages carry all ten variables, 300 trends in all.
  for (int n = 1; n <= kTrendPages; ++n)
    for (int v = 1; v <= 10; ++v) addTrend(p.trends.pages[n], &p.var(v), "", "", "ProcValue", 0);
  // One read of the archive serves every page, so the report counts the 5 rows once, not once per
  // page.
  const ArchiveReadReport report = loadFromArchive(p.trends);
  EXPECT_EQ(report.rows, 5);
  for (int n = 1; n <= kTrendPages; ++n) {
    ASSERT_EQ(p.trends.pages[n].variables[7]->series->points.size(), 5u);
    EXPECT_DOUBLE_EQ(p.trends.pages[n].variables[7]->series->points[4].value, 704);
  }
  // Removing variable 7 drops its trend from each page, and later trends move down: slot 7 now
  // holds variable 8.
  RemoveTrendsOfVariable(p.trends, &p.var(7));
  EXPECT_EQ(p.trends.pages[30].numOfVar, 9);
  EXPECT_EQ(p.trends.pages[30].variables[7]->variable, &p.var(8));
}

}  // namespace
}  // namespace velmora
