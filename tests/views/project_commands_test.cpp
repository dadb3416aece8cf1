// Tests of the console's project commands as the engine thread runs them through Station::Run: a
// failed load or save is recorded in the audit log and told to the operator, and the role and the
// station's state are checked again.
#include "views/project_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/station.h"
#include "model/project_file.h"
#include "model/sample_project.h"
#include "support/scratch_dir.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;

// Runs the console's project commands through `Station::Run` against a scratch folder that holds a
// sample project written as unit.flt. `Run` reports whether the command succeeded. A failure adds
// one audit row whose message is also the only message sent to the notifier, and leaves the loaded
// application as it was. A role that may not act, or a save with no application loaded, does
// nothing and reports success. The station is built after the project file exists and from the
// clock, notifier, prompt and folder members. It is destroyed before those members.
class ProjectCommandsTest : public ::testing::Test {
 protected:
  ProjectCommandsTest() {
    WriteProjectFile(*testing::SampleProject(), dir_ / "unit.flt");
    station_ = std::make_unique<Station>(StationSetup{clock_, notifier_, prompt_, dir_});
  }
  ~ProjectCommandsTest() override {
    station_.reset();  // before the folder goes
  }

  test::ScratchDir scratch_{"projcmd"};
  // Initialised from `scratch_`, so it must stay declared after it.
  const fs::path dir_ = scratch_.path();
  // The clock starts 24*365*50 = 438000 hours after the epoch, so log times are far from a zero
  // time point.
  ManualClock clock_{TimePoint{std::chrono::hours(24 * 365 * 50)}};
  RecordingNotifier notifier_;
  // A fixed answer to the station's prompts, so no command waits for input.
  FixedPrompt prompt_{ArchiveChoice::Keep, true};
  std::unique_ptr<Station> station_;
};

TEST_F(ProjectCommandsTest, AFailedLoadOrSaveIsRecordedAndShown) {
  Station& st = *station_;
  ASSERT_TRUE(st.Run([&](Station& s) { LoadProjectOn(s, dir_ / "unit.flt", Role::Administrator); }));
  ASSERT_EQ(st.ctx.AppN(), 1);
  // The application's folder is gone: its file can no longer be written.
  const std::string gone = (dir_ / "gone" / "unit.flt").string();
  st.ctx.apps[1].FilePath = gone;
  // The file has a header and a processor count but no processor data, so loading it fails.
  std::ofstream(dir_ / "broken.flt") << "*=app\r\nProcN=1\r\n";

  struct Case {
    const char* what;
    std::function<void(Station&)> command;
  };
  const Case cases[] = {
      {"load of a broken file",
       [&](Station& s) { LoadProjectOn(s, dir_ / "broken.flt", Role::Administrator); }},
      {"load of a missing file",
       [&](Station& s) { LoadProjectOn(s, dir_ / "missing.flt", Role::Administrator); }},
      {"save", [](Station& s) { SaveProjectOn(s, Role::Operator); }},
      {"save as", [&](Station& s) { SaveProjectAsOn(s, dir_ / "gone" / "copy.flt", Role::Operator); }},
  };
  for (const Case& c : cases) {
    notifier_.messages.clear();
    // The row count is taken per case, because every case must add exactly one row.
    const std::size_t rows = st.log.Rows().size();
    EXPECT_FALSE(st.Run(c.command)) << c.what;
    ASSERT_EQ(st.log.Rows().size(), rows + 1) << c.what;
    EXPECT_EQ(st.log.Event().EventCode, log_event::Other) << c.what;
    // The newest row is at the front of `Rows()`.
    const std::string said = st.log.Rows().front().message;
    EXPECT_FALSE(said.empty()) << c.what;
    EXPECT_EQ(notifier_.messages, std::vector<std::string>{said}) << c.what;
    // Neither a failed load nor a failed save replaces or re-points the application loaded
    // earlier.
    EXPECT_EQ(st.ctx.AppN(), 1) << c.what;
    EXPECT_EQ(st.ctx.apps[1].FilePath, gone) << c.what;
  }
}

TEST_F(ProjectCommandsTest, ARoleThatMayNotLoadAndNoCurrentApplicationDoNothing) {
  Station& st = *station_;
  const std::size_t rows = st.log.Rows().size();
  // An Operator's load is no failure, but it loads nothing.
  EXPECT_TRUE(st.Run([&](Station& s) { LoadProjectOn(s, dir_ / "unit.flt", Role::Operator); }));
  EXPECT_EQ(st.ctx.AppN(), 0);
  // No application is loaded, so neither save writes a file or a log row, even for an
  // Administrator.
  EXPECT_TRUE(st.Run([](Station& s) { SaveProjectOn(s, Role::Administrator); }));
  EXPECT_TRUE(st.Run([&](Station& s) { SaveProjectAsOn(s, dir_ / "copy.flt", Role::Administrator); }));
  EXPECT_FALSE(fs::exists(dir_ / "copy.flt"));
  EXPECT_EQ(st.log.Rows().size(), rows);
  EXPECT_TRUE(notifier_.messages.empty());
}

}  // namespace
}  // namespace velmora::views
