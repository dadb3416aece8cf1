// The segments of a processor's folder (or one segment) listed by time: range, rows, size on disk,
// compression ratio and what could not be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/archive_time.h"

namespace velmora {

struct SegmentSummary {
  std::filesystem::path path;
  bool compressed = false;  // .arc.zst; a plain .arc waits for its compression
  std::optional<CivilSeconds> first;
  std::optional<CivilSeconds> last;
  int64_t rows = 0;
  int64_t fileBytes = 0;
  int64_t plainBytes = 0;
  std::vector<std::string> damage;
};

// Every segment of the folder (.arc.zst, and plain .arc waiting for compression, named by their first
// row's time as the history's readers take them), or the one file given, in the order of their first
// rows. The range is the first row's time (seek table) and the last row's (last frame decompressed). A
// segment that cannot be read is listed with its damage. Throws ArchiveError when the path is neither a
// folder nor a file.
std::vector<SegmentSummary> ListSegments(const std::filesystem::path& folder_or_file);

}  // namespace velmora
