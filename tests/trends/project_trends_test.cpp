// Tests of trend reloads around project loading: trends filled from the archive the cycle wrote.
#include "trends/project_trends.h"

#include <gtest/gtest.h>

#include "history/archive_fixture.h"
#include "history/project_archives.h"
#include "trends/trend_page_ops.h"

namespace velmora {
namespace {

using namespace testing_archive;

// Gives each test a user log in the fixture's folder and a clock set to the day the rows are
// written.
class ProjectTrendsTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    log_ = std::make_unique<TUserLog>(clock_, dir_ / "applog.log");
  }
  // An application with one processor P whose page 1 draws the ProcValue of its only variable.
  TApp& NewApp(TContext& ctx) {
    TApp& app = ctx.apps[CreateApplication(ctx)];
    TProcessor& p = AddProcessor(app, 1);
    p.name = "P";
    p.var(AddVariable(p)).role = kPOV;
    addTrend(p.trends.pages[1], &p.var(1), "", "", "ProcValue", 0);
    return app;
  }

  ManualClock clock_{At(2026, 12, 12, 10, 0, 0)};
  std::unique_ptr<TUserLog> log_;
};

TEST_F(ProjectTrendsTest, ReopenedProjectLoadsItsTrendsFromTheArchive) {
  const fs::path data = dir_ / "data" / "Unit1";
  {
    TContext ctx;
    TApp& app = NewApp(ctx);
    FixedPrompt prompt;
    ASSERT_TRUE(PrepareProjectArchives(ctx, app, data, prompt, *log_, ReloadProcessorTrends));
    for (int s = 0; s < 4; ++s) {
      // The values are 0, 1.5, 3 and 4.5, so the last point below must be 4.5.
      app.proc(1).var(1).ProcValue = s * 1.5;
      saveParam(app.proc(1).archive, At(2026, 12, 12, 10, 0, s));
    }
  }
  TContext ctx;
  TApp& app = NewApp(ctx);
  // With the prompt answering Keep, the four rows written above must survive and fill the trend on
  // the second load.
  FixedPrompt keep(ArchiveChoice::Keep);
  ASSERT_TRUE(PrepareProjectArchives(ctx, app, data, keep, *log_, ReloadProcessorTrends));
  const TTrend& trend = *app.proc(1).trends.pages[1].variables[1];
  ASSERT_TRUE(trend.series);
  ASSERT_EQ(trend.series->points.size(), 4u);
  EXPECT_DOUBLE_EQ(trend.series->points[3].value, 4.5);
  EXPECT_TRUE(app.proc(1).trends.pages[1].loadCheck);
}

TEST_F(ProjectTrendsTest, SkippedRowsAreNotedInTheAuditLog) {
  TContext ctx;
  TApp& app = NewApp(ctx);
  TProcessor& p = app.proc(1);
  init(p.archive, dir_, "P", p);
  saveParam(p.archive, At(2026, 12, 12, 10, 0, 0));
  WriteBytes(p.archive.archName, ReadBytes(p.archive.archName) + "12.12.2026/10:00:01;cut\r\n");
  ReloadProcessorTrends(p, *log_);
  // The bad row is skipped with a ProcWarning that names its line, and only the good row becomes a
  // point.
  ASSERT_FALSE(log_->Rows().empty());
  EXPECT_EQ(log_->Rows().front().type, "ProcWarning");
  EXPECT_NE(log_->Rows().front().message.find("line 3"), std::string::npos);
  EXPECT_EQ(p.trends.pages[1].variables[1]->series->points.size(), 1u);
}

}  // namespace
}  // namespace velmora
