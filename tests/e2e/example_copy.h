// A copy of examples/fractionator in a fresh folder for an end-to-end run, and the files a run leaves.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tool.h"
#include "model/text_codec.h"
#include "support/scratch_dir.h"

namespace velmora {

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A copy of examples/fractionator in a fresh folder, which also takes the run's data and audit log.
class ExampleCopy {
 public:
  explicit ExampleCopy(const std::string& name) : scratch_("e2e-" + name), dir_(scratch_.path()) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VELMORA_SOURCE_DIR) / "examples" / "fractionator"))
      std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
  }

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path Project() const { return dir_ / "fractionator.flt"; }

  void AppendToPlant(const std::string& text) const {
    std::ofstream(dir_ / "fractionator.plant", std::ios::app | std::ios::binary) << text;
  }
  ToolResult Run(std::vector<std::string> extra) const {
    std::vector<std::string> args{
        "run", Project().string(), "--fast", "--activate", "--workdir", dir_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // The user's own station.conf stays out of the tests unless one names a file.
    if (std::find(extra.begin(), extra.end(), "--station-conf") == extra.end()) {
      args.push_back("--station-conf");
      args.push_back("none");
    }
    return RunTool(args);
  }
  std::filesystem::path Archive(const std::string& processor) const {
    return dir_ / "data" / "fractionator" / (processor + ".arc");
  }
  // applog.log, which is Windows-1251 on disk, as UTF-8.
  std::string AuditLog() const { return Cp1251ToUtf8(ReadBytes(dir_ / "applog.log")); }

 private:
  test::ScratchDir scratch_;
  const std::filesystem::path dir_;
};

}  // namespace velmora
