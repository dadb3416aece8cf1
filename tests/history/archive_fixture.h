// Shared test helpers for the archive: a temporary folder in UTC, file bytes, processors to archive.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "history/archive_time.h"
#include "history/archive_writer.h"
#include "model/coded_values.h"
#include "model/processor_record.h"
#include "model/text_codec.h"
#include "support/scratch_dir.h"

namespace velmora::testing_archive {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The lines of a file without their CR LF.
inline std::vector<std::string> Lines(const fs::path& p) {
  std::vector<std::string> lines;
  const std::string bytes = ReadBytes(p);
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

// The cells of a line (each followed by ";").
inline std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(';', start)) != std::string::npos; start = end + 1)
    cells.push_back(line.substr(start, end - start));
  return cells;
}

inline TimePoint At(int y, unsigned m, unsigned d, int h, int min, int s) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

// A temporary folder, with the local time zone set to UTC for stable times.
class UtcFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  test::ScratchDir scratch_{"archive"};  // a test may lock it: it is removed all the same
  const fs::path dir_ = scratch_.path();

 private:
  std::optional<std::string> saved_tz_;
};

// The folder, and processors bound to archives in it.
class ArchiveTest : public UtcFolderTest {
 protected:
  // A processor named `name` with one variable per role given, bound to an archive in dir_.
  TProcessor& MakeProc(const std::string& name, std::initializer_list<uint8_t> roles) {
    procs_.push_back(std::make_unique<TProcessor>());
    TProcessor& p = *procs_.back();
    p.name = name;
    for (uint8_t role : roles) p.var(AddVariable(p)).role = role;
    init(p.archive, dir_, name, p);
    return p;
  }

  std::vector<std::unique_ptr<TProcessor>> procs_;
};

}  // namespace velmora::testing_archive
