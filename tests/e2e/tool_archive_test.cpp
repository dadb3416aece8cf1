// End-to-end tests of velmora-tool archive export and archive query on archive files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/run_tool.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class ToolArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "velmora_tool_arc_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // Rows every 4 hours from 10.12.2026 0:00 to 11.12.2026 20:00, ProcValue = the hour count.
    std::string text = "SystemTime;Unit1.name;Unit1.PV1.ProcValue;Unit1.PV1.OldProcValue;Unit1.PV1.SV;\r\n";
    for (int h = 0; h < 48; h += 4)
      text += (h < 24 ? "10" : "11") + std::string(".12.2026/") + std::to_string(h % 24) + ":00:00;Unit1;" +
              std::to_string(h) + ",5;0;True;\r\n";
    text += "11.12.2026/23:00:00;broken;\r\n";
    Write(archive_, text);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const fs::path& p, const std::string& text) {
    std::ofstream(dir_ / p, std::ios::binary) << text;
  }
  std::string Read(const fs::path& p) {
    std::ifstream in(dir_ / p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Path(const fs::path& p) { return (dir_ / p).string(); }

  fs::path dir_;
  fs::path archive_ = "Unit1.arc";
};

TEST_F(ToolArchiveTest, QueryPrintsTheValueValidAtTheMoment) {
  const std::pair<const char*, const char*> cases[] = {
      {"9:59:59", "8,5\n"}, {"8:00:00", "8,5\n"}, {"7:59:59", "4,5\n"}};
  for (const auto& [time, out] : cases) {
    const auto r = RunTool({"archive", "query", Path(archive_), "10.12.2026", time, "PV1.ProcValue"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, out) << time;
  }
  EXPECT_EQ(RunTool({"archive", "query", Path(archive_), "01.01.2027", "0:00:00", "pv1.procvalue"}).out,
            "44,5\n");
  EXPECT_EQ(RunTool({"archive", "query", Path(archive_), "09.12.2026", "0:00:00", "PV1.ProcValue"}).out,
            "NaN\n");
}

// A column the archive does not have, a file that is not an archive, a mask file or an output folder
// that is not there: each is named for what it is, with exit code 1.
TEST_F(ToolArchiveTest, RefusalsNameWhatIsWrong) {
  Write("notes.txt", "shopping list\r\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"archive", "query", Path(archive_), "10.12.2026", "9:00:00", "PV9.X"},
       "no column Unit1.PV9.X in " + Path(archive_) + " (columns look like PV1.ProcValue)"},
      {{"archive", "query", Path("notes.txt"), "10.12.2026", "9:00:00", "PV1.ProcValue"},
       "the archive " + Path("notes.txt") + " has no header line (SystemTime;...)"},
      {{"archive", "export", Path(archive_), Path("out.csv"), "--mask", Path("none.txt")},
       "cannot open the mask file " + Path("none.txt") + ": no such file"},
      {{"archive", "export", Path(archive_), Path("nowhere/out.csv")},
       "cannot write " + Path("nowhere/out.csv") + ": the folder " + Path("nowhere") + " does not exist"},
  };
  for (const auto& c : cases) {
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "velmora-tool: " + c.message + "\n");
  }
}

TEST_F(ToolArchiveTest, QueryRefusesBadInput) {
  const auto bad_date =
      RunTool({"archive", "query", Path(archive_), "31.02.2026", "9:00:00", "PV1.ProcValue"});
  EXPECT_NE(bad_date.exit_code, 0);
  EXPECT_NE(bad_date.err.find("31.02.2026"), std::string::npos);
  const auto missing =
      RunTool({"archive", "query", Path("none.arc"), "10.12.2026", "9:00:00", "PV1.ProcValue"});
  EXPECT_NE(missing.exit_code, 0);
  EXPECT_NE(missing.err.find("none.arc"), std::string::npos);
}

TEST_F(ToolArchiveTest, ExportWithPeriodAndMask) {
  Write("mask.txt", "PV*.ProcValue\r\n");
  const auto r = RunTool({"archive", "export", Path(archive_), Path("out.csv"), "--mask", Path("mask.txt"),
                          "--from", "10.12.2026 14:00:00", "--to", "11.12.2026 10:00:00"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Read("out.csv"),
            "systemtime;unit1.pv1.procvalue;unit1.pv1.oldprocvalue;\r\n"
            "10.12.2026/16:00:00;16,5;0;\r\n10.12.2026/20:00:00;20,5;0;\r\n11.12.2026/0:00:00;24,5;0;\r\n"
            "11.12.2026/4:00:00;28,5;0;\r\n11.12.2026/8:00:00;32,5;0;\r\n");
  EXPECT_NE(r.err.find("line 14"), std::string::npos) << r.err;
}

TEST_F(ToolArchiveTest, ExportWithoutMaskCopiesGoodRows) {
  const auto r = RunTool({"archive", "export", Path(archive_), Path("out.arc")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string in = Read(archive_);
  EXPECT_EQ(Read("out.arc"), in.substr(0, in.find("11.12.2026/23:00:00")));
  EXPECT_NE(RunTool({"archive", "export", Path(archive_), Path("o.arc"), "--from", "10.12.2026"}).exit_code,
            0);
}

}  // namespace
}  // namespace velmora
