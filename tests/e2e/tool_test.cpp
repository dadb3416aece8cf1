// End-to-end tests of velmora-tool's commands.
#include <gtest/gtest.h>

#include "e2e/run_tool.h"

namespace velmora {
namespace {

TEST(Tool, VersionPrintsTheVersionText) {
  auto r = RunTool({"version"});
  EXPECT_EQ(r.exit_code, 0);
  // The version text must match exactly, including its trailing newline.
  EXPECT_EQ(r.out, "0.04.2477\n");
}

TEST(Tool, HelpListsTheSubcommands) {
  auto r = RunTool({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  // The test only checks that "version" appears somewhere in the help output.
  EXPECT_NE(r.out.find("version"), std::string::npos);
}

TEST(Tool, UnknownSubcommandFails) {
  // Any nonzero exit code passes.
  EXPECT_NE(RunTool({"frobnicate"}).exit_code, 0);
}

}  // namespace
}  // namespace velmora
