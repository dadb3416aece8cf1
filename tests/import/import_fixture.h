// Shared helpers of the table-import tests: a scratch folder, the checked-in fixtures, reading a table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/table_load.h"
#include "support/scratch_dir.h"

namespace velmora::test {

inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/import/fixtures" / name;
}

// A test with a scratch folder of its own.
class ScratchFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path Path(const std::string& name) const { return scratch_ / name; }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    return scratch_.Write(name, bytes);
  }

  ScratchDir scratch_{"import"};
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every row of a table as a vector of its cells.
inline std::vector<std::vector<std::string>> Rows(const TableData& t) {
  std::vector<std::vector<std::string>> out;
  for (int r = 1; r <= t.rows; ++r) {
    out.emplace_back();
    for (int c = 1; c <= t.cols; ++c) out.back().push_back(t.Cell(r, c));
  }
  return out;
}

inline TableData Read(const std::filesystem::path& p, TableLimits limits = {}) {
  ReadControl control;
  control.limits = limits;
  return ReadTableFile(p, control);
}

// The message of the TableReadError that reading gives ("" when it reads).
inline std::string ReadError(const std::filesystem::path& p, TableLimits limits = {}) {
  try {
    Read(p, limits);
  } catch (const TableReadError& e) {
    return e.what();
  }
  return {};
}

}  // namespace velmora::test
