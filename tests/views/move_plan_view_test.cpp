// Tests of the control mode list and the "Прогноз" tab's view of the kept move plan.
#include "views/move_plan_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "history/audit_log.h"
#include "support/audited_folder.h"
#include "views/grid_edits.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;
using testing_views::TwoProcessorApp;

// Adds an audit log folder to the two-processor application, so mode changes can be checked
// against log_.
class MovePlanViewTest : public TwoProcessorApp, protected test::AuditedFolder {
 protected:
  // Builds a control-mode pick on p1's header with the list item at that entry; the cast is needed
  // because the list is indexed by size_t.
  HeaderEdit Pick(int entry) const {
    return {Page::ProcRT, std::string(kControlModeCaption), p1->id.value(),
            ControlModeItems()[static_cast<std::size_t>(entry)], entry};
  }

  // A plan of one CV (open below) and one MV, made at model time 50.
  void KeepPlan() {
    // Mode 3 and state Apply are what make the plan view draw charts.
    p1->ControlMode = 3;
    TMovePlan& plan = p1->plan;
    plan.state = PlanState::Apply;
    plan.madeAt = 50;
    // The fields are number, name, past values, future plan values, lower bound, upper bound and
    // target. The CV's -1e20 lower bound appears as no lower bound, while the MV keeps its 0.
    TPlanTrack cv{1, "TI101", {10, 11, 12}, {12.5, 13, 13.2, 13.3}, -1e20, 14, 13.3};
    TPlanTrack mv{2, "FC101", {50}, {51, 52, 52, 52}, 0, 100, 52};
    plan.cvs = {cv};
    plan.mvs = {mv};
  }
};

TEST_F(MovePlanViewTest, ModeTexts) {
  // A mode beyond the list, here 9, is shown with mode 1's text.
  const std::pair<uint8_t, std::string> cases[] = {{0, "0: прогноз"},
                                                   {1, "1: поиск оптимума"},
                                                   {2, "2: статический ЛП"},
                                                   {3, "3: динамический план"},
                                                   {9, "1: поиск оптимума"}};
  for (const auto& [mode, text] : cases) EXPECT_EQ(ControlModeText(mode), text) << int(mode);
  p1->ControlMode = 2;
  EXPECT_EQ(BuildPlanView(*p1).controlMode, 2);
}

// Only an Administrator changes the mode; a change forgets the kept plan, asks for a new
// optimisation and is audited; the same mode or an entry out of the list changes nothing.
TEST_F(MovePlanViewTest, ThePickOfAControlMode) {
  // The mode starts at 1 so that picking 3 is a change, and FirstCalc starts false so that its
  // raise can be seen.
  KeepPlan();
  p1->ControlMode = 1;
  ctx.FirstCalc = false;
  EXPECT_FALSE(HeaderAllowed(Page::ProcRT, kControlModeCaption, Role::Operator));
  EXPECT_TRUE(HeaderAllowed(Page::ProcRT, kControlModeCaption, Role::Administrator));
  EXPECT_EQ(ApplyHeaderEdit(ctx, Pick(3), Role::Operator, &log_).status, Status::Refused);
  EXPECT_EQ(p1->ControlMode, 1);
  EXPECT_TRUE(log_.Rows().empty());

  EXPECT_EQ(ApplyHeaderEdit(ctx, Pick(3), Role::Administrator, &log_).status, Status::Done);
  EXPECT_EQ(p1->ControlMode, 3);
  EXPECT_EQ(p1->plan.state, PlanState::None);
  EXPECT_TRUE(p1->plan.cvs.empty());
  EXPECT_TRUE(ctx.FirstCalc);
  ASSERT_EQ(log_.Rows().size(), 1u);
  EXPECT_EQ(log_.Event().Name, "ControlMode");
  EXPECT_EQ(log_.Rows().front().message, ChangeText("ControlMode", "1", "3"));

  // Picking the mode already set, or entry 4 past the list's end, is Unchanged and adds no audit
  // row.
  EXPECT_EQ(ApplyHeaderEdit(ctx, Pick(3), Role::Administrator, &log_).status, Status::Unchanged);
  HeaderEdit outside = Pick(3);
  outside.entry = 4;
  EXPECT_EQ(ApplyHeaderEdit(ctx, outside, Role::Administrator, &log_).status, Status::Unchanged);
  EXPECT_EQ(log_.Rows().size(), 1u);
}

// There is one chart per track, CVs before MVs. Past values are placed at -2, -1 and 0. The future
// chart repeats the point at 0 and then takes plan steps 1 to 4, so the status names 4 steps.
TEST_F(MovePlanViewTest, TheChartsOfAKeptPlan) {
  KeepPlan();
  const PlanView v = BuildPlanView(*p1);
  EXPECT_EQ(v.madeAt, 50);
  ASSERT_EQ(v.charts.size(), 2u);
  const PlanChart& cv = v.charts[0];
  EXPECT_EQ(cv.title, "CV TI101");
  EXPECT_FALSE(cv.manipulated);
  // The past ends at 0 (now); the future starts there from the latest measurement.
  EXPECT_EQ(cv.past, (std::vector<ChartPoint>{{-2, 10}, {-1, 11}, {0, 12}}));
  EXPECT_EQ(cv.future, (std::vector<ChartPoint>{{0, 12}, {1, 12.5}, {2, 13}, {3, 13.2}, {4, 13.3}}));
  EXPECT_FALSE(cv.lower.has_value());
  EXPECT_EQ(cv.upper, 14);
  EXPECT_EQ(cv.target, 13.3);
  EXPECT_EQ(v.charts[1].title, "MV FC101");
  EXPECT_TRUE(v.charts[1].manipulated);
  EXPECT_EQ(v.charts[1].lower, 0);
  EXPECT_NE(v.status.find("4 тактов"), std::string::npos) << v.status;
}

TEST_F(MovePlanViewTest, StatusWithoutAPlan) {
  struct Case {
    uint8_t mode;
    PlanState state;
    std::string reason;
    std::string expected;  // a part of the status
    bool charts;
  };
  const Case cases[] = {
      {2, PlanState::Apply, "",
       "только в режиме управления «3: динамический план»; сейчас «2: статический ЛП»", false},
      {3, PlanState::None, "", "План ещё не построен", false},
      {3, PlanState::Hold, "решатель не нашёл решения",
       "План не построен: решатель не нашёл решения. MV удерживаются", true},
      {3, PlanState::Fallback, "горизонт больше 300", "как в режиме 2", true},
  };
  // KeepPlan runs on each pass to restore the tracks, and only the mode, state and reason differ.
  for (const Case& c : cases) {
    KeepPlan();
    p1->ControlMode = c.mode;
    p1->plan.state = c.state;
    p1->plan.reason = c.reason;
    const PlanView v = BuildPlanView(*p1);
    EXPECT_NE(v.status.find(c.expected), std::string::npos) << v.status;
    EXPECT_EQ(!v.charts.empty(), c.charts) << v.status;
  }
}

}  // namespace
}  // namespace velmora::views
