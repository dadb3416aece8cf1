// The parts of a zip package (an .xlsx workbook), read within a bound on what they unpack to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/table_data.h"

struct zip;

namespace velmora {

// A zip archive held in memory. Every part read counts against one budget of unpacked bytes, so
// a package that unpacks to more than the bound (a zip bomb) is refused while it is being read.
class ZipPackage {
 public:
  // Throws TableReadError when `bytes` is not a zip archive; `name` is the file the messages name.
  ZipPackage(std::string_view bytes, std::string name, const ReadControl& control);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // The unpacked part `path` (matched without regard to case), nothing when there is no such part.
  // Throws TableReadError for a damaged or encrypted part or one past the budget, and
  // TableReadCancelled when the reading is stopped.
  std::optional<std::string> Read(std::string_view path);

 private:
  ::zip* zip_ = nullptr;
  std::string name_;
  const ReadControl& control_;
  std::uint64_t unpacked_ = 0;
};

}  // namespace velmora
