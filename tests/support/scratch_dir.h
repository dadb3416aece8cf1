// A folder of its own under the temporary folder for one test, removed with all it holds at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::test {

// Made unique by mkdtemp (velmora-<label>-XXXXXX), so tests run in parallel never share one. A
// test that took permissions away inside it does not keep it from being removed.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view label = "test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // Writes `bytes` to the file `name` in the folder; returns its path.
  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace velmora::test
