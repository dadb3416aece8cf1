// Bisection over an archive's file offsets, and the check of its rows' time order.
#include "history/archive_seek.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "history/archive_cells.h"
#include "history/archive_columns.h"

namespace velmora {
namespace {

constexpr std::size_t kBlock = std::size_t{64} << 10;
// Below this span the bisection reads the remaining rows one after the other.
constexpr int64_t kLinearSpan = int64_t{128} << 10;

[[noreturn]] void ReadFailed(const std::filesystem::path& path) {
  throw ArchiveError(path, fmt::format("cannot read the archive {}: {}", path.string(), std::strerror(errno)));
}

}  // namespace

ArchiveSeeker::ArchiveSeeker(const std::filesystem::path& path) : path_(path), fd_(OpenFile(path, O_RDONLY)) {
  if (!fd_.valid())
    throw ArchiveError(path, fmt::format("cannot open the archive {}: {}", path.string(), std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) ReadFailed(path_);
  size_ = st.st_size;
  block_.resize(kBlock);
  data_start_ = ReadLineAt(0);
  header_ = ArchiveHeader(line_);
}

int64_t ArchiveSeeker::ReadLineAt(int64_t start) {
  line_.clear();
  bool too_long = false;
  int64_t pos = start;
  while (pos < size_) {
    const ssize_t n = ::pread(fd_.get(), block_.data(), block_.size(), static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailed(path_);
    if (n == 0) break;
    const std::string_view got(block_.data(), static_cast<std::size_t>(n));
    const std::size_t lf = got.find('\n');
    const std::string_view part = got.substr(0, lf);
    if (!too_long) {
      if (line_.size() + part.size() > archive::kMaxLineBytes) {
        too_long = true;
        line_.clear();
      } else {
        line_ += part;
      }
    }
    if (lf != std::string_view::npos) {
      pos += static_cast<int64_t>(lf) + 1;
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      return pos;
    }
    pos += n;
  }
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return size_;
}

int64_t ArchiveSeeker::LineStartFrom(int64_t pos) {
  if (pos <= data_start_) return data_start_;
  // pos begins a line when the byte before it ends one.
  int64_t at = pos - 1;
  while (at < size_) {
    const ssize_t n = ::pread(fd_.get(), block_.data(), block_.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailed(path_);
    if (n == 0) break;
    if (const void* lf = std::memchr(block_.data(), '\n', static_cast<std::size_t>(n)))
      return at + (static_cast<const char*>(lf) - block_.data()) + 1;
    at += n;
  }
  return size_;
}

std::optional<RowSpan> ArchiveSeeker::FirstRowFrom(int64_t from, int64_t limit) {
  if (!header_.valid()) return std::nullopt;
  int64_t start = LineStartFrom(from);
  while (start < limit && start < size_) {
    const int64_t end = ReadLineAt(start);
    const std::string_view line(line_);
    if (!line.empty()) {
      const std::size_t semi = line.find(';');
      const auto t = ParseRowTime(line.substr(0, semi == std::string_view::npos ? line.size() : semi));
      if (t && SplitRow(line, {}, {}) == header_.size()) return RowSpan{start, end, *t};
    }
    start = end;
  }
  return std::nullopt;
}

std::optional<RowSpan> ArchiveSeeker::LastRow() {
  for (int64_t back = kLinearSpan;; back *= 4) {
    const int64_t from = std::max(data_start_, size_ - back);
    auto row = FirstRowFrom(from, size_);
    if (row) {
      while (auto next = FirstRowFrom(row->end, size_)) row = next;
      return row;
    }
    if (from == data_start_) return std::nullopt;
  }
}

std::string_view ArchiveSeeker::Line(const RowSpan& row) {
  ReadLineAt(row.start);
  return line_;
}

template <class Before>
RowBound ArchiveSeeker::Bisect(Before before) {
  // Rows beginning before lo are before the bound; rows beginning at hi or later are past it.
  int64_t lo = data_start_;
  int64_t hi = size_;
  std::optional<RowSpan> last;
  while (hi - lo > kLinearSpan) {
    const int64_t mid = lo + (hi - lo) / 2;
    const auto row = FirstRowFrom(mid, hi);
    if (!row) {
      hi = mid;
    } else if (before(row->time)) {
      last = row;
      lo = row->end;
    } else {
      hi = row->start;
    }
  }
  for (auto row = FirstRowFrom(lo, hi); row; row = FirstRowFrom(row->end, hi)) {
    if (!before(row->time)) return {row->start, last};
    last = row;
  }
  return {hi, last};
}

RowBound ArchiveSeeker::UpperBound(CivilSeconds target) {
  return Bisect([target](CivilSeconds t) { return t <= target; });
}

RowBound ArchiveSeeker::LowerBound(CivilSeconds target) {
  return Bisect([target](CivilSeconds t) { return t < target; });
}

void CheckRowOrder(const TProcArchive& a, ArchiveSeeker& seeker) {
  auto& order = a.order;
  if (order.orderedSize > seeker.size() || order.orderedSize < seeker.dataStart()) order = {};
  if (order.orderedSize == seeker.size() || order.outOfOrder) return;
  const int64_t from = order.orderedSize < 0 ? seeker.dataStart() : order.orderedSize;
  if (order.orderedSize < 0) order.hasRows = false;
  ArchiveScan scan(seeker.header(),
                   LineReader(a.archName, static_cast<uint64_t>(from), static_cast<uint64_t>(seeker.size() - from)));
  CivilSeconds time = 0;
  std::string_view line;
  while (scan.NextLine(time, line)) {
    if (order.hasRows && time < order.lastRowTime) {
      order.outOfOrder = true;
      return;
    }
    order.lastRowTime = time;
    order.hasRows = true;
  }
  order.orderedSize = seeker.size();
}

void NoteAppendedRow(TProcArchive& a, int64_t old_size, int64_t new_size, CivilSeconds t) {
  auto& order = a.order;
  if (order.outOfOrder || order.orderedSize != old_size) return;
  if (order.hasRows && t < order.lastRowTime) {
    order.outOfOrder = true;
    return;
  }
  order.orderedSize = new_size;
  order.lastRowTime = t;
  order.hasRows = true;
}

void NoteHeaderOnly(TProcArchive& a, int64_t size) { a.order = {size, 0, false, false}; }

void ForgetRowOrder(TProcArchive& a) { a.order = {}; }

}  // namespace velmora
