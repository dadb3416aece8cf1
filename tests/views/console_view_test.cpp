// Tests of the console's navigation: which page comes to the front and what its snapshot holds.
#include "views/console_view.h"

#include <gtest/gtest.h>

#include <tuple>

#include "views/application_page.h"
#include "views/ef_page.h"
#include "views/frame_texts.h"
#include "views/opc_view_page.h"
#include "views/operator_edits.h"
#include "views/overview_page.h"
#include "views/processor_page.h"
#include "views/varset_page.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

// Fixture over the two-processor application; table is built once from ctx, and in these tests
// node 0 is the application, 1 the first processor, 2 a variable set, 4 an economic function and 5
// the second processor.
class ConsoleViewTest : public testing_views::TwoProcessorApp {
 protected:
  // A click on node `index` of the tree, as the console handles it.
  void Click(int index) {
    // ClickNode only changes the selection in ctx; ShowSelection then brings the matching page to
    // the front, and both calls are needed.
    ClickNode(ctx, table, index);
    ShowSelection(view, ctx);
  }

  NodeTable table = BuildNodeTable(ctx);
  ConsoleView view;
};

TEST_F(ConsoleViewTest, NothingSelectedShowsTheStartPage) {
  // With no selection the front page is the start sheet.
  ShowSelection(view, ctx);
  EXPECT_EQ(view.front, Page::FirstSheet);
  EXPECT_EQ(BuildFrontPage(ctx, view).text, StartPageText());
}

TEST_F(ConsoleViewTest, DoubleClickOnTheSecondProcessorRowSelectsItsNode) {
  Click(0);
  // The application page lists one row per processor, two here.
  ASSERT_EQ(view.front, Page::ApplicationRT);
  ASSERT_EQ(BuildFrontPage(ctx, view).grids.at(0).rows.size(), 2u);

  // Row 1 is P2, so the double click selects its node and makes P2 the current processor.
  ASSERT_TRUE(DoubleClickRow(view, ctx, table, 1));
  EXPECT_EQ(SelectedNode(ctx, table), 5);
  EXPECT_EQ(ctx.CurProcessor, p2);
  EXPECT_EQ(view.front, Page::ProcRT);
  EXPECT_EQ(BuildFrontPage(ctx, view).header.at(0), (HeaderField{"Имя контроллера", "P2"}));
}

TEST_F(ConsoleViewTest, DoubleClickOnOverviewAndSetRowsSelectsTheirNodes) {
  // Row 0 of the overview is the application, node 0.
  ShowAppOverview(view);
  ASSERT_TRUE(DoubleClickRow(view, ctx, table, 0));
  EXPECT_EQ(view.front, Page::ApplicationRT);
  EXPECT_EQ(SelectedNode(ctx, table), 0);

  Click(1);
  // Row 1 of the first processor's set grid opens its second set, node 3.
  ASSERT_TRUE(DoubleClickRow(view, ctx, table, 1));
  EXPECT_EQ(view.front, Page::VarSetRT);
  EXPECT_EQ(SelectedNode(ctx, table), 3);
}

TEST_F(ConsoleViewTest, DoubleClickThatSelectsNothingChangesNothing) {
  struct Case {
    const char* what;
    int node;  // clicked first; -1 for the overview
    int row;
  };
  const Case cases[] = {
      {"overview, row past the applications", -1, 1},
      {"application page, row past the processors", 0, 2},
      {"processor page without sets", 5, 0},
      {"negative row", 0, -1},
      {"variable-set page", 2, 0},
      {"economic-function page", 4, 0},
  };
  for (const Case& c : cases) {
    if (c.node < 0)
      ShowAppOverview(view);
    else
      Click(c.node);
    // The selection before the double click, compared afterwards to show that nothing moved.
    const int kind = ctx.SelKind, app_n = ctx.CurApp, proc_n = ctx.CurProc, element = ctx.SelNumber;
    const Page front = view.front;
    // A row that leads nowhere returns false and keeps the front page.
    EXPECT_FALSE(DoubleClickRow(view, ctx, table, c.row)) << c.what;
    EXPECT_EQ(view.front, front) << c.what;
    EXPECT_EQ(std::tie(ctx.SelKind, ctx.CurApp, ctx.CurProc, ctx.SelNumber),
              std::tie(kind, app_n, proc_n, element))
        << c.what;
  }
}

TEST_F(ConsoleViewTest, StatusBarDoubleClickShowsTheStartPageWhileAnApplicationIsSelected) {
  Click(0);
  // The start page can be shown while an application stays selected; the page header is cleared.
  ShowStartPage(view);
  EXPECT_EQ(view.front, Page::FirstSheet);
  EXPECT_EQ(view.pagesHeader, "");
  // A later refresh builds the start text again, whatever is selected.
  const PageSnapshot page = BuildFrontPage(ctx, view);
  EXPECT_EQ(page.page, Page::FirstSheet);
  EXPECT_EQ(page.text, StartPageText());
  EXPECT_TRUE(page.grids.empty());

  // The next click brings back the page of the selected kind with its header.
  Click(1);
  EXPECT_EQ(view.pagesHeader, "Параметры");
  EXPECT_EQ(view.front, Page::ProcRT);
}

TEST_F(ConsoleViewTest, FrontPageOfEachKind) {
  // Colour mode is on, so the builders are called with true to match.
  view.colourMode = true;
  Click(0);
  EXPECT_EQ(BuildFrontPage(ctx, view), BuildApplicationPage(*app, true));
  Click(2);
  EXPECT_EQ(BuildFrontPage(ctx, view), BuildVarSetPage(*p1, p1->varsets[1], true, view.paramGroup));
  Click(1);
  // The processor's requested-mode list follows its application's mode too.
  PageSnapshot processor = BuildProcessorPage(*p1, true);
  for (HeaderField& f : processor.header)
    if (f.kind == HeaderKind::DropDown) f.items = ProcessorModeItems(*app, *p1);
  EXPECT_EQ(BuildFrontPage(ctx, view), processor);
  Click(4);
  EXPECT_EQ(BuildFrontPage(ctx, view), BuildEFPage(*p1, p1->efs[1], view.labHistory));
  // With an economic function selected, the OPC view is not shown and its page stays at the front.
  ShowOPCView(view, ctx);
  EXPECT_EQ(view.front, Page::EstSheet) << "the OPC view needs a processor node";
  Click(1);
  ShowOPCView(view, ctx);
  EXPECT_EQ(view.front, Page::OPCview);
  EXPECT_EQ(BuildFrontPage(ctx, view), BuildOPCViewPage(*app, *p1));
  ShowAppOverview(view);
  EXPECT_EQ(BuildFrontPage(ctx, view), BuildAppOverview(ctx, true));
}

TEST_F(ConsoleViewTest, ApplicationPageOfAGoneApplicationIsEmpty) {
  Click(0);
  // The application removed after the click leaves CurApp pointing to nothing.
  RemoveApplication(ctx, 1);
  ctx.CurApp = 1;
  PageSnapshot empty;
  empty.page = Page::ApplicationRT;
  // Only the page kind is set; no header, grids or text are built.
  EXPECT_EQ(BuildFrontPage(ctx, view), empty);
}

}  // namespace
}  // namespace velmora::views
