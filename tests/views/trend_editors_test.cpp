// Tests of the page editor and trend editor rules, the working copy and its hand-back, and the
// legend grid of a trend page.
#include "views/trend_editors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_dir.h"
#include "support/throws_message.h"
#include "trends/trend_page_ops.h"
#include "views/trend_page.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

// Gives p1 four variables, one of each role, with tag names, and makes mv, pov and cv members of a
// set. The trend collection and each of its pages are pointed back at p1.
class TrendEditorsTest : public testing_views::TwoProcessorApp {
 protected:
  TrendEditorsTest() {
    cv = Named(Var(kCV), "FIC101");
    mv = Named(Var(kMV), "FV101");
    dv = Named(Var(kDV), "TI200");
    pov = Named(Var(kPOV), "LI300");
    // The member order differs from number order, so the variable lists can tell the two apart.
    Members({mv, pov, cv});
    p1->trends.p = p1;
    for (auto& page : p1->trends.pages) page.p = p1;
  }
  // Renames variable n of p1 and returns n, so the fixture fields keep the number.
  int Named(int n, const char* name) {
    p1->var(n).name = name;
    return n;
  }
  // Builds editor input, finding the catalogue entry by variable number. Passing 0 gives a null
  // variable, which exercises the missing-field check.
  TrendFields Fields(int var, const char* attr) {
    TrendFields f;
    f.var = var > 0 ? cat().Find(var) : nullptr;
    f.attr = attr;
    f.unit = "т/ч";
    return f;
  }
  // Rebuilds the catalogue from p1 on each call, so later renames or members show. The returned
  // reference points at the fixture copy and stays valid until the next call.
  const TrendCatalogue& cat() {
    catalogue = BuildTrendCatalogue(*p1);
    return catalogue;
  }

  int cv = 0, mv = 0, dv = 0, pov = 0;
  TrendCatalogue catalogue;
};

// Both lists start with "-Все-", so index 0 in either picker means all. Sets follow in catalogue
// order, and types end with None.
TEST_F(TrendEditorsTest, ListsOfSetsAndTypes) {
  EXPECT_EQ(SetChoices(cat()), (std::vector<std::string>{"-Все-", "S1", "S2"}));
  EXPECT_EQ(TypeChoices(), (std::vector<std::string>{"-Все-", "CV", "MV", "DV", "None"}));
}

// Type indices 1 to 4 pick CV, MV, DV and None in TypeChoices order. Set 0 lists by number, set 1
// lists by member order, and set 2 has no members.
TEST_F(TrendEditorsTest, VariableListFollowsSetAndType) {
  struct Case {
    int set, type;
    std::vector<int> vars;
  };
  const Case cases[] = {
      {0, 0, {cv, mv, dv, pov}},  // every variable in number order
      {0, 1, {cv}},
      {0, 3, {dv}},
      {0, 4, {pov}},
      {1, 0, {mv, pov, cv}},  // the set's members in member order
      {1, 1, {cv}},
      {1, 2, {mv}},
      {1, 3, {}},
      {1, 4, {pov}},
      {2, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VariableChoices(cat(), c.set, c.type), c.vars) << c.set << "/" << c.type;
}

// DV offers four parameters and POV the full 26, from ProcValue to LabValue. CV and MV each get a
// shorter list that still starts at ProcValue.
TEST_F(TrendEditorsTest, ParametersOfEachRole) {
  EXPECT_EQ(ParameterChoices(kDV),
            (std::vector<std::string>{"ProcValue", "timeLimitLeft", "ActMode", "ReqMode"}));
  EXPECT_EQ(ParameterChoices(kPOV).size(), 26u);
  EXPECT_EQ(ParameterChoices(kPOV).front(), "ProcValue");
  EXPECT_EQ(ParameterChoices(kPOV).back(), "LabValue");
  for (uint8_t role : {kCV, kMV}) {
    const auto keys = ParameterChoices(role);
    EXPECT_LT(keys.size(), 26u);
    EXPECT_EQ(keys.front(), "ProcValue");
  }
}

// A missing variable or attribute returns kFillAllFields and adds nothing. A good add names the
// trend as tag dot attribute. Twelve more adds each report ok, yet the page stops at ten.
TEST_F(TrendEditorsTest, AddingNeedsVariableAndParameterAndStopsAtTen) {
  PageDraft d = DraftOfPage(p1->trends.pages[1], 1, 1, 1);
  EXPECT_EQ(AddToDraft(d, Fields(0, "ProcValue")).text, kFillAllFields);
  EXPECT_EQ(AddToDraft(d, Fields(cv, "")).text, kFillAllFields);
  EXPECT_TRUE(d.trends.empty());
  EXPECT_TRUE(AddToDraft(d, Fields(cv, "SV")).ok());
  ASSERT_EQ(d.trends.size(), 1u);
  EXPECT_EQ(d.trends[0].nameOfTrend, "FIC101.SV");
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(AddToDraft(d, Fields(dv, "ProcValue")).ok());
  EXPECT_EQ(d.trends.size(), 10u);  // a full page silently takes nothing
  // The grid has one row per trend. Column 1 shows the role, column 3 the unit passed in Fields,
  // and the first cell's background is a fixed colour.
  const Grid g = DraftGrid(d);
  ASSERT_EQ(g.rows.size(), 10u);
  EXPECT_EQ(g.columns[2].caption, "Имя тренда");
  EXPECT_EQ(g.rows[0][1].text, "CV");
  EXPECT_EQ(g.rows[0][3].text, "т/ч");
  EXPECT_EQ(g.rows[0][0].background, Colour::Rgb(166, 202, 240));
}

// An edit missing a field is refused and leaves the row as it was, while a full edit renames it.
// Deleting row 0 shifts the remaining trend to index 0.
TEST_F(TrendEditorsTest, EditingAndDeletingARow) {
  PageDraft d;
  AddToDraft(d, Fields(cv, "SV"));
  AddToDraft(d, Fields(mv, "ProcValue"));
  EXPECT_EQ(EditInDraft(d, 1, Fields(0, "SV")).text, kFillAllFields);
  EXPECT_EQ(d.trends[1].nameOfTrend, "FV101.ProcValue");
  EXPECT_TRUE(EditInDraft(d, 1, Fields(pov, "LabValue")).ok());
  EXPECT_EQ(d.trends[1].nameOfTrend, "LI300.LabValue");
  EXPECT_EQ(DeleteQuestion(d, 0), "Удалить тренд FIC101.SV?");
  DeleteFromDraft(d, 0);
  ASSERT_EQ(d.trends.size(), 1u);
  EXPECT_EQ(d.trends[0].varName, "LI300");
}

TEST_F(TrendEditorsTest, TrendEditorOpensOnTheTrendsRoleVariableAndAttribute) {
  PageDraft d;
  // Index 2 of the MV list is taken, so the editor must find the parameter by name rather than
  // default to the first entry.
  const std::string attr = ParameterChoices(kMV).at(2);
  AddToDraft(d, Fields(mv, attr.c_str()));
  const TrendEditorStart s = OpenTrendEditor(cat(), d.trends[0]);
  // Type 2 is MV in TypeChoices order, and mv is the only MV variable, so it sits at index 0.
  EXPECT_EQ(s.type, 2);
  ASSERT_EQ(s.variables, (std::vector<int>{mv}));
  EXPECT_EQ(s.variable, 0);
  ASSERT_GE(s.parameter, 0);
  EXPECT_EQ(s.parameters[static_cast<std::size_t>(s.parameter)], attr);
  // A variable no longer in the list: nothing selected, no parameters.
  d.trends[0].varOrder = 999;
  const TrendEditorStart gone = OpenTrendEditor(cat(), d.trends[0]);
  EXPECT_EQ(gone.variable, -1);
  EXPECT_TRUE(gone.parameters.empty());
}

// Page 1 gets one real trend and highlight 1 before the draft is taken. The draft then adds two
// rows that the page must not see until applied.
TEST_F(TrendEditorsTest, CancellingLeavesThePageAndSavingReplacesIt) {
  TPage& page = p1->trends.pages[1];
  addTrend(page, &p1->var(cv), "%", "", "ProcValue", 255);
  page.pickSeries = 1;
  PageDraft d = DraftOfPage(page, 1, 1, 1);
  AddToDraft(d, Fields(dv, "ActMode"));
  AddToDraft(d, Fields(pov, "SV"));
  EXPECT_EQ(page.numOfVar, 1);  // the copy is edited, not the page: a cancel changes nothing

  // ApplyDraft replaces the page's trends with the draft's three, indexed from 1. It keeps
  // pickSeries, leaves allInOneCheck off and gives each trend a series, which stays empty without
  // an archive.
  ApplyDraft(*p1, d);
  ASSERT_EQ(page.numOfVar, 3);
  EXPECT_EQ(page.variables[2]->nameOfTrend, "TI200.ActMode");
  EXPECT_EQ(page.variables[3]->variable, &p1->var(pov));
  EXPECT_EQ(page.pickSeries, 1);
  EXPECT_FALSE(page.allInOneCheck);
  EXPECT_TRUE(page.variables[1]->series != nullptr);  // reloaded (no archive: empty)
}

// A draft row whose variable is gone makes ApplyDraft throw. The page keeps its single trend, so
// the check runs before anything is replaced. Page 31 exists nowhere and gives its own exact
// message.
TEST_F(TrendEditorsTest, AChangeThatCannotBeAppliedKeepsTheOldPage) {
  TPage& page = p1->trends.pages[2];
  addTrend(page, &p1->var(cv), "%", "", "ProcValue", 255);
  PageDraft d = DraftOfPage(page, 1, 1, 2);
  AddToDraft(d, Fields(dv, "ProcValue"));
  d.trends[1].varOrder = 4242;  // its variable was removed meanwhile
  EXPECT_THROWS_MESSAGE(ApplyDraft(*p1, d), std::runtime_error,
                        R"(^Переменная .* удалена; страница трендов не изменена$)");
  EXPECT_EQ(page.numOfVar, 1);
  EXPECT_EQ(page.variables[1]->nameOfTrend, "FIC101.ProcValue");
  d.page = 31;
  EXPECT_THROWS_MESSAGE(ApplyDraft(*p1, d), std::runtime_error, test::Exactly("Нет страницы трендов"));
}

// The fixed seed keeps the draws repeatable. Over 200 swatches, each of the three low bytes stays
// at 254 or below and the top byte stays zero.
TEST_F(TrendEditorsTest, RandomSwatchChannelsStayBelow255) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    const uint32_t c = RandomSwatch(rng);
    EXPECT_LE(c & 0xFF, 254u);
    EXPECT_LE((c >> 8) & 0xFF, 254u);
    EXPECT_LE((c >> 16) & 0xFF, 254u);
    EXPECT_EQ(c >> 24, 0u);
  }
}

// Trend 1 has k 2 and a0 -40, so a stored 60 reads (60 + 40) / 2 = 50. Each column name is "PV",
// then the variable's Order, a dot and the attribute.
TEST_F(TrendEditorsTest, LegendGridShowsEngineeringValuesAndMissingColumns) {
  TPage& page = p1->trends.pages[1];
  addTrend(page, &p1->var(cv), "%", "прим.", "ProcValue", 0x0000FF);
  addTrend(page, &p1->var(mv), "т/ч", "", "SV", 0xFF0000);
  page.variables[1]->k = 2;
  page.variables[1]->a0 = -40;
  TrendPageInfo info = BuildTrendPageInfo(page, 1, 1, 1);
  ASSERT_EQ(info.trends.size(), 2u);
  EXPECT_EQ(info.trends[0].column, "PV" + std::to_string(p1->var(cv).Order) + ".ProcValue");

  // An archive whose header has the first trend's column only.
  const test::ScratchDir dir("legend");
  // The archive header lists SystemTime and only the first trend's column, prefixed with the
  // processor name, so MarkMissingColumns flags just the second trend.
  p1->archive.archName = (dir / "P1.arc").string();
  p1->archive.procName = "P1";
  std::ofstream(p1->archive.archName) << "SystemTime;P1." << info.trends[0].column << ";\r\n";
  MarkMissingColumns(*p1, info);
  EXPECT_FALSE(info.trends[0].columnMissing);
  EXPECT_TRUE(info.trends[1].columnMissing);

  // The newest stored values by trend: 60 for the first trend and none for the second.
  const std::vector<std::optional<double>> newest{60.0, std::nullopt};
  const Grid g = LegendGrid(info, newest);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(g.columns[3].caption, "Значение");
  // The trend was added with colour 0x0000FF and its swatch shows Rgb(255, 0, 0), so the low byte
  // is read as red.
  EXPECT_EQ(g.rows[0][0].background, Colour::Rgb(255, 0, 0));
  EXPECT_EQ(g.rows[0][1].text, "FIC101.ProcValue");
  EXPECT_EQ(g.rows[0][2].text, "CV");
  EXPECT_EQ(g.rows[0][3].text, "50");  // (60 + 40) / 2
  EXPECT_EQ(g.rows[0][5].text, "прим.");
  // A missing column shows kColumnMissingText with a warning icon and a hint naming the column.
  // Once the flag is cleared, the absent value shows "-".
  EXPECT_EQ(g.rows[1][3].text, std::string(kColumnMissingText));
  EXPECT_EQ(g.rows[1][1].icon, CellIcon::Warning);
  EXPECT_NE(g.rows[1][1].hint.find(info.trends[1].column), std::string::npos);
  info.trends[1].columnMissing = false;
  EXPECT_EQ(LegendGrid(info, newest).rows[1][3].text, "-");
}

}  // namespace
}  // namespace velmora::views
