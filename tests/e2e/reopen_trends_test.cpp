// A short run of the example leaves archives that read back, and reopening the project fills its
// trend pages from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "e2e/example_copy.h"
#include "e2e/run_output.h"
#include "engine/live_cycle_steps.h"
#include "engine/project_loading.h"
#include "engine/station.h"
#include "history/audit_log.h"
#include "model/ports.h"

namespace velmora {
namespace {

constexpr const char* kColumn = "Фракционатор/Column";

TEST(ReopenAfterRun, ArchivesReadBackAndTrendsLoadFromThem) {
  const ExampleCopy copy("reopen");
  const auto run = copy.Run({"--ticks", "120"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto cycles = e2e::ParseRunOutput(run.out).Of(kColumn);
  ASSERT_EQ(cycles.size(), 20u);  // a cycle every 6 ticks

  // Every row reads back through the query command: AI201's value at each cycle's moment.
  for (const auto& cycle : cycles) {
    const auto space = cycle.time.find(' ');
    const auto q = RunTool({"archive", "query", copy.Archive("Column").string(), cycle.time.substr(0, space),
                            cycle.time.substr(space + 1), "PV4.ProcValue"});
    ASSERT_EQ(q.exit_code, 0) << q.err;
    const double printed = cycle.at("AI201").value;
    EXPECT_NEAR(e2e::Real(q.out.substr(0, q.out.find('\n'))), printed, 5e-4 * std::fabs(printed)) << cycle.time;
  }

  // Reopening the project: asked about the archive with rows, the operator keeps it; its header is the
  // project's, so it stays as it is and the trends are read from it.
  SystemClock clock;
  RecordingNotifier notifier;
  FixedPrompt prompt(ArchiveChoice::Keep);
  Station st(StationSetup{clock, notifier, prompt, copy.dir()});
  const TContext& ctx = st.ctx;
  const std::string archived = ReadBytes(copy.Archive("Column"));
  const int n = st.Load(copy.Project());
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ReadBytes(copy.Archive("Column")), archived);
  const TProcessor& column = ctx.apps[n].proc(1);
  ASSERT_EQ(column.name, "Column");
  // Page 1, trend 1 is AI201's ProcValue: one point per archived cycle, the last one as printed.
  const TTrend& ai201 = *column.trends.pages[1].variables[1];
  ASSERT_TRUE(ai201.series);
  ASSERT_EQ(ai201.series->points.size(), cycles.size());
  const double last = cycles.back().at("AI201").value;
  EXPECT_NEAR(ai201.series->points.back().value, last, 5e-4 * std::fabs(last));
  EXPECT_TRUE(column.trends.pages[1].loadCheck);
}

}  // namespace
}  // namespace velmora
