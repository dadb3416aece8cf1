// Tests of the page builders: number formats, overview and application pages, colours by mode, the
// message strip and the start page.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "history/audit_log.h"
#include "model/number_text.h"
#include "model/version.h"
#include "support/scratch_dir.h"
#include "views/application_page.h"
#include "views/cells.h"
#include "views/frame_texts.h"
#include "views/message_strip.h"
#include "views/overview_page.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;

// Checks the page builders on the two-processor fixture. The overview page has one row per loaded
// application, and the application page has a header and one row per processor. The tests also
// cover the icon that flags a processor in trouble and the row colours for each mode. They then
// check the message strip, built from audit log rows newest first, and the start and about texts.
// `Texts` flattens a grid row to its cell texts so a whole row can be compared at once.
std::vector<std::string> Texts(const std::vector<Cell>& row) {
  std::vector<std::string> out;
  for (const Cell& c : row) out.push_back(c.text);
  return out;
}

class PagesTest : public testing_views::TwoProcessorApp {};

TEST_F(PagesTest, OverviewCountsTheApplicationsAndShowsOneRowEach) {
  app->comment = "Колонна К-1";
  app->status = kAppActive;
  app->ActMode = kModeActive;
  app->ReqMode = kModeStandby;
  // A second, default application is added, so the count reads 2 and its row shows the default
  // texts and modes.
  CreateApplication(ctx);
  const PageSnapshot page = BuildAppOverview(ctx, false);
  EXPECT_EQ(page.page, Page::AppOverview);
  EXPECT_EQ(page.title, "Загружено приложений: 2");
  ASSERT_EQ(page.grids.size(), 1u);
  const Grid& g = page.grids[0];
  EXPECT_EQ(g.columns, (std::vector<Column>{{"Имя", 150},
                                            {"Описание", 450},
                                            {"Статус", 150},
                                            {"Активный режим", 150},
                                            {"Запрашиваемый режим", 150}}));
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(Texts(g.rows[0]),
            (std::vector<std::string>{"Установка", "Колонна К-1", "Активно", "Active", "Standby"}));
  EXPECT_EQ(Texts(g.rows[1]),
            (std::vector<std::string>{"Приложение 2", "", "Выключено", "Inactive", "Inactive"}));
  // The requested-mode cell is the one editable cell, edited through a list of modes.
  EXPECT_EQ(g.rows[0][4].editor, EditorKind::ModeList);
  // An empty context counts zero applications instead of failing.
  EXPECT_EQ(BuildAppOverview(TContext{}, false).title, "Загружено приложений: 0");
}

TEST_F(PagesTest, ApplicationPageHeaderAndProcessorRows) {
  app->status = kAppStandby;
  app->ActMode = kModeStandby;
  p1->comment = "Ректификация";
  p1->status = kProcOn;
  p1->ReqMode = kModeInactive;
  // KPI values are shown with three decimals and a decimal comma: 87.65432 becomes "87,654", and
  // the second processor's unset KPI becomes "0,000".
  p1->KPIPr = 87.65432;
  const PageSnapshot page = BuildApplicationPage(*app, false);
  EXPECT_EQ(page.page, Page::ApplicationRT);
  EXPECT_EQ(
      page.header,
      (std::vector<HeaderField>{
          {"Имя приложения", "Установка"},
          {"Состояние", "Standby"},
          {"Активный режим", "Standby"},
          {"Запрашиваемый режим", "Inactive", HeaderKind::DropDown, {"Active", "Inactive", "Standby"}}}));
  ASSERT_EQ(page.grids.size(), 1u);
  const Grid& g = page.grids[0];
  EXPECT_EQ(g.columns, (std::vector<Column>{{"Имя", 150},
                                            {"Описание", 450},
                                            {"Статус", 80},
                                            {"Активный режим", 80},
                                            {"Запрашиваемый режим", 80},
                                            {"KPI", 80},
                                            {"Inital Req", 80}}));
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(Texts(g.rows[0]), (std::vector<std::string>{"P1", "Ректификация", "Включен", "Active", "Inactive",
                                                        "87,654", "--"}));
  EXPECT_EQ(Texts(g.rows[1])[5], "0,000");
}

TEST_F(PagesTest, ProcessorInTroubleIsFlaggedInItsFirstCell) {
  // Only the no-active-sets and watchdog-error statuses put a message icon with a hint on the
  // processor. Off and on leave the cell plain.
  const std::tuple<uint8_t, CellIcon, const char*> cases[] = {
      {kProcOff, CellIcon::None, ""},
      {kProcOn, CellIcon::None, ""},
      {kProcNoActiveSets, CellIcon::Message, "Нет активных наборов!"},
      {kProcWatchdogError, CellIcon::Message, "Ошибка сторожа процессора!"},
  };
  // Only the second processor's status changes. The checks confirm that the first processor's row
  // and the other cells of the flagged row stay plain.
  for (const auto& [status, icon, hint] : cases) {
    p2->status = status;
    const Grid g = BuildApplicationPage(*app, false).grids.at(0);
    EXPECT_EQ(g.rows[1][0].icon, icon) << int(status);
    EXPECT_EQ(g.rows[1][0].hint, hint) << int(status);
    EXPECT_EQ(g.rows[0][0].icon, CellIcon::None) << "the other processor, " << int(status);
    for (std::size_t c = 1; c < g.rows[1].size(); ++c) EXPECT_EQ(g.rows[1][c].icon, CellIcon::None);
  }
}

// Overview and application rows: painted by mode in colour mode only, and only for the three modes.
TEST_F(PagesTest, ElementRowsFollowTheirModeOnlyInColourMode) {
  // Mode 7 is none of the three modes, so its rows stay uncoloured even in colour mode.
  const std::pair<uint8_t, Colour> cases[] = {{kModeActive, Colour::Rgb(200, 252, 202)},
                                              {kModeInactive, Colour::Rgb(252, 200, 200)},
                                              {kModeStandby, Colour::Rgb(200, 243, 252)},
                                              {7, Colour{}}};
  for (const auto& [mode, colour] : cases) {
    app->ActMode = mode;
    p2->ActMode = mode;
    for (bool colour_mode : {true, false}) {
      const Colour want = colour_mode ? colour : Colour{};
      // Text is painted black only when a background is painted, and it is left unset otherwise.
      const Colour text = want.none ? Colour{} : Colour::Rgb(0, 0, 0);
      const Grid overview = BuildAppOverview(ctx, colour_mode).grids.at(0);
      const Grid procs = BuildApplicationPage(*app, colour_mode).grids.at(0);
      // Row 0 of the overview is the fixture's application, and row 1 of the processor grid is the
      // second processor, whose mode was set above.
      for (const auto* row : {&overview.rows.at(0), &procs.rows.at(1)}) {
        for (const Cell& c : *row) {
          EXPECT_EQ(c.background, want) << int(mode) << " colour mode " << colour_mode;
          EXPECT_EQ(c.foreground, text) << int(mode) << " colour mode " << colour_mode;
        }
      }
    }
  }
}

TEST(MessageStripTest, ColumnsAndRowsNewestFirst) {
  EXPECT_EQ(
      MessageStripColumns(),
      (std::vector<Column>{
          {"Время", 150}, {"Событие", 150}, {"Пользователь", 150}, {"Объект", 150}, {"Комментарий", 0}}));
  const test::ScratchDir scratch("strip");
  const fs::path dir = scratch.path();
  {
    // The clock starts at the epoch and only moves when advanced, so the two entries differ in
    // time by exactly 5 seconds.
    ManualClock clock{TimePoint{}};
    TUserLog log(clock, dir / "applog.log");
    log.SetUser("Operator");
    log.LogApplicationEvent(log_event::AppLoad, "Установка");
    clock.Advance(std::chrono::seconds(5));
    // This entry is newer, so it comes first in `Rows()` and in the strip.
    log.LogSystemMessage(log_event::AccidentAllOff, "Аварийная остановка!");
    const Grid g = MessageStripGrid(log.Rows());
    EXPECT_EQ(g.columns, MessageStripColumns());
    ASSERT_EQ(g.rows.size(), 2u);
    EXPECT_EQ(Texts(g.rows[0]), (std::vector<std::string>{log.Rows()[0].time, "AccidentAllOff", "Operator",
                                                          "Programm", "Аварийная остановка!"}));
    EXPECT_EQ(Texts(g.rows[1]), (std::vector<std::string>{log.Rows()[1].time, "AppLoad", "Operator",
                                                          "Programm", "Загружено приложение: Установка"}));
    EXPECT_NE(g.rows[0][0].text, g.rows[1][0].text);
  }
  // An empty log gives a strip with no rows.
  EXPECT_TRUE(MessageStripGrid({}).rows.empty());
}

TEST(FrameTextsTest, StartPageAndAboutBox) {
  const std::string start = StartPageText();
  // Splits on each newline. The piece after the last newline is always kept, so text without a
  // newline gives one line, and text ending in a newline gives a final empty line.
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
      out.push_back(text.substr(from, nl - from));
    out.push_back(text.substr(from));
    return out;
  };
  const auto s = lines(start);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_NE(s[0].find("Велмора"), std::string::npos);
  EXPECT_NE(s[1].find("Velmora Control"), std::string::npos);
  EXPECT_EQ(s[2], "Velmora Control ver. " + VersionText());
  // The fourth and last line of the start page is a rule of 54 underscores.
  EXPECT_EQ(s[3], std::string(54, '_'));
  const auto a = lines(AboutText());
  // The about text ends with the same version text as the start page.
  EXPECT_EQ(a.back(), "version: " + VersionText());
}

}  // namespace
}  // namespace velmora::views
