// End-to-end tests of velmora-tool table on the import fixtures.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/run_tool.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

// The fixture path is built from the compile-time source directory, so the tests find the import
// fixtures wherever they are run from.
const std::string kFixtures = std::string(VELMORA_SOURCE_DIR) + "/tests/import/fixtures/";

TEST(ToolTable, PrintsTheTableAsTheWindowShowsIt) {
  const auto r = RunTool({"table", kFixtures + "merged.xls"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The first line holds 5 and 3, which match the five lines below and their three tab-separated
  // fields. The heading row leaves its other two fields empty, and the numbers keep a decimal
  // comma.
  EXPECT_EQ(r.out,
            "5\t3\n"
            "Установка 1\t\t\n"
            "FI-101\tTI-102\tPI-103\n"
            "20,25\t21,25\t22,25\n"
            "30,25\t31,25\t32,25\n"
            "40,25\t41,25\t42,25\n");
}

TEST(ToolTable, FailsWithAClearMessage) {
  const test::ScratchDir dir("tool-table");
  // The same workbook under an upper-case name must be refused, because the extension check is
  // case-sensitive. overwrite_existing stops the copy from throwing if the file is already there.
  std::filesystem::copy_file(kFixtures + "merged.xls", dir / "MERGED.XLS",
                             std::filesystem::copy_options::overwrite_existing);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {kFixtures + "absent.xls", "Файла " + kFixtures + "absent.xls на указанном месте не обнаружено!\n"},
      {(dir / "MERGED.XLS").string(), (dir / "MERGED.XLS").string() +
                                          ": not a table file (the name must end in "
                                          ".xls, .xlsx or .txt, in lower case)\n"},
      {kFixtures + "make_xls.py", kFixtures +
                                      "make_xls.py: not a table file (the name must end in .xls, .xlsx or "
                                      ".txt, in lower case)\n"},
  };
  // Every refusal must exit with 1, write nothing to stdout and put exactly its message on stderr.
  // The file name is streamed so that a failing case can be identified.
  for (const auto& c : cases) {
    const auto r = RunTool({"table", c.file});
    EXPECT_EQ(r.exit_code, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
}  // namespace velmora
