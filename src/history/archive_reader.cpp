// Archive reading: block reads, header look-up, one-pass row splitting with a vector scan for ";".
#include "history/archive_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "history/archive_cells.h"

namespace velmora {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

// ---- LineReader ----

LineReader::LineReader(std::size_t max_line) : max_line_(std::max<std::size_t>(max_line, 16)) {
  cap_ = std::min(kBlock, max_line_ + 1);
  buf_ = std::make_unique<char[]>(cap_);
}

LineReader::LineReader(const std::filesystem::path& path, std::size_t max_line) : LineReader(max_line) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw ArchiveError(path, fmt::format("cannot open the archive {}: {}", path.string(), std::strerror(errno)));
}

LineReader LineReader::FromText(std::string_view text, std::size_t max_line) {
  LineReader r(max_line);
  r.text_ = text;
  return r;
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

LineReader::LineReader(LineReader&& o) noexcept
    : path_(std::move(o.path_)),
      fd_(o.fd_),
      text_(o.text_),
      text_pos_(o.text_pos_),
      max_line_(o.max_line_),
      buf_(std::move(o.buf_)),
      cap_(o.cap_),
      begin_(o.begin_),
      end_(o.end_),
      eof_(o.eof_),
      line_number_(o.line_number_) {
  o.fd_ = -1;
}

bool LineReader::Fill() {
  if (eof_) return false;
  const std::size_t room = cap_ - end_;
  if (fd_ < 0) {
    const std::size_t n = std::min(room, text_.size() - text_pos_);
    std::memcpy(buf_.get() + end_, text_.data() + text_pos_, n);
    text_pos_ += n;
    end_ += n;
    if (n == 0) eof_ = true;
    return n > 0;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.get() + end_, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ArchiveError(path_, fmt::format("cannot read the archive {}: {}", path_.string(), std::strerror(errno)));
    if (n == 0) eof_ = true;
    end_ += static_cast<std::size_t>(n);
    return n > 0;
  }
}

bool LineReader::Next(std::string_view& line, bool& too_long) {
  too_long = false;
  std::size_t scan = begin_;
  for (;;) {
    if (const void* hit = std::memchr(buf_.get() + scan, '\n', end_ - scan)) {
      const std::size_t nl = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_.get());
      std::size_t stop = nl;
      if (stop > begin_ && buf_[stop - 1] == '\r') --stop;
      line = std::string_view(buf_.get() + begin_, stop - begin_);
      begin_ = nl + 1;
      ++line_number_;
      return true;
    }
    scan = end_;
    if (end_ - begin_ > max_line_) {
      // Too long to keep: drop what is held and skip to the end of the line.
      too_long = true;
      begin_ = end_ = 0;
      for (;;) {
        if (!Fill()) {
          line = {};
          ++line_number_;
          return true;
        }
        if (const void* hit = std::memchr(buf_.get(), '\n', end_)) {
          begin_ = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_.get()) + 1;
          line = {};
          ++line_number_;
          return true;
        }
        begin_ = end_ = 0;
      }
    }
    if (end_ == cap_) {
      if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        scan -= begin_;
        begin_ = 0;
      } else {
        const std::size_t next = std::min(cap_ * 2, max_line_ + kBlock);
        auto bigger = std::make_unique<char[]>(next);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        cap_ = next;
      }
    }
    if (!Fill()) {
      if (begin_ == end_) return false;
      std::size_t stop = end_;
      if (buf_[stop - 1] == '\r') --stop;
      line = std::string_view(buf_.get() + begin_, stop - begin_);
      begin_ = end_;
      ++line_number_;
      return true;
    }
  }
}

// ---- report ----

void ArchiveReadReport::Note(int64_t line, std::string reason) {
  ++skipped;
  if (issues.size() < archive::kMaxReportedIssues) issues.push_back({line, std::move(reason)});
}

std::string ArchiveReadReport::Summary() const {
  std::string out;
  if (missingHeader) out = "no header line (the first line does not begin with SystemTime)";
  for (const auto& issue : issues) {
    if (!out.empty()) out += "; ";
    out += fmt::format("line {}: {}", issue.line, issue.reason);
  }
  if (skipped > static_cast<int64_t>(issues.size()))
    out += fmt::format("; {} more bad rows", skipped - static_cast<int64_t>(issues.size()));
  return out;
}

// ---- header ----

ArchiveHeader::ArchiveHeader(std::string_view line) : line_(line) {
  const std::string_view s = line_;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = s.find(';', start);
    if (semi == std::string_view::npos) {
      if (start < s.size()) names_.push_back(s.substr(start));
      break;
    }
    names_.push_back(s.substr(start, semi - start));
    start = semi + 1;
  }
  valid_ = !names_.empty() && Lower1251(names_[0]) == "systemtime";
}

int ArchiveHeader::Find(std::string_view name) const {
  if (index_.empty() && !names_.empty()) {
    index_.reserve(names_.size());
    for (int i = 0; i < size(); ++i) index_.emplace(Lower1251(names_[i]), i + 1);
  }
  const auto it = index_.find(Lower1251(name));
  return it == index_.end() ? 0 : it->second;
}

std::string ArchiveHeader::ProcName() const {
  if (names_.size() < 2) return {};
  const std::string_view first = names_[1];
  if (first.size() > 5 && Lower1251(first.substr(first.size() - 5)) == ".name")
    return std::string(first.substr(0, first.size() - 5));
  return std::string(first.substr(0, first.find('.')));
}

// ---- row splitting ----

int CountSeparators(std::string_view line) {
  return static_cast<int>(std::count(line.begin(), line.end(), ';'));
}

int SplitRow(std::string_view row, std::span<const int> wanted, std::span<std::string_view> out) {
  const char* const data = row.data();
  const std::size_t size = row.size();
  std::size_t next = 0;  // index into wanted
  int count = 0;         // separators seen
  std::size_t cell_start = 0;
  // Column k spans from after separator k-1 to separator k.
  auto at_separator = [&](std::size_t pos) {
    ++count;
    if (next < wanted.size() && wanted[next] == count) {
      out[next] = std::string_view(data + cell_start, pos - cell_start);
      ++next;
    }
    cell_start = pos + 1;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i semi = _mm_set1_epi8(';');
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, semi)));
    if (mask == 0) continue;
    const int bits = __builtin_popcount(mask);
    // No wanted cell ends in this block: count and move on, keeping where the last cell starts.
    if (next >= wanted.size() || count + bits < wanted[next]) {
      count += bits;
      cell_start = i + 32 - static_cast<std::size_t>(__builtin_clz(mask));  // after the last one
      continue;
    }
    while (mask != 0) {
      at_separator(i + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < size; ++i)
    if (data[i] == ';') at_separator(i);
  int cells = count;
  if (cell_start < size) {
    ++cells;
    if (next < wanted.size() && wanted[next] == cells) out[next++] = row.substr(cell_start);
  }
  for (; next < wanted.size(); ++next) out[next] = {};
  return cells;
}

// ---- scan ----

ArchiveScan::ArchiveScan(const std::filesystem::path& path) : reader_(path) { ReadHeader(); }

ArchiveScan::ArchiveScan(LineReader reader) : reader_(std::move(reader)) { ReadHeader(); }

void ArchiveScan::ReadHeader() {
  std::string_view line;
  bool too_long = false;
  if (!reader_.Next(line, too_long)) {
    report_.missingHeader = true;
    return;
  }
  if (too_long) {
    report_.missingHeader = true;
    return;
  }
  header_ = ArchiveHeader(line);
  if (!header_.valid()) report_.missingHeader = true;
}

void ArchiveScan::Want(std::vector<int> columns) {
  sorted_.clear();
  for (int c : columns)
    if (c >= 1) sorted_.push_back(c);
  std::sort(sorted_.begin(), sorted_.end());
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
  picked_.assign(sorted_.size(), {});
  slot_.clear();
  for (int c : columns) {
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), c);
    slot_.push_back(c >= 1 ? static_cast<int>(it - sorted_.begin()) : -1);
  }
  cells_.assign(columns.size(), {});
}

bool ArchiveScan::NextGood(CivilSeconds& time, std::string_view& line, bool pick) {
  if (!header_.valid()) return false;
  bool too_long = false;
  while (reader_.Next(line, too_long)) {
    const int64_t n = reader_.line_number();
    if (too_long) {
      report_.Note(n, fmt::format("longer than {} bytes", archive::kMaxLineBytes));
      continue;
    }
    if (line.empty()) continue;
    const std::size_t semi = line.find(';');
    const auto t = ParseRowTime(line.substr(0, semi == std::string_view::npos ? line.size() : semi));
    if (!t) {
      report_.Note(n, "the time does not read as date/time");
      continue;
    }
    const int cells = pick ? SplitRow(line, sorted_, picked_) : SplitRow(line, {}, {});
    if (cells != header_.size()) {
      report_.Note(n, fmt::format("{} cells where the header has {}", cells, header_.size()));
      continue;
    }
    time = *t;
    ++report_.rows;
    return true;
  }
  return false;
}

bool ArchiveScan::NextRow(CivilSeconds& time, std::span<const std::string_view>& cells) {
  std::string_view line;
  if (!NextGood(time, line, true)) return false;
  for (std::size_t k = 0; k < slot_.size(); ++k) cells_[k] = slot_[k] < 0 ? std::string_view{} : picked_[slot_[k]];
  cells = cells_;
  return true;
}

bool ArchiveScan::NextLine(CivilSeconds& time, std::string_view& line) { return NextGood(time, line, false); }

}  // namespace velmora
