// One pass over an archive for the numbers of some of its columns. A large file is cut at line
// starts into parts, one per core, each read and parsed on a thread of its own; a compressed segment's
// frames are shared out among the cores the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "history/archive_reader.h"
#include "model/trend_records.h"

namespace velmora {

class ColumnScan {
 public:
  // Opens the archive and reads its header. Throws ArchiveError when the file cannot be opened.
  // parts: how many parts at most (0: one per core, up to 4); none smaller than min_part_bytes.
  // begin, end: the bytes whose rows are read (begin a line start after the header; 0 for all the
  // rows); line numbers in the report then count from begin.
  explicit ColumnScan(const std::filesystem::path& archive, unsigned parts = 0,
                      uint64_t min_part_bytes = uint64_t{16} << 20, uint64_t begin = 0,
                      uint64_t end = UINT64_MAX);

  const ArchiveHeader& header() const { return first_.header(); }

  // The points (row time as date-time value, cell as number) of each column (from 1; 0 gives none),
  // in file order; cells that are no numbers give no point. Called once. Throws ArchiveError on a
  // read error.
  std::vector<std::vector<TrendPoint>> Points(const std::vector<int>& columns);

  // The rows taken and skipped over the whole file, line numbers as in the file.
  const ArchiveReadReport& report() const { return report_; }

 private:
  std::filesystem::path archive_;
  uint64_t end_ = UINT64_MAX;     // where reading stops
  std::vector<uint64_t> starts_;  // where the parts after the first begin
  ArchiveScan first_;
  ArchiveReadReport report_;
};

// The points of columns of a compressed segment's header (from 1; 0 gives none) in its data frames
// [first, last), in file order: the frames shared out among up to `parts` threads (0: one per core, up
// to 4), each decompressing and parsing its own. A damaged frame is noted in report.damage with its
// rows and skipped; the rows' report names the segment and frame. Throws ArchiveError when the
// segment cannot be opened.
std::vector<std::vector<TrendPoint>> SegmentPoints(const std::filesystem::path& segment,
                                                   const std::vector<int>& columns, std::size_t first,
                                                   std::size_t last, ArchiveReadReport& report,
                                                   unsigned parts = 0);

}  // namespace velmora
