// End-to-end tests of velmora-tool check and roundtrip on project files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/run_tool.h"
#include "model/project_file.h"
#include "model/sample_project.h"
#include "support/scratch_dir.h"
#include "trends/trends_file_hooks.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder holding a freshly written sample project, so tests never
// share files.
class CheckTest : public ::testing::Test {
 protected:
  CheckTest() {
    sample_ = (dir_ / "sample.flt").string();
    WriteProjectFile(*testing::SampleProject(), sample_, TrendsFileHooks());
  }

  // Reads the whole file in binary mode, so the CRLF line ends survive the comparison.
  std::string Bytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // scratch_ is declared before dir_ because members are built in declaration order, and dir_
  // reads scratch_'s path.
  test::ScratchDir scratch_{"check"};
  const fs::path dir_ = scratch_.path();
  std::string sample_;
};

TEST_F(CheckTest, ListsEveryProcessorWithItsCounts) {
  // Notes beforehand whether data and applog.log exist in the working directory, so leftovers from
  // other runs don't fail the test.
  const bool had_data = fs::exists("data"), had_log = fs::exists("applog.log");
  const auto r = RunTool({"check", sample_});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // One line per processor: its path, then seven tab-separated counts.
  EXPECT_EQ(r.out,
            "Установка АВТ-6/Колонна К-1\t4\t2\t2\t2\t2\t1\t2\n"
            "Установка АВТ-6/Процессор 2\t1\t0\t0\t0\t0\t0\t0\n");
  EXPECT_EQ(r.err, "");
  // No data directory and no audit log come from a check.
  EXPECT_EQ(fs::exists("data"), had_data);
  EXPECT_EQ(fs::exists("applog.log"), had_log);
  EXPECT_FALSE(fs::exists(dir_ / "data"));
}

TEST_F(CheckTest, RoundtripWritesTheSameBytes) {
  const std::string out = (dir_ / "copy.flt").string();
  const auto r = RunTool({"roundtrip", sample_, out});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Roundtrip must reproduce the file byte for byte and print nothing.
  EXPECT_EQ(Bytes(out), Bytes(sample_));
}

TEST_F(CheckTest, ReadErrorsPrintFileLineAndMessage) {
  const std::string cut = Write("cut.flt", "*=app\r\nProcN=1\r\n*=proc\r\nname=P\r\n");
  const std::string bad = Write("bad.flt", "*=app\r\nProcN=1\r\n*=proc\r\nProcPeriodSteps=1.5\r\n*=end\r\n");
  const std::string missing = (dir_ / "missing.flt").string();
  // The contents are valid; only the extension is refused.
  const std::string wrong = Write("sample.txt", Bytes(sample_));
  const std::pair<std::string, std::string> cases[] = {
      {cut,
       cut + ":4: the file ends inside the section \"proc\" after line 4 (\"name=P\"); its closing \"*=end\" "
             "line is missing\n"},
      {bad, bad + ":4: ProcPeriodSteps: \"1.5\" is not a valid integer\n"},
      {missing, missing + ": cannot open the file: No such file or directory\n"},
      {wrong, wrong + ": project files end in .flt\n"},
  };
  // check and roundtrip report each failure with the same text and exit code 1, and roundtrip
  // leaves no output file behind.
  for (const auto& [file, err] : cases) {
    const auto check = RunTool({"check", file});
    EXPECT_EQ(check.exit_code, 1) << file;
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, err);
    const std::string out = (dir_ / "never.flt").string();
    const auto roundtrip = RunTool({"roundtrip", file, out});
    EXPECT_EQ(roundtrip.exit_code, 1) << file;
    EXPECT_EQ(roundtrip.err, err);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(CheckTest, OdditiesArePrintedAsWarningsAndTheCheckPasses) {
  const std::string odd = Write("odd.flt",
                                "*=app\r\nname=A\r\nProcN=1\r\n*=proc\r\nname=P\r\nEFN=1\r\n*=ef\r\nPVNum=3\r\n"
                                "K=1 2 3 4 5\r\n*=notes\r\n*=end\r\n");
  const auto r = RunTool({"check", odd});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "A/P\t0\t0\t1\t0\t0\t0\t0\n");
  // Warnings carry a line number and go to stderr, yet the exit code stays 0.
  EXPECT_EQ(r.err, odd + ":9: warning: K holds 5 entries, more than PVNum=3; the extra entries are ignored\n" +
                       odd + ":10: warning: the section \"notes\" is unknown; its lines are skipped\n");
}

TEST_F(CheckTest, RoundtripReportsAFailedWrite) {
  const std::string out = (dir_ / "no-such-folder" / "copy.flt").string();
  const auto r = RunTool({"roundtrip", sample_, out});
  EXPECT_EQ(r.exit_code, 1);
  // rfind with position 0 only tests that the message begins with this prefix; the temporary
  // folder's name that follows varies.
  EXPECT_EQ(r.err.rfind(out + ": cannot save: cannot create a temporary file in ", 0), 0u) << r.err;
}

TEST_F(CheckTest, MissingArgumentsAreUsageErrors) {
  // Only a nonzero exit code is required, not a particular message.
  EXPECT_NE(RunTool({"check"}).exit_code, 0);
  EXPECT_NE(RunTool({"roundtrip", sample_}).exit_code, 0);
}

}  // namespace
}  // namespace velmora
