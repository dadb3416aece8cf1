// Runs velmora-tool as a child process and collects its output.
#pragma once

#include <string>
#include <vector>

namespace velmora {

struct ToolResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the built velmora-tool with the given arguments (no shell involved).
ToolResult RunTool(const std::vector<std::string>& args);
// Runs the program at `path` the same way.
ToolResult RunProgram(std::string path, const std::vector<std::string>& args);

}  // namespace velmora
