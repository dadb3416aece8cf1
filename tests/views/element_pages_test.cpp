// Tests of the element pages: the processor page (sets, inferentials, watchdogs, the chart's
// points), the economic-function page with its laboratory history, and the OPC view.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "history/stage_timing.h"
#include "views/console_view.h"
#include "views/ef_page.h"
#include "views/lab_history.h"
#include "views/opc_view_page.h"
#include "views/processor_page.h"
#include "views/varset_page.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

using Texts = std::vector<std::string>;

// Helpers that pull out cell texts, column captions and column widths, so whole rows and headers
// compare at once.
Texts TextsOf(const std::vector<Cell>& row) {
  Texts out;
  for (const Cell& c : row) out.push_back(c.text);
  return out;
}

Texts Captions(const Grid& g) {
  Texts out;
  for (const Column& c : g.columns) out.push_back(c.caption);
  return out;
}

std::vector<int> Widths(const Grid& g) {
  std::vector<int> out;
  for (const Column& c : g.columns) out.push_back(c.width);
  return out;
}

class ElementPagesTest : public testing_views::TwoProcessorApp {
 protected:
  // An economic function of processor 1 whose output variable is of kind `io`.
  TEF& EFWithOutput(int pos, const char* name, uint8_t io) {
    // Reuses the function at pos if it exists, otherwise adds one; its output is a new POV
    // variable of kind io, linked by position in outputID and by Order in OutputOrder.
    TEF& ef = pos <= p1->EFN() ? p1->efs[pos] : AddEF(*p1, pos);
    ef.name = name;
    const int out = Var(kPOV);
    p1->var(out).io = io;
    ef.outputID = out;
    ef.OutputOrder = p1->var(out).Order;
    return ef;
  }
};

TEST_F(ElementPagesTest, ProcessorHeaderTabsAndSetRows) {
  p1->status = kProcOn;
  p1->ReqMode = kModeStandby;
  p1->KPIPr = 87.9;
  TVarSet& s1 = p1->varsets[1];
  s1.comment = "Верх колонны";
  s1.status = kVarSetOn;
  s1.KPIVS = 66.666;
  s1.VSEssential = 1;
  p1->varsets[2].status = kVarSetNoMV;
  // Built without colour mode.
  const PageSnapshot page = BuildProcessorPage(*p1, false);
  EXPECT_EQ(page.page, Page::ProcRT);
  // The KPI of 87.9 shows as "87", its whole part; the requested-mode drop-down here offers only
  // Standby.
  EXPECT_EQ(page.header,
            (std::vector<HeaderField>{{"Имя контроллера", "P1"},
                                      {"Статус", "Включен"},
                                      {"Активный режим", "Active"},
                                      {"Запрашиваемый режим", "Standby", HeaderKind::DropDown, {"Standby"}},
                                      {"KPI", "87", HeaderKind::Gauge, {}},
                                      {"Нет связи с OPC", "0"}}));
  Texts tabs;
  for (const PageTab& t : page.tabs) tabs.push_back(t.caption);
  EXPECT_EQ(tabs, (Texts{"Наборы переменных", "Косвенные измерения", "Матрица управлений", "Диагностика",
                         "Сторожевые таймеры", "Тренды", "Прогноз"}));
  // Five grids spread over the tabs; the constants name them.
  ASSERT_EQ(page.grids.size(), 5u);
  const Grid& sets = page.grids[kSetsGrid];
  EXPECT_EQ(sets.tab, kSetsTab);
  EXPECT_EQ(Captions(sets), (Texts{"Имя", "Описание", "Статус", "Активный режим", "Запрашиваемый режим",
                                   "Значимость", "KPI"}));
  EXPECT_EQ(Widths(sets), (std::vector<int>{150, 450, 80, 80, 80, 80, 80}));
  ASSERT_EQ(sets.rows.size(), 2u);
  // KPIVS 66.666 shows as "66,67" with two decimals and a comma, and essential 1 shows as "Да".
  EXPECT_EQ(TextsOf(sets.rows[0]), (Texts{"S1", "Верх колонны", "Включен", "Active", "Active", "Да", "66,67"}));
  EXPECT_EQ(sets.rows[0][4].editor, EditorKind::ModeList);
  EXPECT_EQ(sets.rows[0][5].editor, EditorKind::EssentialList);
  // The second set, left at the default, shows "Нет".
  EXPECT_EQ(sets.rows[1][5].text, "Нет");
  // A set without an active MV is flagged; one in order is not.
  EXPECT_EQ(sets.rows[0][0].icon, CellIcon::None);
  EXPECT_EQ(sets.rows[0][0].hint, "");
  EXPECT_EQ(sets.rows[1][0].icon, CellIcon::Message);
  EXPECT_EQ(sets.rows[1][0].hint, "Нет MV!");
}

TEST_F(ElementPagesTest, SetRowsFollowTheirModeOnlyInColourMode) {
  // Each mode has its row colour; an unknown mode, 9, gets the default colour.
  const std::pair<uint8_t, Colour> cases[] = {{kModeActive, kActiveColour},
                                              {kModeInactive, kInactiveColour},
                                              {kModeStandby, kStandbyColour},
                                              {9, Colour{}}};
  for (const auto& [mode, colour] : cases) {
    p1->varsets[2].ActMode = mode;
    for (bool colour_mode : {true, false}) {
      const Grid sets = BuildProcessorPage(*p1, colour_mode).grids[kSetsGrid];
      // Every cell of the row is coloured in colour mode, and none outside it.
      for (const Cell& c : sets.rows[1]) EXPECT_EQ(c.background, colour_mode ? colour : Colour{}) << int(mode);
    }
  }
}

// Three processors, the middle one without active sets: its row carries the message icon and the
// status text, whichever processor the tree has selected.
TEST_F(ElementPagesTest, ThreeProcessorsOneWithoutActiveSets) {
  TProcessor& p3 = AddProcessor(*app, 3);
  p3.name = "P3";
  p2->status = kProcNoActiveSets;
  ConsoleView view;
  view.front = Page::ApplicationRT;
  for (int selected : {1, 2, 3}) {
    // The selection changes which processor is current, but the grid is the application's, so the
    // rows must not change.
    Select(ctx, kSelProcessor, 1, selected, 0);
    // The front page is set again before each build so the application grid is built whatever
    // Select left.
    view.front = Page::ApplicationRT;
    const Grid g = BuildFrontPage(ctx, view).grids.at(0);
    ASSERT_EQ(g.rows.size(), 3u);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(g.rows[r][0].icon, r == 1 ? CellIcon::Message : CellIcon::None) << selected;
      EXPECT_EQ(g.rows[r][0].hint, r == 1 ? "Нет активных наборов!" : "") << selected;
    }
  }
}

TEST_F(ElementPagesTest, InferentialsSplitByTheKindOfTheirOutput) {
  // The Lab output goes to the lab grid; EF and Calc outputs, and a function whose output is
  // missing, go to the economic grid.
  TEF& lab = EFWithOutput(1, "AI201_VA", kKindLab);
  lab.comment = "Анализатор";
  lab.OptimizationDirect = kOptMin;
  lab.DirectionInUse = true;
  // The direction text shows even without DirectionInUse.
  EFWithOutput(2, "COST", kKindEF).OptimizationDirect = kOptMax;
  EFWithOutput(3, "CALC", kKindCalc);
  // outputID 99 points past the variables; its row still appears, with the name alone.
  TEF& orphan = AddEF(*p1, 4);  // its output variable is gone
  orphan.name = "LOST";
  orphan.outputID = 99;
  const PageSnapshot page = BuildProcessorPage(*p1, true);
  const Grid& labs = page.grids[kLabGrid];
  const Grid& econ = page.grids[kEFGrid];
  EXPECT_EQ(labs.caption, "Лабораторные измерения");
  EXPECT_EQ(econ.caption, "Экономические функции");
  for (const Grid* g : {&labs, &econ}) {
    EXPECT_EQ(g->tab, kEFTab);
    EXPECT_EQ(Captions(*g), (Texts{"Имя", "Описание", "Тип", "Направление оптимизации", "Статус",
                                   "Активный режим", "Запрашиваемый режим"}));
    EXPECT_EQ(Widths(*g), (std::vector<int>{60, 450, 80, 80, 80, 80, 80}));
  }
  ASSERT_EQ(labs.rows.size(), 1u);
  EXPECT_EQ(TextsOf(labs.rows[0]),
            (Texts{"AI201_VA", "Анализатор", "Lab", "минимум", "-", "Active", "Active"}));
  ASSERT_EQ(econ.rows.size(), 3u);
  // An empty comment shows as a fixed description text.
  EXPECT_EQ(TextsOf(econ.rows[0]), (Texts{"COST", "Косвенное измерение", "EF", "максимум", "--",
                                          "Inactive", "Inactive"}));
  EXPECT_EQ(econ.rows[1][2].text, "Calc");
  EXPECT_EQ(econ.rows[2][0].text, "LOST");
  // Element rows of these grids keep the ordinary look even in colour mode.
  for (const Cell& c : econ.rows[0]) EXPECT_TRUE(c.background.none);
}

TEST_F(ElementPagesTest, WatchdogGridsBlackOnWhiteUnderALightBlueHeader) {
  // The source column shows the server name, not its alias.
  AddServer(*p1, 1).name = "sim:fractionator";
  p1->servers[0].alias = "Симулятор";
  p1->WDServerID = 1;
  p1->IsAliveTag = "WD.IsAlive";
  p1->ItIsAliveTag = "WD.ItIsAlive";
  p1->AliveTime = 2.5;
  // The MV that the watchdog link below watches.
  const int mv = Var(kMV);
  p1->var(mv).name = "FC101";
  p1->var(mv).comment = "Расход флегмы";
  p1->var(mv).ReqMode = kModeStandby;
  TWDLink& wd = AddWDLink(*p1, 1);
  wd.VarID = mv;
  wd.ServerID = 1;
  wd.Tag = "FC101.WD";
  wd.TagReqMode = "FC101.REQ";
  wd.Action = kWDShedController;
  wd.PrevValue = 11;
  AddWDLink(*p1, 2).ServerID = 7;  // no such variable nor server: blanks, no crash

  // The lag of the echoed counter: 0 while the echo keeps up, 99 right after the counter wraps.
  const std::tuple<int32_t, int32_t, const char*> lags[] = {{5, 4, "0"}, {1, 99, "99"}, {0, 0, "1"}, {7, 2, "4"}};
  // The four cases fit |isAlive - heIsAlive - 1|: 5 and 4 give 0, 7 and 2 give 4, 0 and 0 give 1,
  // and 1 and 99 give 99.
  for (const auto& [is_alive, he_is_alive, lag] : lags) {
    p1->isAlive = is_alive;
    p1->heIsAlive = he_is_alive;
    const Grid g = BuildProcessorPage(*p1, false).grids[kProcWDGrid];
    ASSERT_EQ(g.rows.size(), 1u);
    // The row is named after the processor with ".WD", and AliveTime 2.5 shows as "2,5".
    EXPECT_EQ(TextsOf(g.rows[0]),
              (Texts{"P1.WD", "sim:fractionator", "WD.IsAlive", "WD.ItIsAlive", lag, "2,5"}));
  }
  // Built in colour mode, to show the colour mode does not change these grids.
  const PageSnapshot page = BuildProcessorPage(*p1, true);
  const Grid& proc_wd = page.grids[kProcWDGrid];
  EXPECT_EQ(Captions(proc_wd), (Texts{"Имя", "Источник", "Тэг IsAlive", "Тэг ItIsAlive", "Время ожидания связи",
                                      "Предельное время ожидания связи"}));
  const Grid& mv_wd = page.grids[kMVWDGrid];
  EXPECT_EQ(Captions(mv_wd), (Texts{"Переменная", "Комментарий", "Источник", "Тэг сторожа(чтение)",
                                    "Тэг запрос на включение(запись)", "Действие", "Значение (чтение)",
                                    "Значение (запись)"}));
  ASSERT_EQ(mv_wd.rows.size(), 2u);
  EXPECT_EQ(TextsOf(mv_wd.rows[0]), (Texts{"FC101", "Расход флегмы", "sim:fractionator", "FC101.WD", "FC101.REQ",
                                           "ShedController", "11", "2"}));
  // The link without variable and server keeps its row: blank texts, the default action and a read
  // value of 0.
  EXPECT_EQ(TextsOf(mv_wd.rows[1]), (Texts{"", "", "", "", "", "Ignore", "0", ""}));
  // Both watchdog grids use the same fixed colours for every cell, whatever the mode.
  for (const Grid* g : {&proc_wd, &mv_wd}) {
    EXPECT_EQ(g->tab, kWatchdogTab);
    EXPECT_EQ(g->headerBackground, Colour::Rgb(176, 176, 255));
    for (const auto& row : g->rows)
      for (const Cell& c : row) {
        EXPECT_EQ(c.background, Colour::Rgb(255, 255, 255));
        EXPECT_EQ(c.foreground, Colour::Rgb(0, 0, 0));
      }
  }
}

// The chart takes every kept point when the page opens, then only the new ones.
TEST_F(ElementPagesTest, DiagnosticsChartTakesItsPointsOnce) {
  TTimeDiag& diag = p1->diag;
  const TimePoint t0 = std::chrono::sys_days{std::chrono::year{2026} / 12 / 12} + std::chrono::hours{9};
  // One cycle: the start time and four part timings ms + 0 to ms + 3, recorded by writeSeries.
  auto cycle = [&](TimePoint at, int32_t ms) {
    diag.start = at;
    for (int p = 0; p < 4; ++p) diag.TimeList[static_cast<std::size_t>(p)] = ms + p;
    writeSeries(diag);
  };
  cycle(t0, 10);
  cycle(t0 + std::chrono::seconds(1), 20);

  // The cursor remembers what the chart already holds, so later builds send only what is new.
  DiagCursor cursor;
  // The first build resets the chart and sends both kept cycles for each of the four parts.
  ChartDelta d = BuildProcessorPage(*p1, false, &cursor).chart;
  EXPECT_TRUE(d.reset);
  ASSERT_EQ(d.series.size(), 4u);
  const Texts titles{"OPCRead", "Status", "Execute", "OPCWrite"};
  const Colour colours[] = {Colour::Rgb(255, 0, 0), Colour::Rgb(0, 128, 0), Colour::Rgb(0, 0, 0),
                            Colour::Rgb(128, 0, 0)};
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(d.series[p].title, titles[p]);
    EXPECT_EQ(d.series[p].colour, colours[p]);
    ASSERT_EQ(d.series[p].points.size(), 2u);
    EXPECT_EQ(d.series[p].points[1].y, 20 + static_cast<double>(p));
    // x advances by 1 for the one second between the two cycles.
    EXPECT_EQ(d.series[p].points[1].x - d.series[p].points[0].x, 1.0);
  }

  d = BuildProcessorPage(*p1, false, &cursor).chart;
  EXPECT_FALSE(d.reset);
  EXPECT_TRUE(d.series[0].points.empty()) << "nothing new";

  cycle(t0 + std::chrono::seconds(2), 30);
  // Two cycles with the same start are both new; the cursor does not skip the second.
  cycle(t0 + std::chrono::seconds(2), 40);  // two cycles at one time both arrive
  d = BuildProcessorPage(*p1, false, &cursor).chart;
  EXPECT_FALSE(d.reset);
  ASSERT_EQ(d.series[3].points.size(), 2u);
  // Part 3 adds 3 to the cycle's ms: 30 gives 33 and 40 gives 43.
  EXPECT_EQ(d.series[3].points[0].y, 33);
  EXPECT_EQ(d.series[3].points[1].y, 43);
  cycle(t0 + std::chrono::seconds(2), 50);
  d = BuildProcessorPage(*p1, false, &cursor).chart;
  ASSERT_EQ(d.series[0].points.size(), 1u);
  // Only the cycle recorded after the last build arrives.
  EXPECT_EQ(d.series[0].points[0].y, 50);

  // Another processor, or a clock set back: the chart starts again.
  EXPECT_TRUE(BuildProcessorPage(*p2, false, &cursor).chart.reset);
  // The cursor now follows P2, so coming back to P1 resets the chart.
  EXPECT_TRUE(BuildProcessorPage(*p1, false, &cursor).chart.reset);
  cycle(t0 - std::chrono::hours(1), 5);
  // A cycle that starts before the last one resets the chart again and sends all six kept cycles:
  // two, then three, then this one.
  d = BuildProcessorPage(*p1, false, &cursor).chart;
  EXPECT_TRUE(d.reset);
  EXPECT_EQ(d.series[0].points.size(), 6u);
  // A part index outside the four series still gets a colour.
  EXPECT_EQ(DiagPartColour(10), Colour::Rgb(255, 255, 0));
}

TEST_F(ElementPagesTest, EconomicFunctionPageOfALabOutput) {
  TEF& ef = EFWithOutput(1, "AI201_VA", kKindLab);
  TVar& out = p1->var(ef.outputID);
  out.name = "AI201_VA";
  out.comment = "Качество";
  // A current value is shown with three decimals: 1.23456 becomes "1,235".
  out.ProcValue = 1.23456;
  out.SSvalue = std::numeric_limits<double>::quiet_NaN();
  out.LabHiLimit = 2.5;
  out.LabLoLimit = 0.1;
  out.LabTime = "12.12.2026 9:05:07";
  out.LabLastValue = 1.125;
  // Two terms: a CV with an infinite value and an MV.
  const int t1 = Var(kCV), t2 = Var(kMV);
  p1->var(t1).name = "TI204";
  p1->var(t1).ProcValue = std::numeric_limits<double>::infinity();
  p1->var(t2).name = "FC101";
  ResizeTerms(ef, 2);
  ef.PVID = {t1, t2};
  ef.K = {0.125, -3};
  // The free term shows with three decimals, "4,568", while K shows as given, "0,125" and "-3".
  ef.c = 4.56789;
  ef.OptimizationDirect = kOptMax;
  ef.DirectionInUse = true;
  ef.status = kEFOk;
  ef.ActMode = kModeStandby;
  ef.ReqMode = kModeInactive;

  const PageSnapshot page = BuildEFPage(*p1, ef, LabHistoryState{});
  EXPECT_EQ(page.page, Page::EstSheet);
  ASSERT_EQ(page.header.size(), 6u);
  EXPECT_EQ(page.header[0], (HeaderField{"Имя переменной", "AI201_VA"}));
  // The direction drop-down lists not optimising, minimum and maximum; DirectionInUse true shows
  // as "Вкл".
  EXPECT_EQ(page.header[1], (HeaderField{"Способ оптимизации", "искать максимум", HeaderKind::DropDown,
                                         {"не оптимизировать", "искать минимум", "искать максимум"}}));
  EXPECT_EQ(page.header[2], (HeaderField{"Оптимизация", "Вкл", HeaderKind::DropDown, {"Вкл", "Откл"}}));
  EXPECT_EQ(page.header[3].caption, "Статус");
  EXPECT_EQ(page.header[4], (HeaderField{"Текущий режим", "Inactive"}));
  EXPECT_EQ(page.header[5],
            (HeaderField{"Запрашиваемый режим", "Inactive", HeaderKind::DropDown, {"Active", "Inactive"}}));
  ASSERT_EQ(page.tabs.size(), 3u);
  // A Lab output makes the history tab visible.
  EXPECT_TRUE(page.tabs[kEFHistoryTab].visible);

  const Grid& output = page.grids[kEFOutputGrid];
  EXPECT_EQ(output.caption, "Расчетное значение");
  EXPECT_EQ(Captions(output), (Texts{"Имя", "Описание", "Текущее значение", "Установившееся значение"}));
  ASSERT_EQ(output.rows.size(), 1u);
  EXPECT_EQ(TextsOf(output.rows[0]), (Texts{"AI201_VA", "Качество", "1,235", "NaN"}));
  const Grid& terms = page.grids[kEFTermsGrid];
  EXPECT_EQ(terms.caption, "Переменные");
  ASSERT_EQ(terms.rows.size(), 2u);
  // The infinite value shows as "INF", and the steady value left at 0 shows as "0,000".
  EXPECT_EQ(TextsOf(terms.rows[0]), (Texts{"TI204", "", "INF", "0,000"}));
  const Grid& lab = page.grids[kEFLabGrid];
  EXPECT_EQ(lab.caption, "Лабораторный анализ");
  EXPECT_EQ(Captions(lab), (Texts{"Верхний предел", "Нижний предел", "Время последнего анализа", "Значение"}));
  ASSERT_EQ(lab.rows.size(), 1u);
  // The lab row shows both limits, the stored time text and the last lab value.
  EXPECT_EQ(TextsOf(lab.rows[0]), (Texts{"2,5", "0,1", "12.12.2026 9:05:07", "1,125"}));
  const Grid& model = page.grids[kEFModelGrid];
  EXPECT_EQ(model.tab, kEFModelTab);
  ASSERT_EQ(model.rows.size(), 3u);
  EXPECT_EQ(TextsOf(model.rows[0]), (Texts{"TI204", "K=0,125"}));
  EXPECT_EQ(TextsOf(model.rows[1]), (Texts{"FC101", "K=-3"}));
  EXPECT_EQ(TextsOf(model.rows[2]), (Texts{"Свободный член", "4,568"}));
  const Grid& history = page.grids[kEFHistoryGrid];
  EXPECT_EQ(history.tab, kEFHistoryTab);
  EXPECT_EQ(Captions(history), (Texts{"Время", "Принятое значение", "Рассчитанное значение", "Статус"}));
  // An empty history state gives no rows.
  EXPECT_TRUE(history.rows.empty());

  // The history read for this function shows; one read for another does not.
  auto rows = std::make_shared<const std::vector<LabHistoryRow>>(
      std::vector<LabHistoryRow>{{"12.12.2026 9:05:07", "1,125", "1,2"}});
  // Each history row gets an empty status cell.
  EXPECT_EQ(TextsOf(BuildEFPage(*p1, ef, {ef.id.value(), 1, rows}).grids[kEFHistoryGrid].rows.at(0)),
            (Texts{"12.12.2026 9:05:07", "1,125", "1,2", ""}));
  // Rows read for another function id are not shown.
  EXPECT_TRUE(BuildEFPage(*p1, ef, {ef.id.value() + 1000, 1, rows}).grids[kEFHistoryGrid].rows.empty());
}

TEST_F(ElementPagesTest, EconomicFunctionWithoutALabOutputHasNoLabBoxNorHistory) {
  TEF& ef = EFWithOutput(1, "COST", kKindEF);
  ef.ActMode = kModeActive;
  const PageSnapshot page = BuildEFPage(*p1, ef, LabHistoryState{});
  // Without a Lab output the history tab is hidden and the lab grid has neither columns nor rows.
  EXPECT_FALSE(page.tabs[kEFHistoryTab].visible);
  EXPECT_TRUE(page.grids[kEFLabGrid].columns.empty());
  EXPECT_TRUE(page.grids[kEFLabGrid].rows.empty());
  // DirectionInUse false shows as "Откл".
  EXPECT_EQ(page.header[2].value, "Откл");
  EXPECT_EQ(page.header[4].value, "Active");
  // With no terms the model holds only the free term, 0 by default.
  EXPECT_EQ(TextsOf(page.grids[kEFModelGrid].rows.at(0)), (Texts{"Свободный член", "0,000"}));
  // A function whose output is gone shows an empty output row rather than failing.
  ef.outputID = 0;
  EXPECT_EQ(TextsOf(BuildEFPage(*p1, ef, {}).grids[kEFOutputGrid].rows.at(0)), (Texts{"", "", "", ""}));
}

TEST(LabHistoryTest, PeriodStartsAndNames) {
  const CivilSeconds d = kSecondsPerDay;
  const CivilSeconds mar31 = *ParseDateTime("31.03.2027 10:20:30");
  const CivilSeconds feb29 = *ParseDateTime("29.02.2028 8:00:00");
  struct Case {
    CivilSeconds now;
    int period;
    const char* start;
  };
  // Periods 0 to 4 go back an hour, a day, a week, a month and a year; a missing day falls to the
  // month's last day, as 31.03 and 29.02 show, and the unknown period 7 counts as a day.
  const Case cases[] = {
      {mar31, 0, "31.03.2027 9:20:30"},  {mar31, 1, "30.03.2027 10:20:30"}, {mar31, 2, "24.03.2027 10:20:30"},
      {mar31, 3, "28.02.2027 10:20:30"}, {mar31, 4, "31.03.2026 10:20:30"}, {feb29, 4, "28.02.2027 8:00:00"},
      {feb29, 3, "29.01.2028 8:00:00"},  {mar31, 7, "30.03.2027 10:20:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCivil(LabPeriodStart(c.now, c.period)), c.start) << c.period;
  // A day back is exactly kSecondsPerDay.
  EXPECT_EQ(LabPeriodStart(mar31, 1), mar31 - d);
  EXPECT_EQ(kLabPeriods[kDefaultLabPeriod], "Сутки");
}

TEST_F(ElementPagesTest, ShowLabHistoryReadsTheSelectedFunctionsArchive) {
  TEF& ef = EFWithOutput(1, "AI201_VA", kKindLab);
  ConsoleView view;
  // Nothing selected, or a processor selected: nothing read.
  ShowLabHistory(view, ctx, std::chrono::system_clock::now(), 1);
  // ef 0 means no history was read.
  EXPECT_EQ(view.labHistory.ef, 0u);
  // Selects economic function 1 of processor 1 in application 1.
  Select(ctx, kSelEF, 1, 1, 1);
  // A processor without an archive file has no history: an empty list for this function.
  ShowLabHistory(view, ctx, std::chrono::system_clock::now(), 9);
  EXPECT_EQ(view.labHistory.ef, ef.id.value());
  // Period 9 was asked for; an out-of-range period is stored as the default.
  EXPECT_EQ(view.labHistory.period, kDefaultLabPeriod);
  ASSERT_TRUE(view.labHistory.rows);
  EXPECT_TRUE(view.labHistory.rows->empty());
}

TEST_F(ElementPagesTest, OPCViewListsServersAndLinks) {
  AddServer(*p1, 1);
  // The servers grid shows the alias first and the server name second.
  p1->servers[0] = {"sim:fractionator", "Симулятор"};
  // Order 7 makes P2 the source that ServerID 7 of the third link names.
  p2->Order = 7;
  const int src = AddVariable(*p2);
  p2->var(src).name = "FEED";
  const int v = Var(kCV);
  // A name this long makes the variable column cut its text.
  p1->var(v).name = std::string(58, 'X');
  TVarLink& read = AddLink(*p1, 1);
  read.VarID = v;
  read.ServerID = 1;
  read.Tag = "Column.TI204";
  read.Attr = "Value";
  read.ReadText = "101,5";
  TVarLink& write = AddLink(*p1, 2);
  write.VarID = v;
  write.ServerID = 1;
  write.Tag = "Column.TI204.SS";
  write.LinkDir = kLinkWriteTag;
  write.Attr = "SSValue";
  write.WrittenText = "99";
  // A link that reads another variable: the source column shows the other processor, and the tag
  // column shows that variable's name and InputAttr.
  TVarLink& between = AddLink(*p1, 3);
  between.VarID = v;
  between.LinkDir = kLinkReadVar;
  between.ServerID = 7;
  between.InputVarID = src;
  between.InputAttr = "Value";
  between.Attr = "ControlMax";
  between.ReadText = "12,35";
  // Neither a variable nor a processor 42 exists; the row stays, with empty names before the
  // attribute and "-" as its value.
  TVarLink& lost = AddLink(*p1, 4);
  lost.LinkDir = kLinkReadVar;
  lost.ServerID = 42;

  const PageSnapshot page = BuildOPCViewPage(*app, *p1);
  EXPECT_EQ(page.page, Page::OPCview);
  EXPECT_EQ(page.title, "P1");
  const Grid& servers = page.grids[kServerGrid];
  EXPECT_EQ(Captions(servers), (Texts{"Название источника", "Сервер"}));
  ASSERT_EQ(servers.rows.size(), 1u);
  EXPECT_EQ(TextsOf(servers.rows[0]), (Texts{"Симулятор", "sim:fractionator"}));
  const Grid& links = page.grids[kLinkGrid];
  EXPECT_EQ(Captions(links), (Texts{"Переменная", "Источник", "Тэг", "Направление", "Значение"}));
  ASSERT_EQ(links.rows.size(), 4u);
  const std::string cut = std::string(58, 'X') + ".Va";  // 61 characters
  EXPECT_EQ(TextsOf(links.rows[0]), (Texts{cut, "Симулятор", "Column.TI204", "Чтение из тэга", "101,5"}));
  EXPECT_EQ(links.rows[1][3].text, "Запись в тэг");
  EXPECT_EQ(links.rows[1][4].text, "99");
  EXPECT_EQ(TextsOf(links.rows[2]),
            (Texts{std::string(58, 'X') + ".Co", "P2", "FEED.Value", "Чтение из переменной", "12,35"}));
  EXPECT_EQ(TextsOf(links.rows[3]), (Texts{".Value", "", ".Value", "Чтение из переменной", "-"}));
}

// Values that are not numbers show the system's texts on the variable-set page too.
TEST_F(ElementPagesTest, NonFiniteValuesShowAsText) {
  const int cv = Var(kCV);
  p1->var(cv).ProcValue = std::numeric_limits<double>::quiet_NaN();
  p1->var(cv).SSvalue = -std::numeric_limits<double>::infinity();
  p1->var(cv).ControlMax = std::numeric_limits<double>::infinity();
  // Members puts the variable into set 1 so it gets a row in the CV grid.
  Members({cv});
  const Grid g = BuildVarSetPage(*p1, p1->varsets[1], false, {0, 0}).grids[kCVGrid];
  ASSERT_EQ(g.rows.size(), 1u);
  // NaN, minus infinity and infinity show as "NaN", "-INF" and "INF", not as numbers.
  EXPECT_EQ(g.rows[0][2].text, "NaN");
  EXPECT_EQ(g.rows[0][3].text, "-INF");
  EXPECT_EQ(g.rows[0][6].text, "INF");
}

}  // namespace
}  // namespace velmora::views
