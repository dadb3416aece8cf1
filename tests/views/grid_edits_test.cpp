// Tests of grid edits found again on the engine thread: the right element, or a refusal when the
// page's element is gone or the row shows another one; which role opens which column.
#include "views/grid_edits.h"

#include <gtest/gtest.h>

#include "views/varset_page.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

class GridEditsTest : public testing_views::TwoProcessorApp {
 protected:
  GridEditsTest() {
    cv_ = Var(kCV);
    mv_ = Var(kMV);
    p1->var(cv_).name = "TI101";
    p1->var(cv_).OptimizationDirect = kOptLim;
    p1->var(mv_).name = "FIC102";
    set_ = &Members({cv_, mv_});
    set_->ActMode = kModeActive;
  }

  GridEdit CvEdit(std::string column, std::string text) const {
    return {Page::VarSetRT, kCVGrid, 0, std::move(column), "TI101", set_->id.value(), std::move(text), -1};
  }

  int cv_ = 0, mv_ = 0;
  TVarSet* set_ = nullptr;
};

TEST_F(GridEditsTest, NumberReachesTheRowsVariable) {
  const auto r = ApplyGridEdit(ctx, CvEdit("HL", "55"), Role::Operator, nullptr);
  EXPECT_EQ(r.status, Status::Done);
  EXPECT_DOUBLE_EQ(p1->var(cv_).ControlMax, 55);
}

TEST_F(GridEditsTest, ChangedRowsAndVanishedElementsAreRefused) {
  GridEdit moved = CvEdit("HL", "55");
  moved.rowName = "TI999";
  EXPECT_EQ(ApplyGridEdit(ctx, moved, Role::Operator, nullptr).status, Status::Refused);
  GridEdit gone = CvEdit("HL", "55");
  gone.pageElement = set_->id.value() + 100000;
  const auto r = ApplyGridEdit(ctx, gone, Role::Operator, nullptr);
  EXPECT_EQ(r.status, Status::Refused);
  EXPECT_FALSE(r.text.empty());
  GridEdit beyond = CvEdit("HL", "55");
  beyond.row = 3;
  EXPECT_EQ(ApplyGridEdit(ctx, beyond, Role::Operator, nullptr).status, Status::Refused);
  EXPECT_NE(p1->var(cv_).ControlMax, 55);
}

TEST_F(GridEditsTest, ListsOfEachPage) {
  app->ActMode = kModeActive;
  app->ReqMode = kModeActive;
  const GridEdit overview{Page::AppOverview, 0, 0, "Запрашиваемый режим", "Установка", 0, "Standby", 2};
  EXPECT_EQ(ApplyGridEdit(ctx, overview, Role::Administrator, nullptr).status, Status::Done);
  EXPECT_EQ(app->ReqMode, kModeStandby);

  const GridEdit processor{Page::ApplicationRT, 0,          1, "Запрашиваемый режим", "P2",
                           app->id.value(),     "Inactive", 1};
  EXPECT_EQ(ApplyGridEdit(ctx, processor, Role::Administrator, nullptr).status, Status::Done);
  EXPECT_EQ(p2->ReqMode, kModeInactive);

  const GridEdit set{Page::ProcRT, 0, 0, "Значимость", "S1", p1->id.value(), "Да", 1};
  EXPECT_EQ(ApplyGridEdit(ctx, set, Role::Administrator, nullptr).status, Status::Done);
  EXPECT_EQ(set_->VSEssential, 1);

  const GridEdit member{Page::VarSetRT, kMVGrid, 0, "Значимость", "FIC102", set_->id.value(), "Да", 1};
  EXPECT_EQ(ApplyGridEdit(ctx, member, Role::Administrator, nullptr).status, Status::Done);
  EXPECT_TRUE(set_->Essential[1]);
  EXPECT_FALSE(set_->Essential[0]);
}

TEST_F(GridEditsTest, WhichRoleOpensWhichColumn) {
  struct Case {
    Page page;
    int grid;
    const char* column;
    bool admin, op;
  };
  const Case cases[] = {
      {Page::AppOverview, 0, "Запрашиваемый режим", true, false},
      {Page::ApplicationRT, 0, "Запрашиваемый режим", true, false},
      {Page::ProcRT, 0, "Запрашиваемый режим", true, false},
      {Page::ProcRT, 0, "Значимость", true, false},
      {Page::ProcRT, 1, "Запрашиваемый режим", false, false},
      {Page::VarSetRT, kMVGrid, "Запрашиваемый режим", true, true},
      {Page::VarSetRT, kMVGrid, "Значимость", true, false},
      {Page::VarSetRT, kCVGrid, "HL", true, true},
      {Page::VarSetRT, kCVGrid, "Уставка", true, true},
      {Page::VarSetRT, kMVGrid, "Макс. шаг вверх", true, false},
      {Page::VarSetRT, kMVGrid, "Мин. шаг", true, false},
      {Page::VarSetRT, kMVGrid, "Имя", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorAllowed(c.page, c.grid, c.column, Role::Administrator), c.admin) << c.column;
    EXPECT_EQ(EditorAllowed(c.page, c.grid, c.column, Role::Operator), c.op) << c.column;
  }
}

TEST_F(GridEditsTest, HeaderDropDowns) {
  const HeaderEdit proc{Page::ProcRT, "Запрашиваемый режим", p1->id.value(), "Standby", 2};
  EXPECT_EQ(ApplyHeaderEdit(ctx, proc, Role::Operator, nullptr).status, Status::Refused);
  EXPECT_EQ(ApplyHeaderEdit(ctx, proc, Role::Administrator, nullptr).status, Status::Done);
  EXPECT_EQ(p1->ReqMode, kModeStandby);

  TEF& ef = p1->efs[1];
  const HeaderEdit on{Page::EstSheet, "Оптимизация", ef.id.value(), "Вкл", 0};
  EXPECT_EQ(ApplyHeaderEdit(ctx, on, Role::Operator, nullptr).status, Status::Done);
  EXPECT_TRUE(ef.DirectionInUse);
  const HeaderEdit direction{Page::EstSheet, "Способ оптимизации", ef.id.value(), "", 1};
  EXPECT_EQ(ApplyHeaderEdit(ctx, direction, Role::Operator, nullptr).status, Status::Done);
  EXPECT_EQ(ef.OptimizationDirect, kOptMin);

  const HeaderEdit gone{Page::VarSetRT, "Запрашиваемый режим", 0, "Active", 0};
  EXPECT_EQ(ApplyHeaderEdit(ctx, gone, Role::Administrator, nullptr).status, Status::Refused);
  EXPECT_TRUE(HeaderAllowed(Page::EstSheet, "Оптимизация", Role::Operator));
  EXPECT_FALSE(HeaderAllowed(Page::ApplicationRT, "Запрашиваемый режим", Role::Operator));
}

// A lower limit above the upper one is stored as typed and flagged on both cells.
TEST_F(GridEditsTest, CrossedLimitsAreFlagged) {
  ASSERT_EQ(ApplyGridEdit(ctx, CvEdit("LL", "900"), Role::Operator, nullptr).status, Status::Done);
  p1->var(cv_).ControlMax = 100;
  const PageSnapshot page = BuildVarSetPage(*p1, *set_, false, {0, 0});
  const Grid& grid = page.grids[kCVGrid];
  int flagged = 0;
  for (std::size_t c = 0; c < grid.columns.size(); ++c) {
    const Cell& cell = grid.rows[0][c];
    const bool limit = grid.columns[c].caption == "LL" || grid.columns[c].caption == "HL";
    if (limit) {
      EXPECT_EQ(cell.icon, CellIcon::Warning) << grid.columns[c].caption;
      EXPECT_EQ(cell.hint, kLimitsCrossedHint);
      ++flagged;
    } else if (c > 0) {
      EXPECT_NE(cell.hint, kLimitsCrossedHint);
    }
  }
  EXPECT_EQ(flagged, 2);
}

}  // namespace
}  // namespace velmora::views
