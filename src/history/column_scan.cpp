// One pass over an archive for the numbers of some of its columns, in parts on several cores.
#include "history/column_scan.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "history/archive_cells.h"
#include "history/archive_segment.h"

namespace velmora {
namespace {

constexpr unsigned kMaxParts = 4;

// Offsets where the parts after the first begin: the start of the first line at or after each even
// share of the bytes [begin, end). None when they are too few to cut or cannot be looked at.
std::vector<uint64_t> PartStarts(const std::filesystem::path& archive, unsigned parts, uint64_t min_part,
                                 uint64_t begin, uint64_t& end) {
  std::vector<uint64_t> starts;
  if (parts == 0) parts = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxParts);
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return starts;
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  end = std::min(end, size);
  const uint64_t span = end > begin ? end - begin : 0;
  parts = static_cast<unsigned>(std::min<uint64_t>(parts, span / std::max<uint64_t>(min_part, 1)));
  // The start of the first line at or after pos, looking no further than `limit`; 0 for none.
  char block[1 << 16];
  auto next_line = [&](uint64_t pos, uint64_t limit) -> uint64_t {
    while (pos < limit) {
      const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(pos));
      if (n <= 0) return 0;
      archive_bytes_read::Add(n);
      if (const void* lf = std::memchr(block, '\n', static_cast<std::size_t>(n)))
        return pos + static_cast<uint64_t>(static_cast<const char*>(lf) - block) + 1;
      pos += static_cast<uint64_t>(n);
    }
    return 0;
  };
  // The first part must hold the whole header line.
  const uint64_t data = parts > 1 ? (begin > 0 ? begin : next_line(0, size / parts)) : 0;
  for (unsigned i = 1; i < parts && data > 0; ++i) {
    const uint64_t from = std::max({data, starts.empty() ? 0 : starts.back(), begin + span / parts * i - 1});
    const uint64_t start = next_line(from, end);
    if (start == 0 || start >= end) break;  // no further line start: fewer parts
    starts.push_back(start);
  }
  ::close(fd);
  return starts;
}

// The scan of the first part: from the file's start, or under the file's header from `begin`.
ArchiveScan FirstPart(const std::filesystem::path& archive, uint64_t begin, uint64_t length) {
  if (begin == 0) return length == UINT64_MAX ? ArchiveScan(archive) : ArchiveScan(LineReader(archive, 0, length));
  ArchiveScan head(LineReader(archive, 0, begin));
  return ArchiveScan(head.header(), LineReader(archive, begin, length));
}

// A part's numbers, gathered row by row into blocks of a few dozen rows (one row of numbers after
// the other, NaN for a cell that is no number), and the count of numbers per column.
struct PartNumbers {
  static constexpr std::size_t kRows = 64;
  struct Block {
    std::array<double, kRows> times{};
    std::unique_ptr<double[]> values;
    std::size_t rows = 0;
  };
  std::vector<Block> blocks;
  std::vector<std::size_t> counts;
};

PartNumbers ScanNumbers(ArchiveScan& scan, std::size_t columns) {
  constexpr double kNoPoint = std::numeric_limits<double>::quiet_NaN();  // a cell never reads as NaN
  PartNumbers part;
  part.counts.assign(columns, 0);
  CivilSeconds time = 0;
  std::span<const std::string_view> cells;
  while (scan.NextRow(time, cells)) {
    if (part.blocks.empty() || part.blocks.back().rows == PartNumbers::kRows) {
      part.blocks.emplace_back();
      part.blocks.back().values = std::make_unique<double[]>(PartNumbers::kRows * columns);
    }
    auto& block = part.blocks.back();
    block.times[block.rows] = DateTimeValue(time);
    double* row = block.values.get() + block.rows * columns;
    for (std::size_t c = 0; c < columns; ++c) {
      if (ReadCellNumber(cells[c], row[c]))
        ++part.counts[c];
      else
        row[c] = kNoPoint;
    }
    ++block.rows;
  }
  return part;
}

// Hands the blocks to the columns a column at a time, so that a row's hundreds of cells do not each
// land in a different series (and page) of memory; each block is freed once handed over.
void AppendNumbers(PartNumbers& part, std::vector<std::vector<TrendPoint>>& points) {
  const std::size_t columns = points.size();
  for (auto& block : part.blocks) {
    for (std::size_t c = 0; c < columns; ++c) {
      auto& series = points[c];
      for (std::size_t r = 0; r < block.rows; ++r)
        if (const double v = block.values[r * columns + c]; !std::isnan(v)) series.push_back({block.times[r], v});
    }
    block.values.reset();
  }
}

}  // namespace

ColumnScan::ColumnScan(const std::filesystem::path& archive, unsigned parts, uint64_t min_part_bytes,
                       uint64_t begin, uint64_t end)
    : archive_(archive),
      end_(end),
      starts_(PartStarts(archive, parts, min_part_bytes, begin, end_)),
      first_(FirstPart(archive, begin,
                       !starts_.empty() ? starts_.front() - begin
                       : end_ == UINT64_MAX || end_ < begin ? UINT64_MAX
                                                            : end_ - begin)) {
  if (!first_.header().valid()) starts_.clear();  // no rows will be taken
}

std::vector<std::vector<TrendPoint>> ColumnScan::Points(const std::vector<int>& columns) {
  // The parts after the first, each on its own thread with its own reader, under the first's header.
  struct Part {
    PartNumbers numbers;
    ArchiveReadReport report;
    int64_t lines = 0;
    std::exception_ptr error;
  };
  std::vector<Part> rest(starts_.size());
  std::vector<std::thread> threads;
  threads.reserve(starts_.size());
  auto scan_part = [this, &rest, &columns](std::size_t i) {
    Part& part = rest[i];
    try {
      const uint64_t length = i + 1 < starts_.size() ? starts_[i + 1] - starts_[i] : end_ - starts_[i];
      ArchiveScan scan(first_.header(), LineReader(archive_, starts_[i], length));
      scan.Want(columns);
      part.numbers = ScanNumbers(scan, columns.size());
      part.report = scan.report();
      part.lines = scan.line_number();
    } catch (...) {
      part.error = std::current_exception();
    }
  };
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    try {
      threads.emplace_back(scan_part, i);
    } catch (const std::system_error&) {
      scan_part(i);  // no thread to be had: this part here, in turn
    }
  }
  PartNumbers numbers;
  std::exception_ptr error;
  try {
    first_.Want(columns);
    numbers = ScanNumbers(first_, columns.size());
  } catch (...) {
    error = std::current_exception();
  }
  for (auto& t : threads) t.join();
  if (error) std::rethrow_exception(error);
  for (const Part& part : rest)
    if (part.error) std::rethrow_exception(part.error);

  // Join in file order: each series allocated once at its size, line numbers continued.
  report_ = first_.report();
  int64_t lines = first_.line_number();
  std::vector<std::size_t> counts = numbers.counts;
  for (const Part& part : rest) {
    report_.Append(part.report, lines);
    lines += part.lines;
    for (std::size_t c = 0; c < counts.size(); ++c) counts[c] += part.numbers.counts[c];
  }
  std::vector<std::vector<TrendPoint>> points(columns.size());
  for (std::size_t c = 0; c < points.size(); ++c) points[c].reserve(counts[c]);
  AppendNumbers(numbers, points);
  for (Part& part : rest) AppendNumbers(part.numbers, points);
  return points;
}

std::vector<std::vector<TrendPoint>> SegmentPoints(const std::filesystem::path& segment,
                                                   const std::vector<int>& columns, std::size_t first,
                                                   std::size_t last, ArchiveReadReport& report,
                                                   unsigned parts) {
  SegmentReader head(segment);
  report.damage.insert(report.damage.end(), head.damage().begin(), head.damage().end());
  report.lostRows += head.lostRows();
  last = std::min(last, head.frames().size());
  first = std::min(first, last);
  if (parts == 0) parts = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxParts);
  // A segment walked frame by frame (its seek table damaged) is read once, here.
  if (!head.damage().empty()) parts = 1;
  parts = static_cast<unsigned>(std::min<std::size_t>(parts, last - first));

  struct Share {
    PartNumbers numbers;
    ArchiveReadReport report;
    std::exception_ptr error;
  };
  std::vector<Share> shares(std::max(parts, 1u));
  auto scan_share = [&](std::size_t k, SegmentReader& r) {
    Share& share = shares[k];
    share.numbers.counts.assign(columns.size(), 0);
    const std::size_t from = first + (last - first) * k / parts;
    const std::size_t to = first + (last - first) * (k + 1) / parts;
    try {
      for (std::size_t i = from; i < to; ++i) {
        const std::size_t damaged = r.damage().size();
        const std::string_view text = r.Frame(i, columns);
        if (r.damage().size() > damaged) {
          share.report.damage.insert(share.report.damage.end(),
                                     r.damage().begin() + static_cast<std::ptrdiff_t>(damaged),
                                     r.damage().end());
          share.report.lostRows += r.frames()[i].rows;
          continue;
        }
        ArchiveScan scan(r.header(), LineReader::FromText(text));
        scan.Want(columns);
        PartNumbers frame = ScanNumbers(scan, columns.size());
        ArchiveReadReport rows = scan.report();
        for (auto& issue : rows.issues)
          issue.reason += fmt::format(" ({} frame {})", segment.filename().string(), i + 1);
        share.report.Append(rows, 0);
        for (std::size_t c = 0; c < columns.size(); ++c) share.numbers.counts[c] += frame.counts[c];
        for (auto& block : frame.blocks) share.numbers.blocks.push_back(std::move(block));
      }
    } catch (...) {
      share.error = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < parts; ++k) {
    auto run = [&, k] {
      try {
        SegmentReader own(segment);
        scan_share(k, own);
      } catch (...) {
        shares[k].error = std::current_exception();
      }
    };
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: this share here, in turn
    }
  }
  if (parts > 0) scan_share(0, head);
  for (auto& t : threads) t.join();
  for (const Share& share : shares)
    if (share.error) std::rethrow_exception(share.error);

  std::vector<std::vector<TrendPoint>> points(columns.size());
  std::vector<std::size_t> counts(columns.size(), 0);
  for (const Share& share : shares)
    for (std::size_t c = 0; c < counts.size() && c < share.numbers.counts.size(); ++c)
      counts[c] += share.numbers.counts[c];
  for (std::size_t c = 0; c < points.size(); ++c) points[c].reserve(counts[c]);
  for (Share& share : shares) {
    report.Append(share.report, 0);
    AppendNumbers(share.numbers, points);
  }
  return points;
}

}  // namespace velmora
