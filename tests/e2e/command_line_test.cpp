// The command lines of velmora-tool and velmora: help on every command, and each mistake a newcomer
// makes answered with what went wrong and the usual exit code (2 and the usage for a wrong command
// line, 1 for a file that cannot be used).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_tool.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

// Path to the example project under the source root that the build defines; tests that run the
// example pass it as FILE.
const std::string kExample = VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt";

// Joins words with single spaces and no space at either end: {"archive", "export"} gives "archive
// export", and {} gives "". It labels each case's trace and builds the expected "Usage:" line.
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Each command path is run with --help added. It must exit 0, leave stderr empty, print its own
// usage line and mention every listed option, argument or subcommand.
TEST(CommandLine, EveryToolCommandHelpsAndNamesItsOptions) {
  struct Case {
    std::vector<std::string> command;
    std::vector<std::string> names;
  };
  // The entry with no command is the top-level help, so it must name every command.
  const Case cases[] = {
      {{}, {"version", "eval", "check", "roundtrip", "run", "archive", "table"}},
      {{"version"}, {"--help"}},
      {{"eval"}, {"TEXT", "\"-\""}},
      {{"check"}, {"FILE"}},
      {{"roundtrip"}, {"IN", "OUT"}},
      {{"run"},
       {"FILE", "--ticks", "--fast", "--activate", "--trace", "--workdir", "--optlog", "--archive",
        "--refresh-at", "--start-at", "--station-conf", "--archive-rollover-daily", "--archive-rollover-gb",
        "--archive-keep-days", "--archive-keep-gb"}},
      {{"archive"}, {"export", "query"}},
      {{"archive", "export"},
       {"ARCHIVE", "OUT", "--mask", "relative to the processor", "\"*\"", "--from", "--to"}},
      {{"archive", "query"}, {"ARCHIVE", "DATE", "TIME", "ATTR"}},
      {{"table"}, {"FILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.command));
    std::vector<std::string> args = c.command;
    args.push_back("--help");
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The space goes in only when there is a command, so the top-level help is matched as "Usage:
    // velmora-tool" and run's help as "Usage: velmora-tool run".
    EXPECT_NE(
        r.out.find("Usage: velmora-tool" + std::string(c.command.empty() ? "" : " ") + Joined(c.command)),
        std::string::npos)
        << r.out;
    // Each name is searched for anywhere in stdout, so this checks that the name appears, not
    // where it stands in the help.
    for (const std::string& name : c.names) EXPECT_NE(r.out.find(name), std::string::npos) << name;
  }
}

// Each case pairs a wrong command line with its exit code and a piece of stderr: 2 for a malformed
// command line, 1 for a file that cannot be used as a project.
TEST(CommandLine, ToolMistakesAreNamedWithTheirExitCode) {
  const std::string folder = VELMORA_SOURCE_DIR "/examples";
  const std::string readme = VELMORA_SOURCE_DIR "/README.md";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  // The trailing newline in the frobnicate message means the line must end right there, so no "did
  // you mean" suggestion may follow it.
  const Case cases[] = {
      {{"chek", "x.flt"}, 2, "unknown command chek; did you mean check?"},
      {{"frobnicate"}, 2, "unknown command frobnicate\n"},
      {{"--frob"}, 2, "unknown option --frob"},
      {{"archive", "expotr", "a", "b"}, 2, "unknown command expotr; did you mean export?"},
      {{"run", kExample, "--ticks", "-5"}, 2, "--ticks: must be 0 or more, not -5"},
      {{"run", kExample, "--refresh-at", "0"}, 2, "--refresh-at: must be 1 or more, not 0"},
      {{"run"}, 2, "FILE is required"},
      {{"eval"}, 2, "eval takes one expression"},
      {{"eval", "2", "3"}, 2, "eval takes one expression"},
      {{"check", folder}, 1, folder + " is a directory"},
      {{"check", readme}, 1, readme + ": project files end in .flt"},
      {{"run", readme, "--ticks", "1"}, 1, readme + ": project files end in .flt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const ToolResult r = RunTool(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // The message is matched as a substring, so the tool may add text around it.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A wrong command line shows how to write it.
    if (c.exit_code == 2) {
      EXPECT_NE(r.err.find("Usage: velmora-tool"), std::string::npos) << r.err;
    }
    // A mistake prints nothing on stdout, whatever its exit code.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// A text that starts with a minus must be read as the expression, not as an option, whether it
// stands alone or follows "--"; both give -5+3 = -2.
TEST(CommandLine, EvalTakesATextThatStartsWithAMinus) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"eval", "-5+3"}, {"eval", "--", "-5+3"}}) {
    const ToolResult r = RunTool(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "-2\n");
  }
}

#ifdef VELMORA_CONSOLE_PROGRAM
// The console program is run directly with RunProgram. An empty out or err in a case skips that
// check, and every case that expects an error also needs the "Usage: velmora" line.
TEST(CommandLine, TheConsoleAnswersWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "--workdir DIR", ""},
      {{"-h"}, 0, "--quit-when-shown", ""},
      {{"--version"}, 0, "velmora 0.04.2477\n", ""},
      {{"--frob"}, 2, "", "Unknown option 'frob'"},
      {{"--ticks", "-5"}, 2, "", "--ticks needs a whole number of 0 or more, not \"-5\""},
      {{"--ticks"}, 2, "", "Missing value after '--ticks'"},
      {{"a.flt", "b.flt"}, 2, "", "one project at a time: a.flt and b.flt"},
      {{"-h"}, 0, "--archive-keep-gb GB", ""},
      {{"--station-conf", "none", "--archive-rollover-daily", "maybe"},
       2,
       "",
       "--archive-rollover-daily is on or off, not \"maybe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const ToolResult r = RunProgram(VELMORA_CONSOLE_PROGRAM, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (!c.out.empty()) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Usage: velmora"), std::string::npos) << r.err;
    }
  }
}
#endif

TEST(CommandLine, RunWithoutActivateSaysSoAndStillPrintsTheCycles) {
  const test::ScratchDir scratch("run-inactive");
  const ToolResult r =
      RunTool({"run", kExample, "--fast", "--ticks", "12", "--workdir", (scratch / "work").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // rfind at position 0 tests that stdout starts with the notice, so nothing may be printed before
  // it.
  EXPECT_EQ(r.out.rfind("nothing is in service until elements are activated (--activate)\n", 0), 0u) << r.out;
  // Column cycles every 6 ticks: two lines for it, each with its status and no Active variable.
  std::size_t lines = 0;
  // Each search starts one past the last match, so every occurrence is counted once. The tabs on
  // both sides keep longer paths that start with the same name from matching.
  for (std::size_t at = r.out.find("\tФракционатор/Column\t"); at != std::string::npos;
       at = r.out.find("\tФракционатор/Column\t", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << r.out;
}

}  // namespace
}  // namespace velmora
