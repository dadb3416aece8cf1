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
#include "history/archive_row_order.h"

namespace velmora {
namespace {

constexpr std::size_t kBlock = std::size_t{16} << 10;
// Below this span the bisection reads the remaining rows one after the other.
constexpr int64_t kLinearSpan = int64_t{32} << 10;
// Rows of at most this many bytes not yet known in order are checked by the look-up itself, even in
// the tick (a few milliseconds); more are left to the check off the tick.
constexpr int64_t kInlineCheck = int64_t{4} << 20;
// A row's time cell is shorter than this ("dd.MM.yyyy H:mm:ss" and some room).
constexpr std::size_t kTimeBytes = 48;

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

std::string_view ArchiveSeeker::BytesAt(int64_t pos) {
  if (pos < block_pos_ || pos >= block_pos_ + block_len_) {
    block_len_ = 0;
    for (;;) {
      const ssize_t n = ::pread(fd_.get(), block_.data(), block_.size(), static_cast<off_t>(pos));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ReadFailed(path_);
      archive_bytes_read::Add(n);
      block_pos_ = pos;
      block_len_ = n;
      break;
    }
    if (block_len_ == 0) return {};
  }
  return std::string_view(block_.data() + (pos - block_pos_),
                          static_cast<std::size_t>(block_pos_ + block_len_ - pos));
}

int64_t ArchiveSeeker::ReadLineAt(int64_t start) {
  line_.clear();
  bool too_long = false;
  int64_t pos = start;
  while (pos < size_) {
    const std::string_view got = BytesAt(pos);
    if (got.empty()) break;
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
    pos += static_cast<int64_t>(got.size());
  }
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return size_;
}

int64_t ArchiveSeeker::LineStartFrom(int64_t pos) {
  if (pos <= data_start_) return data_start_;
  // pos begins a line when the byte before it ends one.
  int64_t at = pos - 1;
  while (at < size_) {
    const std::string_view got = BytesAt(at);
    if (got.empty()) break;
    const std::size_t lf = got.find('\n');
    if (lf != std::string_view::npos) return at + static_cast<int64_t>(lf) + 1;
    at += static_cast<int64_t>(got.size());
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

std::optional<RowSpan> ArchiveSeeker::LastRowBefore(int64_t end) {
  end = std::min(end, size_);
  for (int64_t back = kLinearSpan;; back *= 4) {
    const int64_t from = std::max(data_start_, end - back);
    auto row = FirstRowFrom(from, end);
    if (row && row->end > end) row.reset();  // only a row that ends by `end` counts
    if (row) {
      for (auto next = FirstRowFrom(row->end, end); next && next->end <= end;
           next = FirstRowFrom(next->end, end))
        row = next;
      return row;
    }
    if (from <= data_start_) return std::nullopt;
  }
}

std::string_view ArchiveSeeker::Line(const RowSpan& row) {
  ReadLineAt(row.start);
  return line_;
}

std::optional<RowSpan> ArchiveSeeker::TimedLineFrom(int64_t from, int64_t limit) {
  if (!header_.valid()) return std::nullopt;
  for (int64_t start = LineStartFrom(from); start < limit && start < size_;
       start = LineStartFrom(start + 1)) {
    // A row's time is its first cell; the first bytes of the line hold it.
    std::string_view head = BytesAt(start);
    if (head.size() < kTimeBytes && start + static_cast<int64_t>(head.size()) < size_) {
      line_.assign(head);
      head = BytesAt(start + static_cast<int64_t>(line_.size()));
      line_.append(head.substr(0, kTimeBytes));
      head = line_;
    }
    head = head.substr(0, std::min(head.size(), kTimeBytes));
    const std::size_t stop = head.find_first_of(";\r\n");
    if (stop == std::string_view::npos) continue;
    if (const auto t = ParseRowTime(head.substr(0, stop))) return RowSpan{start, start + 1, *t};
  }
  return std::nullopt;
}

template <class Before>
RowBound ArchiveSeeker::Bisect(Before before, bool probe_times) {
  // Lines beginning before lo are before the bound; lines beginning at hi or later are past it. With
  // probe_times the probes read only a line's first cell (every line with a time keeps to the order,
  // so a bad line's time places it as well as a good row's would); otherwise whole good rows.
  int64_t lo = data_start_;
  int64_t hi = size_;
  while (hi - lo > kLinearSpan) {
    const int64_t mid = lo + (hi - lo) / 2;
    const auto line = probe_times ? TimedLineFrom(mid, hi) : FirstRowFrom(mid, hi);
    if (!line) {
      hi = mid;
    } else if (before(line->time)) {
      lo = line->start + 1;
    } else {
      hi = line->start;
    }
  }
  lo = LineStartFrom(lo);
  std::optional<RowSpan> last;
  for (auto row = FirstRowFrom(lo, hi); row; row = FirstRowFrom(row->end, hi)) {
    if (!before(row->time)) return {row->start, last ? last : LastRowBefore(lo)};
    last = row;
  }
  // hi may lie inside a line longer than kLinearSpan (a probe found no line start after it): the
  // bound is where the next line begins, so that a range read never cuts a row.
  return {LineStartFrom(hi), last ? last : LastRowBefore(lo)};
}

RowBound ArchiveSeeker::UpperBound(CivilSeconds target, bool probe_times) {
  return Bisect([target](CivilSeconds t) { return t <= target; }, probe_times);
}

RowBound ArchiveSeeker::LowerBound(CivilSeconds target, bool probe_times) {
  return Bisect([target](CivilSeconds t) { return t < target; }, probe_times);
}

bool ExtendRowOrder(const std::filesystem::path& archive, ArchiveSeeker& seeker,
                    TProcArchive::RowOrder& order, const std::atomic<bool>* stop) {
  if (order.orderedSize > seeker.size() || order.orderedSize < seeker.dataStart()) order = {};
  if (order.orderedSize == seeker.size() || order.outOfOrder) return true;
  const int64_t from = order.orderedSize < 0 ? seeker.dataStart() : order.orderedSize;
  if (order.orderedSize < 0) order.hasRows = false;
  if (!seeker.header().valid()) {
    order.orderedSize = seeker.size();
    return true;
  }
  LineReader reader(archive, static_cast<uint64_t>(from), static_cast<uint64_t>(seeker.size() - from));
  std::string_view line;
  bool too_long = false;
  for (int64_t lines = 0; reader.Next(line, too_long); ++lines) {
    if (stop != nullptr && lines % 4096 == 0 && stop->load(std::memory_order_relaxed)) return false;
    if (too_long) continue;
    const std::size_t semi = line.find(';');
    const auto time = ParseRowTime(line.substr(0, semi == std::string_view::npos ? line.size() : semi));
    if (!time) continue;
    if (*time < order.lastLineTime) order.linesInOrder = false;
    order.lastLineTime = *time;
    if (SplitRow(line, {}, {}) != seeker.header().size()) continue;
    if (order.hasRows && *time < order.lastRowTime) {
      order.outOfOrder = true;
      return true;
    }
    order.lastRowTime = *time;
    order.hasRows = true;
  }
  order.orderedSize = seeker.size();
  return true;
}

bool CheckRowOrder(const TProcArchive& a, ArchiveSeeker& seeker, OrderCheck how) {
  auto& order = a.order;
  if (order.orderedSize > seeker.size() || order.orderedSize < seeker.dataStart()) order = {};
  if (order.orderedSize == seeker.size() || order.outOfOrder) return true;
  // The row-order file may know more: written by the writer of another run or by a check.
  if (const auto saved = LoadRowOrder(a.archName, seeker);
      saved && (saved->outOfOrder || saved->orderedSize > order.orderedSize))
    order = *saved;
  const int64_t unknown = seeker.size() - std::max(order.orderedSize, seeker.dataStart());
  if (order.outOfOrder || unknown == 0) return true;
  if (how == OrderCheck::kOffTick && unknown > kInlineCheck) {
    row_order_checks::Request(a.archName);
    return false;
  }
  ExtendRowOrder(a.archName, seeker, order);
  UpdateRowOrder(a.archName, seeker.header().line(), order);
  return true;
}

void NoteAppendedRow(TProcArchive& a, int64_t old_size, int64_t new_size, CivilSeconds t) {
  auto& order = a.order;
  if (order.outOfOrder || order.orderedSize != old_size) return;
  if (t < order.lastLineTime) order.linesInOrder = false;
  order.lastLineTime = t;
  if (order.hasRows && t < order.lastRowTime) {
    order.outOfOrder = true;
    UpdateRowOrder(a.archName, a.header, order);
    return;
  }
  order.orderedSize = new_size;
  order.lastRowTime = t;
  order.hasRows = true;
  UpdateRowOrder(a.archName, a.header, order);
}

void NoteHeaderOnly(TProcArchive& a, int64_t size) {
  a.order = {size, 0, false, false, INT64_MIN, true};
  UpdateRowOrder(a.archName, a.header, a.order);
}

void ForgetRowOrder(TProcArchive& a) { a.order = {}; }

}  // namespace velmora
