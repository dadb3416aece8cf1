// Tests of opening and saving project files in the station: the loading steps, refusals and safe saving.
#include "engine/project_loading.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/live_cycle_steps.h"
#include "engine/station_fixture.h"
#include "model/coded_values.h"
#include "model/sample_project.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Records what loading asks of the controller steps.
class RecordingSteps : public LiveCycleSteps {
 public:
  using LiveCycleSteps::LiveCycleSteps;
  // FirstCalc as seen at each InitialiseProcessor call, one entry per processor.
  std::vector<bool> first_calc_at_init;
  // Variable numbers passed to ResetVariable, in call order.
  std::vector<int> reset_vars;
  int reset_models = 0;

  // These overrides only record; the LiveCycleSteps work for the three steps is not run.
  void InitialiseProcessor(TContext& ctx, TProcessor&) override {
    first_calc_at_init.push_back(ctx.FirstCalc);
  }
  void ResetVariable(TContext&, TProcessor&, int var) override { reset_vars.push_back(var); }
  void ResetModel(TContext&, TProcessor&, TTuning&) override { ++reset_models; }
};

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  // Binary mode writes "\r\n" and every other byte exactly as given.
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class ProjectFileTest : public ::testing::Test, protected testing::StationPorts {
 protected:
  ProjectFileTest()
      : StationPorts("project"), steps_(PlantPorts{ctx_, clock_, notifier_}), st_(StationWith(steps_)) {
    // Data folders are made under the scratch folder, as dir/data/<name>.
    opts_.workDir = dir_;
  }

  // The sample project with everything Active, written to dir/name.
  fs::path WriteSample(const std::string& name) {
    auto app = testing::SampleProject();
    // Everything starts Active so the load test can see loading turn it all Inactive.
    app->ActMode = app->ReqMode = kModeActive;
    for (TProcessor& p : app->processors) {
      p.ActMode = p.ReqMode = kModeActive;
      for (TVarSet& s : p.varsets) s.ActMode = s.ReqMode = kModeActive;
      for (TEF& ef : p.efs) ef.ActMode = ef.ReqMode = kModeActive;
      for (TVar& v : p.vars) v.ActMode = v.ReqMode = kModeActive;
    }
    WriteProjectFile(*app, dir_ / name);
    return dir_ / name;
  }

  std::vector<std::string> LoggedTypes() const {
    std::vector<std::string> out;
    // Rows are inserted at the front, so the result is oldest first, matching LoggedMessages.
    for (const auto& row : log_.Rows()) out.insert(out.begin(), row.type);
    return out;
  }

  // Files of the folder besides the audit log and the data directory.
  std::vector<std::string> ProjectFolderFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name != "applog.log" && name != "data") out.push_back(name);
    }
    // directory_iterator has no set order, so the names are sorted before comparing.
    std::sort(out.begin(), out.end());
    return out;
  }

  RecordingSteps steps_;
  Station& st_;
  ProjectFileOptions opts_;
};

TEST_F(ProjectFileTest, LoadingInitialisesTheApplicationWithEverythingInactive) {
  const fs::path file = WriteSample("k1.flt");
  // The loaded application is number 1, the first one in the context.
  ASSERT_EQ(LoadApplication(st_, file, opts_), 1);
  TApp& app = ctx_.apps[1];

  EXPECT_EQ(app.ActMode, kModeInactive);
  EXPECT_EQ(app.ReqMode, kModeInactive);
  for (const TProcessor& p : app.processors) {
    EXPECT_EQ(p.ActMode, kModeInactive);
    EXPECT_EQ(p.ReqMode, kModeInactive);
    for (const TVarSet& s : p.varsets) EXPECT_EQ(s.ActMode + s.ReqMode, 2 * kModeInactive);
    for (const TEF& ef : p.efs) EXPECT_EQ(ef.ActMode + ef.ReqMode, 2 * kModeInactive);
    for (const TVar& v : p.vars) EXPECT_EQ(v.ActMode + v.ReqMode, 2 * kModeInactive);
    EXPECT_TRUE(p.InitInnoToZero);  // the application is not simulated
    EXPECT_FALSE(p.OPCmode);
  }
  EXPECT_EQ(app.status, 0);
  EXPECT_EQ(app.FilePath, file.string());
  EXPECT_TRUE(app.NeedsInit);

  // Initialised with the first-calculation flag held off, then processor 1 reset.
  EXPECT_EQ(steps_.first_calc_at_init, (std::vector<bool>{false, false}));
  // FirstCalc is held off only during initialisation and is on again afterwards.
  EXPECT_TRUE(ctx_.FirstCalc);
  EXPECT_EQ(steps_.reset_vars, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(steps_.reset_models, 2);

  EXPECT_EQ(ctx_.CurApp, 1);
  EXPECT_EQ(ctx_.CurProc, 1);
  EXPECT_EQ(ctx_.CurProcessor, &app.proc(1));
  EXPECT_EQ(ctx_.CycleProcessor, &app.proc(1));

  // Periods come from PeriodSteps at 60 ticks a minute, and each countdown starts at its full
  // period.
  EXPECT_EQ(app.proc(1).ProcPeriodSteps, 30);
  EXPECT_EQ(app.proc(1).StepCountdown, 30);
  EXPECT_EQ(app.proc(2).ProcPeriodSteps, 60);
  // One AppLoad row, then one ProcLoad row for each processor.
  EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"AppLoad", "ProcLoad", "ProcLoad"}));
  // The archive moves under data/k1, named after the project file.
  EXPECT_EQ(app.proc(1).archive.archName, (dir_ / "data" / "k1" / "Колонна К-1.arc").string());
}

TEST(ProjectPeriods, SixtyTicksAMinuteHalvesToEven) {
  // Minutes × 60 rounded half to even: 0.125 gives 7.5 → 8, 0.375 gives 22.5 → 22, 0.875 gives
  // 52.5 → 52; zero or negative gives 1 and an overflowing value gives the int32 maximum.
  const std::pair<double, int32_t> cases[] = {
      {1, 60},     {0.5, 30}, {0.125, 8}, {0.375, 22},
      {0.875, 52}, {0.0, 1},  {-2, 1},    {1e300, std::numeric_limits<int32_t>::max()}};
  for (const auto& [minutes, steps] : cases) EXPECT_EQ(PeriodSteps(minutes), steps) << minutes;
}

TEST(ProjectNames, FileTypeDataDirectoryAndSaveAsName) {
  // The extension is matched in any case and dots in folder names are allowed; an extra dot in the
  // file name or a trailing slash is refused.
  for (const char* ok : {"proj.flt", "PROJ.FLT", "dir.with.dot/proj.flt", "/a/Колонна.Flt"})
    EXPECT_TRUE(IsProjectFileName(ok)) << ok;
  for (const char* bad : {"proj.apl", "proj.flt.bak", "proj", "proj.v2.flt", "flt", "dir.flt/"})
    EXPECT_FALSE(IsProjectFileName(bad)) << bad;

  // The data name is the file name up to its first dot; an empty name becomes "_" and a control
  // character becomes "_".
  const std::pair<const char*, const char*> dirs[] = {{"proj.flt", "proj"},
                                                      {"a.b.flt", "a"},
                                                      {"/x/Колонна.flt", "Колонна"},
                                                      {".flt", "_"},
                                                      {"a\x01"
                                                       "b.flt",
                                                       "a_b"},
                                                      {"noext", "noext"}};
  for (const auto& [file, name] : dirs) EXPECT_EQ(DataDirName(file), name) << file;
  EXPECT_EQ(DataDirectory("/p/k1.flt", "/w"), fs::path("/w/data/k1"));

  const std::pair<const char*, const char*> names[] = {
      {"x", "x.flt"}, {"x.flt", "x.flt"}, {"x.FLT", "x.FLT.flt"}, {"d/projflt", "d/projflt.flt"}};
  for (const auto& [chosen, written] : names) EXPECT_EQ(SaveAsName(chosen), fs::path(written)) << chosen;
}

TEST_F(ProjectFileTest, WrongFileTypeIsRefusedWithItsMessage) {
  const fs::path file = WriteSample("k1.apl");
  try {
    LoadApplication(st_, file, opts_);
    FAIL();
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.message(), "Выбран неверный тип файла!");
  }
  // A refused file type adds no application and writes no log row.
  EXPECT_EQ(ctx_.AppN(), 0);
  EXPECT_TRUE(log_.Rows().empty());
}

TEST_F(ProjectFileTest, RefusedLoadsLeaveTheContextAsItWas) {
  ASSERT_EQ(LoadApplication(st_, WriteSample("k1.flt"), opts_), 1);
  TProcessor* current = ctx_.CurProcessor;
  const auto rows = log_.Rows().size();

  const std::string good = ReadBytes(dir_ / "k1.flt");
  // Half the file cuts off its closing line.
  WriteBytes(dir_ / "cut.flt", good.substr(0, good.size() / 2));
  // A comma makes the integer invalid.
  WriteBytes(dir_ / "badint.flt", "*=app\r\nProcN=1\r\n*=proc\r\nProcPeriodSteps=1,5\r\n*=end\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"cut.flt", "its closing \"*=end\" line is missing"},
      {"badint.flt", "ProcPeriodSteps: \"1,5\" is not a valid integer"},
      {"none.flt", "cannot open the file"},
  };
  for (const auto& [name, message] : cases) {
    try {
      LoadApplication(st_, dir_ / name, opts_);
      ADD_FAILURE() << name << " was loaded";
    } catch (const ProjectFileError& e) {
      EXPECT_NE(e.message().find(message), std::string::npos) << e.what();
    }
    // Each refusal leaves the application count, the selection and the log as they were.
    EXPECT_EQ(ctx_.AppN(), 1) << name;
    EXPECT_EQ(ctx_.CurApp, 1);
    EXPECT_EQ(ctx_.CurProcessor, current);
    EXPECT_EQ(log_.Rows().size(), rows);
  }
}

TEST_F(ProjectFileTest, TwentyOpenApplicationsRefuseAnother) {
  const fs::path file = WriteSample("k1.flt");
  // The context is filled to kMaxApplications before the load.
  for (int i = 0; i < kMaxApplications; ++i) CreateApplication(ctx_);
  EXPECT_THROWS_MESSAGE(LoadApplication(st_, file, opts_), ProjectFileError,
                        R"(k1\.flt: cannot open: 20 applications are open already$)");
  EXPECT_EQ(ctx_.AppN(), kMaxApplications);
}

TEST_F(ProjectFileTest, SaveReplacesTheFileKeepingItsPermissionsAndLogs) {
  const fs::path file = WriteSample("k1.flt");
  ASSERT_EQ(LoadApplication(st_, file, opts_), 1);
  ::chmod(file.c_str(), 0640);
  ctx_.apps[1].comment = "после правки";
  SaveApplication(st_, 1, opts_);
  // The file holds exactly what WriteProjectText gives with the trend file hooks.
  EXPECT_EQ(ReadBytes(file), WriteProjectText(ctx_.apps[1], TrendsFileHooks()));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(LoggedTypes().back(), "AppSave");
  // The save goes through a temporary file that must be gone afterwards.
  EXPECT_EQ(ProjectFolderFiles(), (std::vector<std::string>{"k1.flt"}));  // no temporary file left
}

TEST_F(ProjectFileTest, SaveWithoutAFileIsRefused) {
  CreateApplication(ctx_);
  EXPECT_THROWS_MESSAGE(SaveApplication(st_, 1, opts_), ProjectFileError,
                        R"(: cannot save: the application has no file yet; save it under a name$)");
  // An application number that does not exist is refused with its own message.
  EXPECT_THROWS_MESSAGE(SaveApplication(st_, 2, opts_), ProjectFileError,
                        R"(: cannot save: there is no application 2$)");
}

TEST_F(ProjectFileTest, FailedSaveLeavesTheOldFileAndSaysWhy) {
  const fs::path file = WriteSample("k1.flt");
  ASSERT_EQ(LoadApplication(st_, file, opts_), 1);
  const std::string old_bytes = ReadBytes(file);
  ctx_.apps[1].comment = "не сохранится";

  // The disk takes no more than 1000 bytes per file.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1000;
  // SIGXFSZ is ignored so an oversized write fails with EFBIG ("File too large") instead of ending
  // the process.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    SaveApplication(st_, 1, opts_);
    ADD_FAILURE() << "saved past the file size limit";
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.message(), "cannot save: cannot write the temporary file: File too large");
    EXPECT_EQ(e.file(), file.string());
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  // The failed save leaves the old bytes and removes its temporary file.
  EXPECT_EQ(ReadBytes(file), old_bytes);
  EXPECT_EQ(ProjectFolderFiles(), (std::vector<std::string>{"k1.flt"}));  // no temporary file left

  // A folder where the file should be is not replaced.
  const fs::path folder = dir_ / "folder.flt";
  // A non-empty folder cannot be replaced by the saved file.
  fs::create_directories(folder / "inside");
  try {
    SaveApplicationAs(st_, 1, folder, opts_);
    ADD_FAILURE() << "a folder was replaced";
  } catch (const ProjectFileError& e) {
    EXPECT_NE(e.message().find("cannot save: cannot replace the file: "), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  // A failed Save As keeps the application's old file path.
  EXPECT_EQ(ctx_.apps[1].FilePath, file.string());
}

TEST_F(ProjectFileTest, SaveAsAppendsTheTypeAndMovesTheArchives) {
  ASSERT_EQ(LoadApplication(st_, WriteSample("k1.flt"), opts_), 1);
  // "k2" has no ".flt", so the type is appended.
  const fs::path written = SaveApplicationAs(st_, 1, dir_ / "k2", opts_);
  EXPECT_EQ(written, dir_ / "k2.flt");
  EXPECT_TRUE(fs::exists(written));
  const TApp& app = ctx_.apps[1];
  EXPECT_EQ(app.FilePath, written.string());
  // The archive follows the new name into data/k2.
  EXPECT_EQ(app.proc(1).archive.archName, (dir_ / "data" / "k2" / "Колонна К-1.arc").string());
  EXPECT_EQ(LoggedTypes().back(), "AppSave");
  // The saved file loads again as the same project.
  ASSERT_EQ(LoadApplication(st_, written, opts_), 2);
  // Loading the saved file as application 2 gives the same project text as application 1.
  EXPECT_EQ(WriteProjectText(ctx_.apps[2]), WriteProjectText(ctx_.apps[1]));
}

}  // namespace
}  // namespace velmora
