// Runs velmora-tool (or another program) through posix_spawn with its output sent to temporary files.
#include "e2e/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scratch_dir.h"

// The child gets this process's environment through posix_spawn.
extern char** environ;

namespace velmora {
namespace {

// Reads the whole file as bytes, so line ends come back exactly as the child wrote them.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// The VELMORA_TOOL environment variable, when set, takes precedence over the compiled-in
// VELMORA_TOOL path.
ToolResult RunTool(const std::vector<std::string>& args) {
  const char* tool = std::getenv("VELMORA_TOOL");
  return RunProgram(tool ? tool : VELMORA_TOOL, args);
}

// `path` is taken by value and `args` is copied because argv needs non-const char pointers into
// strings that outlive the spawn.
ToolResult RunProgram(std::string path, const std::vector<std::string>& args) {
  const test::ScratchDir dir("tool");
  const auto out_path = dir / "out", err_path = dir / "err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 of the child are opened on fresh, truncated files in a per-call scratch
  // folder.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  ToolResult result;
  pid_t pid = 0;
  // If the spawn fails, exit_code keeps its default of -1.
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, as shells do.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // Both files are read after waitpid and before the scratch folder goes out of scope.
  result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

}  // namespace velmora
