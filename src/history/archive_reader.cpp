// Archive reading: block reads, header look-up, one-pass row splitting with a vector scan for ";".
#include "history/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "history/archive_cells.h"

namespace velmora {
namespace {

// The reader's starting buffer is never larger than this, and a buffer that grows stops at
// max_line_ plus one block.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Bytes read by every LineReader in the process, whatever the file; relaxed order is enough
// because it is only a counter and orders no other data.
std::atomic<int64_t> bytes_read{0};

}  // namespace

namespace archive_bytes_read {
int64_t Total() { return bytes_read.load(std::memory_order_relaxed); }
void Add(int64_t bytes) { bytes_read.fetch_add(bytes, std::memory_order_relaxed); }
}  // namespace archive_bytes_read

// ---- LineReader ----

LineReader::LineReader(std::size_t max_line) : max_line_(std::max<std::size_t>(max_line, 16)) {}

// The buffer is the smallest of one block, the longest line plus one, and the file size plus one
// (never under 4096). Example: a 1000-byte file with max_line 65536 gives min(1048576, 65537,
// 4096) = 4096. The extra byte leaves room after the whole file is in, so the read that finds the
// end needs no move or growth.
void LineReader::Allocate(uint64_t data_bytes) {
  // A small file gets a small buffer; the buffer grows when a line does not fit.
  constexpr uint64_t kSmallest = 4096;
  const uint64_t wanted = std::max(kSmallest, data_bytes + 1);
  cap_ = static_cast<std::size_t>(std::min<uint64_t>({kBlock, max_line_ + 1, wanted}));
  buf_ = std::make_unique_for_overwrite<char[]>(cap_);
}

LineReader::LineReader(const std::filesystem::path& path, std::size_t max_line) : LineReader(max_line) {
  path_ = path;
  // A failed open throws ArchiveError with the system's error text; nothing is allocated before
  // it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw ArchiveError(path,
                       fmt::format("cannot open the archive {}: {}", path.string(), std::strerror(errno)));
  struct stat st {};
  // When fstat fails or gives a negative size, the buffer is sized as if the file were one block
  // long.
  Allocate(::fstat(fd_, &st) == 0 && st.st_size >= 0 ? static_cast<uint64_t>(st.st_size) : kBlock);
}

// Reads only the bytes [offset, offset + length): left_ caps every Fill, so a row that runs past
// the range is handed out cut at its end.
LineReader::LineReader(const std::filesystem::path& path, uint64_t offset, uint64_t length,
                       std::size_t max_line)
    : LineReader(path, max_line) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw ArchiveError(path,
                       fmt::format("cannot read the archive {}: {}", path.string(), std::strerror(errno)));
  left_ = length;
}

// No file is opened and the text is not copied: the caller keeps the text alive while the reader
// or the lines it hands out are used.
LineReader LineReader::FromText(std::string_view text, std::size_t max_line) {
  LineReader r(max_line);
  r.text_ = text;
  return r;
}

LineReader::~LineReader() {
  // Only a reader that still owns a descriptor closes it; a moved-from one holds -1.
  if (fd_ >= 0) ::close(fd_);
}

// The buffer pointer moves with the reader, so lines already handed out still point at live bytes;
// the source's fd_ becomes -1 so its destructor closes nothing.
LineReader::LineReader(LineReader&& o) noexcept
    : path_(std::move(o.path_)),
      fd_(o.fd_),
      text_(o.text_),
      text_pos_(o.text_pos_),
      max_line_(o.max_line_),
      left_(o.left_),
      buf_(std::move(o.buf_)),
      cap_(o.cap_),
      begin_(o.begin_),
      end_(o.end_),
      eof_(o.eof_),
      line_number_(o.line_number_) {
  o.fd_ = -1;
}

// Appends to the buffer's tail as much as both the free room and left_ allow, retrying on EINTR. A
// zero read sets eof_, after which Fill returns false without calling read again.
bool LineReader::Fill() {
  if (eof_) return false;
  const std::size_t room = static_cast<std::size_t>(std::min<uint64_t>(cap_ - end_, left_));
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.get() + end_, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ArchiveError(path_,
                         fmt::format("cannot read the archive {}: {}", path_.string(), std::strerror(errno)));
    if (n == 0) eof_ = true;
    archive_bytes_read::Add(n);
    end_ += static_cast<std::size_t>(n);
    left_ -= static_cast<uint64_t>(n);
    return n > 0;
  }
}

// Gives one line without its '\n' and one trailing '\r'. A line from a file is a view into the
// buffer, valid only until the next call; a line longer than max_line_ is given empty with
// too_long set and still counts as a line.
bool LineReader::Next(std::string_view& line, bool& too_long) {
  too_long = false;
  if (fd_ < 0) {
    // Text held in memory: its lines are handed out where they lie, nothing copied.
    if (text_pos_ >= text_.size()) return false;
    const std::size_t nl = text_.find('\n', text_pos_);
    std::size_t stop = nl == std::string_view::npos ? text_.size() : nl;
    const std::size_t start = text_pos_;
    text_pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    if (stop > start && text_[stop - 1] == '\r') --stop;
    ++line_number_;
    too_long = stop - start > max_line_;
    line = too_long ? std::string_view() : text_.substr(start, stop - start);
    return true;
  }
  // The search restarts at end_ after a miss, so bytes already searched for '\n' are not searched
  // again.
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
    // More than max_line_ bytes held without a newline: they are dropped, and blocks are read
    // until the next '\n' or the end of input, each returning one empty, too-long line.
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
    // A full buffer first moves the partial line to the front; only a line that fills the whole
    // buffer doubles it, up to max_line_ + kBlock. scan is moved with the bytes so the search
    // keeps its place.
    if (end_ == cap_) {
      if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        scan -= begin_;
        begin_ = 0;
      } else {
        const std::size_t next = std::min(cap_ * 2, max_line_ + kBlock);
        auto bigger = std::make_unique_for_overwrite<char[]>(next);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        cap_ = next;
      }
    }
    // At the end of input, bytes left without a newline are the last line; begin_ == end_ means
    // none are left.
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
  // Every bad row is counted, but only the first kMaxReportedIssues keep a line and reason, so
  // Summary can report the rest as a count.
  ++skipped;
  if (issues.size() < archive::kMaxReportedIssues) issues.push_back({line, std::move(reason)});
}

// Merges a part read separately; line_offset turns the part's line numbers into the whole's, and
// the issue cap still holds after the merge.
void ArchiveReadReport::Append(const ArchiveReadReport& part, int64_t line_offset) {
  rows += part.rows;
  skipped += part.skipped;
  missingHeader = missingHeader || part.missingHeader;
  damage.insert(damage.end(), part.damage.begin(), part.damage.end());
  lostRows += part.lostRows;
  for (const auto& issue : part.issues)
    if (issues.size() < archive::kMaxReportedIssues) issues.push_back({issue.line + line_offset, issue.reason});
}

// Damage first, then the missing header, then each kept issue, then the bad rows that had no kept
// reason. Example: 12 skipped with 10 issues kept ends with "; 2 more bad rows".
std::string ArchiveReadReport::Summary() const {
  std::string out;
  for (const auto& d : damage) {
    if (!out.empty()) out += "; ";
    out += d;
  }
  if (missingHeader) {
    if (!out.empty()) out += "; ";
    out += "no header line (the first line does not begin with SystemTime)";
  }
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
  // Each name is kept as its start and length within line_. Two adjacent separators give an empty
  // name, while a final ';' adds none, matching how SplitRow counts a row's cells.
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = line_.find(';', start);
    if (semi == std::string::npos) {
      if (start < line_.size()) names_.emplace_back(start, line_.size() - start);
      break;
    }
    names_.emplace_back(start, semi - start);
    start = semi + 1;
  }
  // Valid only when the first name is SystemTime in any case.
  valid_ = !names_.empty() && Lower1251(name(1)) == "systemtime";
}

// Gives the 1-based column, or 0 when absent. The first look-up is a linear pass that compares
// lengths before lowering; every later one uses a map built once. With duplicate names both ways
// give the first, since emplace keeps the first key.
int ArchiveHeader::Find(std::string_view wanted) const {
  // One name looked up (a look-up by time) costs a pass over the names; the index of every name is
  // built once a second one is asked for (trend loads, exports).
  if (index_.empty() && ++finds_ == 1) {
    const std::string lower = Lower1251(wanted);
    for (int i = 1; i <= size(); ++i)
      if (name(i).size() == lower.size() && Lower1251(name(i)) == lower) return i;
    return 0;
  }
  if (index_.empty() && !names_.empty()) {
    index_.reserve(names_.size());
    for (int i = 1; i <= size(); ++i) index_.emplace(Lower1251(name(i)), i);
  }
  const auto it = index_.find(Lower1251(wanted));
  return it == index_.end() ? 0 : it->second;
}

// The second column's name: the part before a final ".name" in any case, else the part before its
// first '.'. Example: "PV12.Name" and "PV12.ProcValue" both give "PV12"; fewer than two names give
// empty text.
std::string ArchiveHeader::ProcName() const {
  if (names_.size() < 2) return {};
  const std::string_view first = name(2);
  if (first.size() > 5 && Lower1251(first.substr(first.size() - 5)) == ".name")
    return std::string(first.substr(0, first.size() - 5));
  return std::string(first.substr(0, first.find('.')));
}

// ---- row splitting ----

int CountSeparators(std::string_view line) {
  return static_cast<int>(std::count(line.begin(), line.end(), ';'));
}

namespace {

// Where a row split stands: separators seen, the next wanted column, where the current cell starts.
struct Splitter {
  // wanted holds 1-based column numbers in ascending order, and out has one slot for each; count
  // is the separators seen so far.
  const char* data;
  std::span<const int> wanted;
  std::span<std::string_view> out;
  std::size_t next = 0;
  int count = 0;
  std::size_t cell_start = 0;

  // Column k spans from after separator k-1 to separator k.
  void AtSeparator(std::size_t pos) {
    // Separator k ends column k. Example: row "t;a;b" with wanted {2}: the first ';' sets
    // cell_start to 2, the second gives out[0] = "a".
    ++count;
    if (next < wanted.size() && wanted[next] == count) {
      out[next] = std::string_view(data + cell_start, pos - cell_start);
      ++next;
    }
    cell_start = pos + 1;
  }
  // Whether a block holding n separators can be passed over: it holds neither the separator that
  // starts the next wanted cell nor the one that ends it.
  bool Skips(int n) const { return n == 0 || next >= wanted.size() || count + n < wanted[next] - 1; }
  // The separators of a block (bit k: position base + k): passes over those that neither start nor
  // end a wanted cell with two instructions each.
  void AtMask(std::size_t base, uint64_t mask) {
    // Separators before the wanted column's starting one are only counted; that one is passed to
    // AtSeparator to set cell_start, and on the next turn the ending one records the cell. For
    // column 1 no separator is passed over, and the first one records it.
    while (mask != 0) {
      if (next >= wanted.size()) {
        for (; mask != 0; mask &= mask - 1) ++count;
        return;
      }
      const int w = wanted[next];
      for (; mask != 0 && count < w - 2; mask &= mask - 1) ++count;
      if (mask == 0) return;
      AtSeparator(base + static_cast<std::size_t>(__builtin_ctzll(mask)));
      mask &= mask - 1;
    }
  }
};

#if defined(__x86_64__)
// 128 bytes at a time with AVX2: four compares, two 64-bit masks and their population counts; a
// block with no wanted boundary costs only its count.
__attribute__((target("avx2,popcnt"))) std::size_t SplitBlocksAvx2(Splitter& sp, std::size_t size) {
  const __m256i semi = _mm256_set1_epi8(';');
  // Bit k is set when byte at + k is ';'; the target attribute keeps AVX2 code inside this
  // function, which is called only after HasAvx2.
  auto mask64 = [&](const char* at) __attribute__((target("avx2"))) {
    const auto lo = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), semi)));
    const auto hi = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), semi)));
    return (uint64_t{hi} << 32) | lo;
  };
  std::size_t i = 0;
  for (; i + 128 <= size; i += 128) {
    const uint64_t m0 = mask64(sp.data + i);
    const uint64_t m1 = mask64(sp.data + i + 64);
    const int n0 = static_cast<int>(_mm_popcnt_u64(m0));
    const int n1 = static_cast<int>(_mm_popcnt_u64(m1));
    if (sp.Skips(n0 + n1)) {
      sp.count += n0 + n1;
      continue;
    }
    sp.AtMask(i, m0);
    sp.AtMask(i + 64, m1);
  }
  for (; i + 64 <= size; i += 64) {
    const uint64_t m = mask64(sp.data + i);
    const int n = static_cast<int>(_mm_popcnt_u64(m));
    if (sp.Skips(n)) {
      sp.count += n;
      continue;
    }
    sp.AtMask(i, m);
  }
  // The bytes handled; the fewer than 64 left are split one by one by SplitRowUsing.
  return i;
}

bool HasAvx2() {
  // The processor is asked once; the static keeps the answer.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return has;
}
#endif

#if defined(__SSE2__)
// 64 bytes at a time with SSE2: the separators are counted with byte sums.
std::size_t SplitBlocksSse2(Splitter& sp, std::size_t size) {
  const __m128i semi = _mm_set1_epi8(';');
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const char* block = sp.data + i;
    const __m128i c0 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), semi);
    const __m128i c1 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16)), semi);
    const __m128i c2 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32)), semi);
    const __m128i c3 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 48)), semi);
    // Each compare gives -1 per ';' byte, so subtracting the four from zero leaves a count of 0 to
    // 4 in each byte.
    const __m128i ones = _mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(zero, c0), c1), c2), c3);
    // The byte sums land in the two 64-bit halves; element 4 is the upper half's low 16 bits, and
    // at most 64 fits.
    const __m128i sums = _mm_sad_epu8(ones, zero);
    const int n = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    if (sp.Skips(n)) {
      sp.count += n;
      continue;
    }
    // The four 16-bit masks are joined in byte order, so bit k is byte i + k, as AtMask expects.
    const uint64_t mask = static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c0))) |
                          static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c1))) << 16 |
                          static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c2))) << 32 |
                          static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c3))) << 48;
    sp.AtMask(i, mask);
  }
  return i;
}
#endif

}  // namespace

int SplitRow(std::string_view row, std::span<const int> wanted, std::span<std::string_view> out) {
  return SplitRowUsing(kSplitBest, row, wanted, out);
}

// level allows the widest vector path, AVX2 only when the processor has it. Returns the cell
// count: separators, plus one unless the row ends with ';'. Example: "t;a;b" gives 3, "t;a;" gives
// 2, an empty row 0.
int SplitRowUsing(int level, std::string_view row, std::span<const int> wanted,
                  std::span<std::string_view> out) {
  const std::size_t size = row.size();
  Splitter sp{row.data(), wanted, out};
  std::size_t i = 0;
#if defined(__x86_64__)
  if (level >= kSplitAvx2 && HasAvx2())
    i = SplitBlocksAvx2(sp, size);
  else if (level >= kSplitSse2)
    i = SplitBlocksSse2(sp, size);
#elif defined(__SSE2__)
  if (level >= kSplitSse2) i = SplitBlocksSse2(sp, size);
#endif
  for (; i < size; ++i)
    if (sp.data[i] == ';') sp.AtSeparator(i);
  int cells = sp.count;
  if (size > 0 && sp.data[size - 1] != ';') {
    // Text after the last separator is one more cell.
    ++cells;
    if (sp.next < wanted.size() && wanted[sp.next] == cells) {
      // rfind is used because cell_start is not moved over separators passed in skipped blocks.
      const std::size_t last = row.rfind(';');
      out[sp.next++] = row.substr(last == std::string_view::npos ? 0 : last + 1);
    }
  }
  // Wanted columns beyond the row's end get empty views, so out is set in full on every call.
  for (; sp.next < wanted.size(); ++sp.next) out[sp.next] = {};
  return cells;
}

// ---- scan ----

ArchiveScan::ArchiveScan(const std::filesystem::path& path) : reader_(path) { ReadHeader(); }

ArchiveScan::ArchiveScan(LineReader reader) : reader_(std::move(reader)) { ReadHeader(); }

// No header line is read: the reader's first line is taken as a row, and the given header judges
// cell counts.
ArchiveScan::ArchiveScan(const ArchiveHeader& header, LineReader reader)
    : reader_(std::move(reader)), header_(header) {}

void ArchiveScan::ReadHeader() {
  std::string_view line;
  bool too_long = false;
  // A missing first line, a too-long one, or one not starting with SystemTime is noted as
  // missingHeader; with an invalid header NextGood gives no rows.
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

// Columns may come in any order, repeat, or be below 1. sorted_ keeps the distinct valid ones for
// SplitRow and slot_ maps each request back. Example: {5, 2, 5, 0} gives sorted_ {2, 5} and slot_
// {1, 0, 1, -1}, so NextRow yields columns 5, 2, 5 and an empty cell. Without a call, rows give no
// cells.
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
  // Too-long rows, rows whose time does not read and rows with the wrong cell count are noted and
  // skipped; empty lines are skipped without a note.
  while (reader_.Next(line, too_long)) {
    const int64_t n = reader_.line_number();
    if (too_long) {
      report_.Note(n, fmt::format("longer than {} bytes", archive::kMaxLineBytes));
      continue;
    }
    if (line.empty()) continue;
    const std::size_t semi = line.find(';');
    // The time is read from the first cell before any split, so a row with a bad time costs no
    // split.
    const auto t = ParseRowTime(line.substr(0, semi == std::string_view::npos ? line.size() : semi));
    if (!t) {
      report_.Note(n, "the time does not read as date/time");
      continue;
    }
    // Without picking, SplitRow with no wanted columns only counts cells for the check below.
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

// The cells are views into the reader's buffer and stay valid only until the next read.
bool ArchiveScan::NextRow(CivilSeconds& time, std::span<const std::string_view>& cells) {
  std::string_view line;
  if (!NextGood(time, line, true)) return false;
  for (std::size_t k = 0; k < slot_.size(); ++k)
    cells_[k] = slot_[k] < 0 ? std::string_view{} : picked_[slot_[k]];
  cells = cells_;
  return true;
}

// Gives the whole checked line, unsplit, to callers that split it themselves.
bool ArchiveScan::NextLine(CivilSeconds& time, std::string_view& line) { return NextGood(time, line, false); }

}  // namespace velmora
