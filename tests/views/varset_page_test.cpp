// Tests of the variable-set page: grids by role and parameter group, text colours, icons, editors.
#include "views/varset_page.h"

#include <gtest/gtest.h>

#include "views_fixture.h"

namespace velmora::views {
namespace {

// The colours the tests expect: black text, white backgrounds, and grey text for a CV's limits or
// setpoint when its optimisation direction does not use them.
constexpr Colour kBlack = Colour::Rgb(0, 0, 0);
constexpr Colour kWhite = Colour::Rgb(255, 255, 255);
constexpr Colour kGrey = Colour::Rgb(128, 128, 128);

// Column captions in grid order. Tabs can then be compared by header alone, without their rows.
std::vector<std::string> Captions(const Grid& g) {
  std::vector<std::string> out;
  for (const Column& c : g.columns) out.push_back(c.caption);
  return out;
}

// The cell of `row` under the column headed `caption`.
const Cell& At(const Grid& g, std::size_t row, std::string_view caption) {
  // Linear search by caption, so the first matching column wins. `rows.at(row)` throws when the
  // row is missing, so a short grid fails the test instead of reading past the end.
  for (std::size_t i = 0; i < g.columns.size(); ++i)
    if (g.columns[i].caption == caption) return g.rows.at(row).at(i);
  // An unknown caption throws with the caption as its message, so the failing test names the
  // column it could not find.
  throw std::out_of_range(std::string(caption));
}

class VarSetPageTest : public testing_views::TwoProcessorApp {
 protected:
  // Always renders set 1 of processor 1. `group[0]` chooses the parameter group for the MV and CV
  // tabs, and `group[1]` for the CV-calc, POV and DV tabs, as the tab test checks.
  PageSnapshot Build(bool colour_mode = false, std::array<int, 2> group = {0, 0}) {
    return BuildVarSetPage(*p1, p1->varsets[1], colour_mode, group);
  }
};

TEST_F(VarSetPageTest, HeaderAndOneRowPerMemberOfEachRoleInRoleListOrder) {
  // The two CVs get names below. `cv2` is created and listed before `cv1`, so the row order shows
  // that rows are not sorted by name.
  const int cv2 = Var(kCV), mv = Var(kMV), cv1 = Var(kCV), pov = Var(kPOV), dv = Var(kDV);
  // Created but never added to set 1, so the CV grids must still hold exactly two rows.
  Var(kCV);  // not a member
  p1->var(cv2).name = "TI-2";
  p1->var(cv1).name = "TI-1";
  TVarSet& set = Members({cv2, mv, cv1, pov, dv});
  set.status = kVarSetOn;
  set.ReqMode = kModeInactive;
  set.KPIVS = 73.9;
  const PageSnapshot page = Build();
  EXPECT_EQ(page.page, Page::VarSetRT);
  // `KPIVS` 73.9 is shown as "73", so the gauge drops the fraction rather than rounding to 74.
  // Only the requested mode is a drop-down, offering the two listed modes.
  EXPECT_EQ(page.header, (std::vector<HeaderField>{{"Имя набора переменных", "S1"},
                                                   {"Статус", "Включен"},
                                                   {"Активный режим", "Active"},
                                                   {"Запрашиваемый режим", "Inactive", HeaderKind::DropDown,
                                                    {"Active", "Inactive"}},
                                                   {"KPI", "73", HeaderKind::Gauge, {}}}));
  ASSERT_EQ(page.grids.size(), 5u);
  // Expected row counts per grid, indexed by grid constant. Each CV appears in both the CV grid
  // and the CV-calc grid, giving 2 and 2. The loop relies on `kMVGrid`..`kDVGrid` being
  // consecutive indices into `page.grids`.
  const std::size_t rows[] = {1, 2, 2, 1, 1};
  for (int g = kMVGrid; g <= kDVGrid; ++g) EXPECT_EQ(page.grids[g].rows.size(), rows[g]) << g;
  // Row 0 of the CV grid and row 1 of the calc grid name the two CVs in member-list order: "TI-2"
  // before "TI-1".
  EXPECT_EQ(page.grids[kCVGrid].rows[0][0].text, "TI-2");
  EXPECT_EQ(page.grids[kCVCalcGrid].rows[1][0].text, "TI-1");
}

TEST_F(VarSetPageTest, ColumnsOfEachGridAndGroup) {
  using Captions_ = std::vector<std::string>;
  // State columns shared as the tail of group 0 for the MV, CV and CV-calc grids.
  const Captions_ state{"Ед.Изм.",
                        "Статус",
                        "Активный режим",
                        "Запрашиваемый режим",
                        "Установившийся режим",
                        "Значимость",
                        "Время ожидания (Значимость)"};
  // Prepends the two fixed columns (name, description) to every caption list and appends `tail`.
  // Each expected list therefore starts with "Имя", "Описание".
  const auto with = [](Captions_ head, const Captions_& tail) {
    head.insert(head.begin(), {"Имя", "Описание"});
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The CV and CV-calc grids share one tuning group.
  const Captions_ cv_tuning =
      with({"Постоянная времени фильтра", "Время усреднения", "Kd", "Приоритет CV"}, {});
  struct Case {
    VarSetGrid grid;
    int group;
    Captions_ captions;
  };
  const Case cases[] = {
      {kMVGrid, 0, with({"Выходное значение", "Установившееся значение", "Шаг", "LL", "HL"}, state)},
      {kMVGrid, 1,
       with({"Макс. шаг вверх", "Макс. шаг вниз", "Ограничение по мин. шагу", "Мин. шаг", "Приоритет MV",
             "Время ожидания (Значимость)"},
            {})},
      {kCVGrid, 0, with({"Текущее значение", "Установившееся значение", "LL", "Уставка", "HL"}, state)},
      {kCVGrid, 1, cv_tuning},
      {kCVCalcGrid, 0, with({"Расчетное значение", "Установившееся значение", "LL", "Уставка", "HL"}, state)},
      {kCVCalcGrid, 1, cv_tuning},
      {kPOVGrid, 0,
       with({"Прогнозируемое значение", "Установившееся значение", "Измеренное значение", "Ед.Изм.", "Статус",
             "Активный режим", "Запрашиваемый режим", "Установившийся режим", "Значимость",
             "Время ожидания (Значимость)"},
            {})},
      {kPOVGrid, 1, with({"Ед.Изм.", "Время ожидания (Значимость)"}, {})},
      {kDVGrid, 0,
       with({"Измеренное значение", "Смещение", "Ед.Изм.", "Статус", "Активный режим", "Запрашиваемый режим",
             "Значимость", "Время ожидания (Значимость)"},
            {})},
      {kDVGrid, 1, with({"Постоянная фильтра", "Ед.Изм.", "Время ожидания (Значимость)"}, {})},
  };
  for (const Case& c : cases) {
    const std::vector<Column> columns = VarSetColumns(c.grid, c.group);
    std::vector<std::string> captions;
    for (const Column& col : columns) captions.push_back(col.caption);
    EXPECT_EQ(captions, c.captions) << c.grid << "/" << c.group;
    for (std::size_t i = 0; i < columns.size(); ++i)
      EXPECT_EQ(columns[i].width, i == 0 ? 150 : i == 1 ? 300 : 80) << c.grid << "/" << c.group << " " << i;
  }
}

TEST_F(VarSetPageTest, EachTabFollowsItsOwnGroup) {
  // One member per role, so every grid has at least one row. The CV fills both CV grids.
  Members({Var(kMV), Var(kCV), Var(kPOV), Var(kDV)});
  const PageSnapshot control = Build(false, {0, 0});
  const PageSnapshot calc_tuning = Build(false, {0, 1});
  // With `group[0]` unchanged, the MV and CV grids must be identical cells included, even though
  // `group[1]` switched.
  EXPECT_EQ(calc_tuning.grids[kMVGrid], control.grids[kMVGrid]);
  EXPECT_EQ(calc_tuning.grids[kCVGrid], control.grids[kCVGrid]);
  // Column counts are the 2 fixed columns plus the tuning group: 2+4 for CV-calc, 2+2 for POV and
  // 2+3 for DV.
  EXPECT_EQ(calc_tuning.grids[kCVCalcGrid].columns.size(), 6u);
  EXPECT_EQ(calc_tuning.grids[kPOVGrid].columns.size(), 4u);
  EXPECT_EQ(calc_tuning.grids[kDVGrid].columns.size(), 5u);
  for (int g = kMVGrid; g <= kDVGrid; ++g)
    EXPECT_EQ(calc_tuning.grids[g].rows.at(0).size(), calc_tuning.grids[g].columns.size()) << g;
  const PageSnapshot control_tuning = Build(false, {1, 0});
  // Switching `group[0]` to 1 gives the MV tab the group-1 columns while the DV tab stays as in
  // `control`.
  EXPECT_EQ(Captions(control_tuning.grids[kMVGrid]), Captions(Grid{VarSetColumns(kMVGrid, 1), {}}));
  EXPECT_EQ(control_tuning.grids[kDVGrid], control.grids[kDVGrid]);
}

TEST_F(VarSetPageTest, ValuesInTheirFormats) {
  const int mv = Var(kMV), cv = Var(kCV), dv = Var(kDV), pov = Var(kPOV);
  TVar& m = p1->var(mv);
  m.comment = "Расход пара";
  m.unitstr = "т/ч";
  m.CalcValue = 12.3456;
  m.ControlMin = -1;
  m.ControlMax = 1e3;
  m.SSdetected = true;
  m.varStatus = kVarStatusOk;
  m.MoveControl = true;
  m.priority = 3;
  TVar& c = p1->var(cv);
  c.ProcValue = 0.5;
  c.SV = 7;
  c.TimeFilter = 15;
  c.averageTime = 2.25;
  c.priorityCV = 2;
  p1->var(dv).TimeFilter = 4;
  p1->var(pov).predictionValue = -3.14159;
  // Only the MV is flagged essential, so its "Значимость" reads "Да" and the CV's reads "Нет".
  Members({mv, cv, dv, pov}, {mv});
  const PageSnapshot page = Build();
  const Grid& mvg = page.grids[kMVGrid];
  EXPECT_EQ(At(mvg, 0, "Описание").text, "Расход пара");
  // Reals show three decimals with a comma separator and no digit grouping: 12.3456 gives "12,346"
  // and 1e3 gives "1000,000".
  EXPECT_EQ(At(mvg, 0, "Выходное значение").text, "12,346");
  EXPECT_EQ(At(mvg, 0, "LL").text, "-1,000");
  EXPECT_EQ(At(mvg, 0, "HL").text, "1000,000");
  EXPECT_EQ(At(mvg, 0, "Ед.Изм.").text, "т/ч");
  EXPECT_EQ(At(mvg, 0, "Статус").text, VarStatusText(kVarStatusOk));
  // The boolean `SSdetected` is written as "true", not as "Да".
  EXPECT_EQ(At(mvg, 0, "Установившийся режим").text, "true");
  EXPECT_EQ(At(mvg, 0, "Значимость").text, "Да");
  EXPECT_EQ(At(mvg, 0, "Время ожидания (Значимость)").text, "--");
  EXPECT_EQ(At(page.grids[kCVGrid], 0, "Уставка").text, "7,000");
  EXPECT_EQ(At(page.grids[kCVGrid], 0, "Значимость").text, "Нет");
  // The same CV shows its setpoint "7,000" in the CV grid, but the calc grid shows "--" for it.
  EXPECT_EQ(At(page.grids[kCVCalcGrid], 0, "Уставка").text, "--");
  EXPECT_EQ(At(page.grids[kPOVGrid], 0, "Прогнозируемое значение").text, "-3,142");
  EXPECT_EQ(At(page.grids[kPOVGrid], 0, "Установившийся режим").text, "--");

  const PageSnapshot tuning = Build(false, {1, 1});
  EXPECT_EQ(At(tuning.grids[kMVGrid], 0, "Ограничение по мин. шагу").text, "true");
  EXPECT_EQ(At(tuning.grids[kMVGrid], 0, "Приоритет MV").text, "3");
  // `TimeFilter` 15 prints as the integer "15" in the CV tuning group, while the DV's `TimeFilter`
  // 4 prints as "4,000". The format depends on the grid, not on the field.
  EXPECT_EQ(At(tuning.grids[kCVCalcGrid], 0, "Постоянная времени фильтра").text, "15");
  EXPECT_EQ(At(tuning.grids[kCVCalcGrid], 0, "Время усреднения").text, "2,250");
  EXPECT_EQ(At(tuning.grids[kCVCalcGrid], 0, "Kd").text, "--");
  EXPECT_EQ(At(tuning.grids[kDVGrid], 0, "Постоянная фильтра").text, "4,000");
}

// A CV's limits are black only in LIM, its setpoint only in SV; an MV's always.
TEST_F(VarSetPageTest, LimitAndSetpointTextColoursByDirection) {
  struct Case {
    uint8_t role;
    uint8_t direction;
    Colour limits, setpoint;
  };
  const Case cases[] = {
      {kCV, kOptLim, kBlack, kGrey}, {kCV, kOptSV, kGrey, kBlack},   {kCV, kOptMin, kGrey, kGrey},
      {kCV, kOptMax, kGrey, kGrey},  {kMV, kOptMin, kBlack, kBlack},
  };
  for (const Case& c : cases) {
    const int n = Var(c.role);
    p1->var(n).OptimizationDirect = c.direction;
    Members({n});
    const PageSnapshot page = Build();
    // A CV has rows in both CV grids, so both must colour its limits and setpoint the same way.
    const std::vector<int> grids =
        c.role == kCV ? std::vector<int>{kCVGrid, kCVCalcGrid} : std::vector<int>{kMVGrid};
    for (int g : grids) {
      const Grid& grid = page.grids[g];
      // Every case adds a new variable to set 1 without clearing it, so rows pile up and the
      // current case's variable is the last row.
      const std::size_t row = grid.rows.size() - 1;
      EXPECT_EQ(At(grid, row, "LL").foreground, c.limits) << int(c.direction) << " grid " << g;
      EXPECT_EQ(At(grid, row, "HL").foreground, c.limits) << int(c.direction) << " grid " << g;
      if (c.role == kCV) {
        EXPECT_EQ(At(grid, row, "Уставка").foreground, c.setpoint) << int(c.direction) << " grid " << g;
      }
      // The steady-state value stays black whatever the direction.
      EXPECT_EQ(At(grid, row, "Установившееся значение").foreground, kBlack) << "grid " << g;
    }
  }
}

TEST_F(VarSetPageTest, StatusIconAndHintInTheFirstCell) {
  // Status 0 and 1 show no icon, 2 through 100 show a warning, and 101 and 102 show a message.
  const std::tuple<uint8_t, CellIcon> cases[] = {
      {0, CellIcon::None},      {1, CellIcon::None},      {2, CellIcon::Warning},  {7, CellIcon::Warning},
      {100, CellIcon::Warning}, {101, CellIcon::Message}, {102, CellIcon::Message}};
  std::vector<int> vars;
  for (const auto& [status, icon] : cases) {
    vars.push_back(Var(kDV));
    p1->var(vars.back()).varStatus = status;
  }
  TVarSet& set = p1->varsets[1];
  // Members are added one by one and the role lists are then rebuilt, the same steps `Members`
  // performs, so all seven DVs get rows in creation order.
  for (int n : vars) AddMember(set, n, p1->var(n).Order);
  InitProcessorRecords(*p1);
  const Grid dvg = Build().grids[kDVGrid];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto [status, icon] = cases[i];
    EXPECT_EQ(dvg.rows[i][0].icon, icon) << int(status);
    // Only status 0 leaves the hint empty. Status 1 has a hint text but no icon.
    EXPECT_EQ(dvg.rows[i][0].hint, status == 0 ? "" : VarStatusText(status)) << int(status);
    // The icon belongs to the first cell only.
    EXPECT_EQ(dvg.rows[i][1].icon, CellIcon::None);
  }
}

TEST_F(VarSetPageTest, RowsPaintedByTheVariablesModeInColourModeFixedColumnsAlwaysWhite) {
  // Mode 9 is not one of the named modes and falls back to a white background.
  const std::pair<uint8_t, Colour> cases[] = {{kModeActive, Colour::Rgb(200, 252, 202)},
                                              {kModeInactive, Colour::Rgb(252, 200, 200)},
                                              {kModeStandby, Colour::Rgb(200, 243, 252)},
                                              {9, kWhite}};
  std::vector<int> vars;
  // `Var` sets both the active and requested mode, so this test cannot tell which of them picks
  // the colour.
  for (const auto& [mode, colour] : cases) vars.push_back(Var(kMV, mode));
  TVarSet& set = p1->varsets[1];
  for (int n : vars) AddMember(set, n, p1->var(n).Order);
  InitProcessorRecords(*p1);
  for (bool colour_mode : {true, false}) {
    const Grid mvg = Build(colour_mode).grids[kMVGrid];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Colour want = colour_mode ? cases[i].second : kWhite;
      for (std::size_t c = 0; c < mvg.rows[i].size(); ++c) {
        // With colour mode off every cell is white. With it on, the name and description cells
        // stay white and the rest take the mode colour. Text stays black in both.
        EXPECT_EQ(mvg.rows[i][c].background, c < 2 ? kWhite : want) << int(cases[i].first) << " column " << c;
        EXPECT_EQ(mvg.rows[i][c].foreground, kBlack);
      }
    }
  }
}

TEST_F(VarSetPageTest, EditorsByColumnDirectionAndSetMode) {
  const int mv = Var(kMV), lim = Var(kCV), sv = Var(kCV);
  p1->var(lim).OptimizationDirect = kOptLim;
  p1->var(sv).OptimizationDirect = kOptSV;
  TVarSet& set = Members({mv, lim, sv});
  for (uint8_t mode : {kModeActive, kModeInactive}) {
    set.ActMode = mode;
    // When the set is inactive, number editors are withheld, while the mode and essential lists
    // stay editable.
    const bool numbers = mode != kModeInactive;
    const EditorKind number = numbers ? EditorKind::Number : EditorKind::None;
    const PageSnapshot control = Build();
    const Grid& mvg = control.grids[kMVGrid];
    const Grid& cvg = control.grids[kCVGrid];
    EXPECT_EQ(At(mvg, 0, "LL").editor, number);
    EXPECT_EQ(At(mvg, 0, "HL").editor, number);
    EXPECT_EQ(At(mvg, 0, "Запрашиваемый режим").editor, EditorKind::ModeList);
    EXPECT_EQ(At(mvg, 0, "Значимость").editor, EditorKind::EssentialList);
    EXPECT_EQ(At(mvg, 0, "Выходное значение").editor, EditorKind::None);
    EXPECT_EQ(At(cvg, 0, "LL").editor, number);
    // Row 0 is the LIM CV, which edits its limits but not its setpoint. Row 1 is the SV CV, which
    // is the reverse.
    EXPECT_EQ(At(cvg, 0, "Уставка").editor, EditorKind::None);
    EXPECT_EQ(At(cvg, 1, "HL").editor, EditorKind::None);
    EXPECT_EQ(At(cvg, 1, "Уставка").editor, number);
    const Grid mv_tuning = Build(false, {1, 0}).grids[kMVGrid];
    for (const char* caption : {"Макс. шаг вверх", "Макс. шаг вниз", "Мин. шаг"})
      EXPECT_EQ(At(mv_tuning, 0, caption).editor, number) << caption;
    // The MV priority is never editable, in either set mode.
    EXPECT_EQ(At(mv_tuning, 0, "Приоритет MV").editor, EditorKind::None);
  }
}

}  // namespace
}  // namespace velmora::views
