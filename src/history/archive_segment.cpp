// Compressed archive segments: independent zstd frames of whole rows and a seek table at the end.
#include "history/archive_segment.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "history/archive_cells.h"
#include "history/archive_file.h"
#include "history/binary_fields.h"
#include "history/segment_blocks.h"

namespace velmora {
namespace {

// The seek table is a zstd skippable frame: magic, content size, then per frame (header frame first)
// offset u64, compressed u32, plain u32, rows u32, first time i64; then the frame count u32, flags
// u32, a digest u64 of all before it in the content, and the table's own magic. A frame's plain bytes
// are those of its rows put together. Segments of the first version hold whole-row frames only (and
// `zstd -d` gives their plain archive); the second adds column-grouped frames.
constexpr uint32_t kSkippableMagic = 0x184D2A5E;
// The magic the writer puts at the end of the table. ReadTable also accepts kFirstTableMagic, so
// segments of both versions open through the same path.
constexpr char kTableMagic[8] = {'V', 'L', 'M', 'S', 'E', 'G', '2', '\n'};
constexpr char kFirstTableMagic[8] = {'V', 'L', 'M', 'S', 'E', 'G', '1', '\n'};
// Bytes per table entry: offset 8, compressed 4, plain 4, rows 4 and first time 8, which is 28.
// Entry i starts at i * 28 in the table's content.
constexpr std::size_t kEntryBytes = 8 + 4 + 4 + 4 + 8;
// The trailer holds count, flags, digest and magic: 4 + 4 + 8 + 8 = 24 bytes. ReadTable reads the
// count at trailer byte 0, the flags at byte 4 and the magic at byte 16.
constexpr std::size_t kTrailerBytes = 4 + 4 + 8 + sizeof kTableMagic;
// Bit of the flags word; Finish sets it only when no row's time was earlier than the row before
// it, across all frames.
constexpr uint32_t kRowsInOrder = 1;
// No frame this writer makes is larger; a table that says otherwise is damaged.
constexpr uint64_t kMaxFramePlain = uint64_t{64} << 20;

using binary_fields::Fnv1a;
using binary_fields::Put;

// Reads a T at byte `at` of `bytes`; used for every field of the table and trailer.
template <class T>
T Get(std::string_view bytes, std::size_t at) {
  return binary_fields::GetAt<T>(bytes, at);
}

// The time of a line that is a good row under the header; nothing for any other line.
std::optional<CivilSeconds> GoodRowTime(std::string_view line, const ArchiveHeader& header) {
  // Rejecting the empty line here also lets SegmentBuilder::Line call line.back() safely on any
  // line this accepts.
  if (line.empty()) return std::nullopt;
  const std::size_t semi = line.find(';');
  // The time is parsed from the text before the first ';', or from the whole line when it has
  // none.
  const auto t = ParseRowTime(line.substr(0, semi == std::string_view::npos ? line.size() : semi));
  // A line counts as a row only when its cell count equals the header's, so a cut-short or
  // overlong row is handled like any other line.
  if (!t || SplitRow(line, {}, {}) != header.size()) return std::nullopt;
  return t;
}

// Builds the frames of a segment from the lines of a plain archive.
class SegmentBuilder {
 public:
  // Each frame carries a zstd checksum, so damage inside a frame shows up as a decompression error
  // when it is read.
  explicit SegmentBuilder(const SegmentCompression& how) : how_(how), cctx_(ZSTD_createCCtx()) {
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, how.level);
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_checksumFlag, 1);
  }
  ~SegmentBuilder() { ZSTD_freeCCtx(cctx_); }
  SegmentBuilder(const SegmentBuilder&) = delete;
  SegmentBuilder& operator=(const SegmentBuilder&) = delete;

  // The header line; the frame it makes is handed to `out`.
  template <class Out>
  void Header(std::string_view line, Out&& out) {
    // The header goes out as a frame of its own. table_ is still empty, so Grouped declines and
    // the frame is whole rows with 0 rows and firstTime 0.
    header_ = ArchiveHeader(line);
    pending_.assign(line);
    pending_ += "\r\n";
    Flush(out);
  }

  template <class Out>
  void Line(std::string_view line, Out&& out) {
    // A row updates the frame's and the segment's times. Any other line makes the current frame
    // whole rows.
    if (const auto t = GoodRowTime(line, header_)) {
      if (frame_rows_ == 0) first_ = *t;
      // last_ is not reset by Flush, so a time that goes back across a frame boundary also clears
      // in_order_.
      if (any_row_ && *t < last_) in_order_ = false;
      last_ = *t;
      any_row_ = true;
      ++frame_rows_;
      // A good row that does not end in ';' also makes the frame whole rows.
      if (line.back() != ';') whole_rows_ = true;
    } else {
      whole_rows_ = true;
    }
    pending_ += line;
    pending_ += "\r\n";
    // A frame is closed at the first line boundary at or past frameBytes, so it can be larger by
    // up to one line. With 8 MiB and 100-byte lines, it closes at the first line end at or past 8
    // MiB.
    if (pending_.size() >= how_.frameBytes) Flush(out);
  }

  // The last frame and the seek table.
  template <class Out>
  void Finish(Out&& out) {
    // When the input ended just after a flush, no empty frame is written.
    if (!pending_.empty()) Flush(out);
    std::string content;
    // Entries follow table_ order, so entry 0 is the header frame.
    for (const SegmentFrame& f : table_) {
      Put<uint64_t>(content, static_cast<uint64_t>(f.offset));
      Put<uint32_t>(content, f.compressedBytes);
      Put<uint32_t>(content, f.plainBytes);
      Put<uint32_t>(content, f.rows);
      Put<int64_t>(content, f.firstTime);
    }
    Put<uint32_t>(content, static_cast<uint32_t>(table_.size()));
    Put<uint32_t>(content, in_order_ ? kRowsInOrder : 0);
    // The digest covers the entries, count and flags. ReadTable recomputes it over the same span.
    Put<uint64_t>(content, Fnv1a(content));
    content.append(kTableMagic, sizeof kTableMagic);
    std::string frame;
    Put<uint32_t>(frame, kSkippableMagic);
    // The size field counts the content only, not the 8 bytes of magic and size before it.
    Put<uint32_t>(frame, static_cast<uint32_t>(content.size()));
    frame += content;
    out(std::string_view(frame));
    // The table frame adds to the compressed size but not to frames, rows or plain bytes.
    stats_.compressedBytes += static_cast<int64_t>(frame.size());
  }

  const SegmentStats& stats() const { return stats_; }

 private:
  // Compresses `plain` into compressed_; its size.
  std::size_t Compress(std::string_view plain) {
    // ZSTD_compressBound gives room for the worst case, so only a real zstd error makes the call
    // fail.
    compressed_.resize(ZSTD_compressBound(plain.size()));
    const std::size_t n =
        ZSTD_compress2(cctx_, compressed_.data(), compressed_.size(), plain.data(), plain.size());
    if (ZSTD_isError(n)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(n));
    return n;
  }

  // The frame's bytes as groups of columns: its description, then each group's zstd frame. Nothing
  // when the frame is to be kept as whole rows.
  std::optional<std::string> Grouped() {
    // For example, 8 MiB pending with 128 KiB groups gives 64 groups. groupBytes 0 turns grouping
    // off.
    const std::size_t groups = how_.groupBytes == 0 ? 0 : pending_.size() / how_.groupBytes;
    // Stays whole rows for: a frame with an uncuttable line, the header frame (table_ still
    // empty), fewer than two groups' bytes, or no rows.
    if (whole_rows_ || table_.empty() || groups < 2 || frame_rows_ == 0) return std::nullopt;
    const std::string_view rows(pending_);
    // Group boundaries are chosen from the frame's first line alone, the text up to its first
    // '\r'.
    const std::vector<int> starts = segment_blocks::GroupStarts(rows.substr(0, rows.find('\r')), groups);
    // CutRows fills texts_ with one text per group. When the rows cannot be cut, the frame falls
    // back to whole rows.
    if (starts.size() < 2 || !segment_blocks::CutRows(rows, header_.size(), starts, texts_))
      return std::nullopt;
    std::vector<segment_blocks::Group> layout;
    std::string bytes;
    for (std::size_t g = 0; g < starts.size(); ++g) {
      // compressed_ is reused by each Compress call, so each group's bytes are copied out before
      // the next group is compressed.
      const std::size_t n = Compress(texts_[g]);
      bytes.append(compressed_.data(), n);
      layout.push_back({static_cast<uint32_t>(starts[g]), static_cast<uint32_t>(n),
                        static_cast<uint32_t>(texts_[g].size())});
    }
    // The frame is the descriptor (row count and layout) followed by the groups' frames in order.
    // Its plainBytes in the table is still the whole-row size of pending_.
    return segment_blocks::Descriptor(static_cast<uint32_t>(frame_rows_), layout) + bytes;
  }

  template <class Out>
  void Flush(Out&& out) {
    std::string_view bytes;
    const std::optional<std::string> grouped = Grouped();
    if (grouped) {
      bytes = *grouped;
    } else {
      const std::size_t size = Compress(pending_);  // before data(): it resizes compressed_
      bytes = std::string_view(compressed_.data(), size);
    }
    const std::size_t n = bytes.size();
    SegmentFrame f;
    // Every byte is handed to `out` in order from 0, so the running compressed total is the
    // frame's file offset.
    f.offset = stats_.compressedBytes;
    f.compressedBytes = static_cast<uint32_t>(n);
    f.plainBytes = static_cast<uint32_t>(pending_.size());
    f.rows = static_cast<uint32_t>(frame_rows_);
    // A frame without rows takes the previous frame's first time (0 when there is none), so it
    // does not disturb the ordering FrameFor searches by.
    f.firstTime = frame_rows_ > 0 ? first_ : (table_.empty() ? 0 : table_.back().firstTime);
    table_.push_back(f);
    out(bytes);
    stats_.compressedBytes += static_cast<int64_t>(n);
    stats_.plainBytes += static_cast<int64_t>(pending_.size());
    stats_.rows += frame_rows_;
    // The header frame is not counted, so this is one less than the table's size.
    stats_.frames = static_cast<int>(table_.size()) - 1;
    pending_.clear();
    frame_rows_ = 0;
    // Only the per-frame state is reset; last_, any_row_ and in_order_ carry over to the next
    // frame.
    whole_rows_ = false;
  }

  SegmentCompression how_;
  ZSTD_CCtx* cctx_;
  ArchiveHeader header_;
  std::string pending_;
  std::string compressed_;
  std::vector<std::string> texts_;  // the groups of a column-grouped frame
  std::vector<SegmentFrame> table_;
  SegmentStats stats_;
  int64_t frame_rows_ = 0;
  CivilSeconds first_ = 0;
  CivilSeconds last_ = 0;
  bool any_row_ = false;
  bool in_order_ = true;
  bool whole_rows_ = false;  // the frame holds a line that cannot be cut into groups of columns
};

// Drives the builder over every line: the header first, then the rest, then the table.
template <class Out>
void BuildSegment(LineReader reader, SegmentBuilder& builder, Out&& out) {
  std::string_view line;
  bool too_long = false;
  // A missing or too long first line gives a header built from an empty line.
  builder.Header(reader.Next(line, too_long) && !too_long ? line : std::string_view(), out);
  while (reader.Next(line, too_long))
    if (!too_long) builder.Line(line, out);
  builder.Finish(out);
}

}  // namespace

// Everything is appended to an ArchiveReplacement of target, which only Commit puts under target's
// name.
SegmentStats CompressSegment(const std::filesystem::path& plain, const std::filesystem::path& target,
                             const SegmentCompression& how) {
  SegmentBuilder builder(how);
  ArchiveReplacement file(target);
  try {
    BuildSegment(LineReader(plain), builder, [&](std::string_view bytes) { file.Append(bytes); });
  } catch (const std::runtime_error& e) {
    // An ArchiveError passes through unchanged; any other runtime_error, such as a zstd failure,
    // is wrapped with both file names.
    if (dynamic_cast<const ArchiveError*>(&e) != nullptr) throw;
    throw ArchiveError(target, fmt::format("cannot compress the archive {}: {}", plain.string(), e.what()));
  }
  // Reached only after Finish wrote the seek table, so a thrown error leaves the file uncommitted.
  file.Commit();
  return builder.stats();
}

// Builds the same frames and table as CompressSegment into a string. Errors propagate as thrown,
// without wrapping.
std::string CompressSegmentBytes(std::string_view plain, const SegmentCompression& how) {
  SegmentBuilder builder(how);
  std::string out;
  BuildSegment(LineReader::FromText(plain), builder, [&](std::string_view bytes) { out += bytes; });
  return out;
}

// ---- SegmentReader ----

SegmentReader::SegmentReader(const std::filesystem::path& segment) : path_(segment) {
  // O_CLOEXEC keeps the descriptor from being inherited by child processes.
  fd_ = ::open(segment.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw ArchiveError(segment,
                       fmt::format("cannot open the segment {}: {}", segment.string(), std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    ::close(fd_);
    fd_ = -1;
    throw ArchiveError(segment,
                       fmt::format("cannot read the segment {}: {}", segment.string(), std::strerror(errno)));
  }
  size_ = st.st_size;
  // A throwing constructor does not run the destructor, so the descriptor is closed here before
  // rethrowing.
  try {
    Open();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
}

// fd_ stays -1, which makes ReadAt serve bytes from bytes_.
SegmentReader SegmentReader::FromBytes(std::string bytes) {
  SegmentReader r;
  r.path_ = "(segment)";
  r.size_ = static_cast<int64_t>(bytes.size());
  r.bytes_ = std::move(bytes);
  r.Open();
  return r;
}

SegmentReader::~SegmentReader() {
  if (fd_ >= 0) ::close(fd_);
}

SegmentReader::SegmentReader(SegmentReader&& o) noexcept
    : path_(std::move(o.path_)),
      fd_(o.fd_),
      bytes_(std::move(o.bytes_)),
      size_(o.size_),
      header_(std::move(o.header_)),
      frames_(std::move(o.frames_)),
      compressed_(std::move(o.compressed_)),
      plain_(std::move(o.plain_)),
      damage_(std::move(o.damage_)),
      noted_(std::move(o.noted_)),
      lost_rows_(o.lost_rows_),
      rows_in_order_(o.rows_in_order_) {
  // Only the new reader now closes the descriptor.
  o.fd_ = -1;
}

// Sums the table's rows. For a walked segment these are the rows counted in each readable frame.
int64_t SegmentReader::rows() const {
  int64_t n = 0;
  for (const auto& f : frames_) n += f.rows;
  return n;
}

int64_t SegmentReader::plainBytes() const {
  int64_t n = 0;
  for (const auto& f : frames_) n += f.plainBytes;
  return n;
}

std::string SegmentReader::ReadAt(int64_t offset, std::size_t length) {
  // A range outside the segment returns empty; callers detect this by comparing sizes. Comparing
  // length with size_ - offset avoids overflowing offset + length.
  if (offset < 0 || offset > size_ || static_cast<int64_t>(length) > size_ - offset) return {};
  if (fd_ < 0) return bytes_.substr(static_cast<std::size_t>(offset), length);
  std::string out(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n =
        ::pread(fd_, out.data() + got, length - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ArchiveError(path_,
                         fmt::format("cannot read the segment {}: {}", path_.string(), std::strerror(errno)));
    // End of file ends the loop with a short result, which callers treat as "cut short".
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  archive_bytes_read::Add(static_cast<int64_t>(got));
  out.resize(got);
  return out;
}

// The frame must decompress to exactly `plain` bytes. Any other size counts as damage, just like a
// zstd error.
bool SegmentReader::Decompress(std::size_t plain, std::string& why) {
  plain_.resize(plain);
  const std::size_t n = ZSTD_decompress(plain_.data(), plain_.size(), compressed_.data(), compressed_.size());
  if (ZSTD_isError(n) || n != plain) {
    why = ZSTD_isError(n) ? ZSTD_getErrorName(n) : "its size differs from the seek table's";
    plain_.clear();
    return false;
  }
  return true;
}

// SIZE_MAX is never an index into noted_, so those notes are always added; a real frame is noted
// once. With rows < 0 the count is unknown: the message omits it and lost_rows_ is unchanged.
void SegmentReader::NoteDamage(std::size_t frame, int64_t rows, const std::string& why) {
  if (frame < noted_.size() && noted_[frame]) return;
  if (frame < noted_.size()) noted_[frame] = true;
  lost_rows_ += std::max<int64_t>(rows, 0);
  damage_.push_back(rows >= 0 ? fmt::format("{}: frame {} ({} rows) cannot be read: {}", path_.string(),
                                            frame + 1, rows, why)
                              : fmt::format("{}: {}", path_.string(), why));
}

// The table is tried first. The frames are walked only when it cannot be trusted, and noted_ is
// sized once frames_ is known.
void SegmentReader::Open() {
  if (!ReadTable()) WalkFrames();
  noted_.assign(frames_.size(), false);
}

bool SegmentReader::ReadTable() {
  const int64_t trailer_at = size_ - static_cast<int64_t>(kTrailerBytes);
  // At least the skippable frame's 8-byte magic and size must come before the trailer.
  if (trailer_at < 8) return false;
  const std::string trailer = ReadAt(trailer_at, kTrailerBytes);
  // A short read gives an empty magic, which fails both comparisons.
  const std::string_view magic = trailer.size() == kTrailerBytes ? std::string_view(trailer).substr(16) : "";
  if (magic != std::string_view(kTableMagic, sizeof kTableMagic) &&
      magic != std::string_view(kFirstTableMagic, sizeof kFirstTableMagic))
    return false;
  const uint64_t count = Get<uint32_t>(trailer, 0);
  // For example, 3 frames give 3 * 28 + 24 = 108 content bytes; with the 8-byte frame header, the
  // table is the last 116 bytes.
  const uint64_t content_bytes = count * kEntryBytes + kTrailerBytes;
  // Zero frames is rejected, as entry 0 must be the header frame.
  if (count == 0 || content_bytes + 8 > static_cast<uint64_t>(size_)) return false;
  const int64_t table_at = size_ - static_cast<int64_t>(content_bytes) - 8;
  const std::string table = ReadAt(table_at, static_cast<std::size_t>(content_bytes) + 8);
  if (table.size() != content_bytes + 8 || Get<uint32_t>(table, 0) != kSkippableMagic ||
      Get<uint32_t>(table, 4) != content_bytes)
    return false;
  const std::string_view content = std::string_view(table).substr(8);
  // The digest lies 16 bytes before the content's end, just before the 8-byte magic, and covers
  // everything before it.
  if (Get<uint64_t>(content, content_bytes - sizeof kTableMagic - 8) !=
      Fnv1a(content.substr(0, content_bytes - sizeof kTableMagic - 8)))
    return false;
  std::vector<SegmentFrame> all;
  int64_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const std::size_t e = static_cast<std::size_t>(i) * kEntryBytes;
    SegmentFrame f;
    f.offset = static_cast<int64_t>(Get<uint64_t>(content, e));
    f.compressedBytes = Get<uint32_t>(content, e + 8);
    f.plainBytes = Get<uint32_t>(content, e + 12);
    f.rows = Get<uint32_t>(content, e + 16);
    f.firstTime = Get<int64_t>(content, e + 20);
    // Offsets must follow one another from 0 with no gaps. The plain size limit bounds what
    // Decompress will allocate.
    if (f.offset != at || f.plainBytes > kMaxFramePlain) return false;
    at += f.compressedBytes;
    all.push_back(f);
  }
  // The frames must end exactly where the table frame begins.
  if (at != table_at) return false;
  std::string why;
  compressed_ = ReadAt(all[0].offset, all[0].compressedBytes);
  if (compressed_.size() != all[0].compressedBytes) why = "it is cut short";
  if (!why.empty() || !Decompress(all[0].plainBytes, why)) {
    int64_t rows = 0;
    for (const auto& f : all) rows += f.rows;
    // Without the header no frame can be read, so all rows in the table are counted lost.
    // Returning true with frames_ empty stops a walk.
    NoteDamage(SIZE_MAX, rows,
               fmt::format("the header cannot be read ({}); its {} rows are lost", why, rows));
    return true;  // no frames: nothing readable without the header
  }
  std::string_view line(plain_);
  // plain_ is the header line with its CR LF; the header is built without it.
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  header_ = ArchiveHeader(line);
  frames_.assign(all.begin() + 1, all.end());
  // The flags word follows the entries and the count.
  rows_in_order_ = (Get<uint32_t>(content, count * kEntryBytes + 4) & kRowsInOrder) != 0;
  return true;
}

void SegmentReader::WalkFrames() {
  // The walk holds the whole segment in memory.
  const std::string all = fd_ < 0 ? bytes_ : ReadAt(0, static_cast<std::size_t>(size_));
  damage_.push_back(
      fmt::format("{}: the seek table is damaged; the frames were read one by one", path_.string()));
  std::size_t at = 0;
  bool have_header = false;
  while (at < all.size()) {
    const std::string_view rest = std::string_view(all).substr(at);
    // zstd's frame parsing gives the length of the next frame. For a column-grouped frame the
    // length is taken from its description below.
    const std::size_t n = ZSTD_findFrameCompressedSize(rest.data(), rest.size());
    // Bytes that do not parse as a frame end the walk; everything from here on is counted lost.
    if (ZSTD_isError(n)) {
      NoteDamage(SIZE_MAX, -1,
                 fmt::format("bytes {} to {} are no frame; the rows in them are lost", at, all.size()));
      break;
    }
    std::size_t frame_bytes = n;
    std::string text;
    // The description is looked for only after a valid header has been read.
    if (have_header && header_.valid() && rest.size() >= 4 &&
        Get<uint32_t>(rest, 0) == segment_blocks::kBlockMagic) {
      // A column-grouped frame: its description, then its groups.
      const auto layout = segment_blocks::ReadLayout(rest, kMaxFramePlain);
      if (!layout || layout->frameBytes > rest.size()) {
        NoteDamage(
            SIZE_MAX, -1,
            fmt::format("frame {}: the description of its groups of columns is damaged; its rows are lost",
                        frames_.size() + 1));
        at += n;
        continue;
      }
      frame_bytes = static_cast<std::size_t>(layout->frameBytes);
      compressed_.assign(rest.substr(0, frame_bytes));
      // Regroup is called with no columns. On failure text stays empty, and the frame is noted as
      // lost below.
      if (std::string why; Regroup({}, why)) text = plain_;
    } else if (rest.size() >= 4 && (Get<uint32_t>(rest, 0) & 0xFFFFFFF0u) == 0x184D2A50u) {
      at += n;
      continue;
    } else if (const unsigned long long plain = ZSTD_getFrameContentSize(rest.data(), n);
               plain != ZSTD_CONTENTSIZE_ERROR && plain != ZSTD_CONTENTSIZE_UNKNOWN &&
               plain <= kMaxFramePlain) {
      text.resize(plain);
      const std::size_t got = ZSTD_decompress(text.data(), text.size(), rest.data(), n);
      if (ZSTD_isError(got) || got != plain) text.clear();
    }
    // The first frame found is taken as the header, readable or not.
    if (!have_header) {
      have_header = true;
      std::string_view line(text);
      if (line.ends_with("\r\n")) line.remove_suffix(2);
      header_ = ArchiveHeader(line);
      if (text.empty()) NoteDamage(SIZE_MAX, -1, "the header cannot be read; the segment's rows are lost");
      at += n;
      continue;
    }
    SegmentFrame f;
    f.offset = static_cast<int64_t>(at);
    f.compressedBytes = static_cast<uint32_t>(frame_bytes);
    f.plainBytes = static_cast<uint32_t>(text.size());
    bool first = true;
    LineReader lines = LineReader::FromText(text);
    std::string_view line;
    bool too_long = false;
    while (lines.Next(line, too_long))
      if (const auto t = GoodRowTime(line, header_)) {
        if (first) f.firstTime = *t;
        first = false;
        ++f.rows;
      }
    // As in the writer, a frame without rows takes the previous frame's first time.
    if (first && !frames_.empty()) f.firstTime = frames_.back().firstTime;
    if (text.empty())
      NoteDamage(SIZE_MAX, -1,
                 fmt::format("frame {} cannot be decompressed; its rows are lost", frames_.size() + 1));
    // Unreadable frames are left out, so frame indices may differ from the frames' order in the
    // file.
    if (!text.empty()) frames_.push_back(f);
    at += frame_bytes;
  }
  // Without a valid header no frame can be read, so frames_ is emptied.
  if (!header_.valid()) frames_.clear();
}

std::string_view SegmentReader::Frame(std::size_t i, std::span<const int> columns) {
  if (i >= frames_.size()) return {};
  const SegmentFrame& f = frames_[i];
  std::string why;
  // A truncated segment gives fewer bytes than the table states, which is noted as "cut short".
  compressed_ = ReadAt(f.offset, f.compressedBytes);
  bool read = false;
  if (compressed_.size() != f.compressedBytes)
    why = "it is cut short";
  else if (compressed_.size() >= 4 && Get<uint32_t>(compressed_, 0) == segment_blocks::kBlockMagic)
    read = Regroup(columns, why) && (!columns.empty() || plain_.size() == f.plainBytes ||
                                     (why = "its size differs from the seek table's", false));
  else
    read = Decompress(f.plainBytes, why);
  if (!read) {
    plain_.clear();
    // The rows lost are taken from the table entry, and each frame is noted once.
    NoteDamage(i, f.rows, why);
    return {};
  }
  return plain_;
}

bool SegmentReader::Regroup(std::span<const int> columns, std::string& why) {
  const auto layout = segment_blocks::ReadLayout(compressed_, kMaxFramePlain);
  // The description must account for every byte of the frame, no more and no fewer.
  if (!layout || layout->frameBytes != compressed_.size()) {
    why = "the description of its groups of columns is damaged";
    return false;
  }
  // Groups not kept are not decompressed, but `at` still steps over their bytes.
  const std::vector<bool> kept = segment_blocks::GroupsFor(*layout, columns);
  groups_.resize(layout->groups.size());
  std::size_t at = layout->descriptorBytes;
  for (std::size_t g = 0; g < layout->groups.size(); ++g) {
    const segment_blocks::Group& group = layout->groups[g];
    if (kept[g]) {
      groups_[g].resize(group.plainBytes);
      const std::size_t n = ZSTD_decompress(groups_[g].data(), groups_[g].size(), compressed_.data() + at,
                                            group.compressedBytes);
      if (ZSTD_isError(n) || n != group.plainBytes) {
        why = fmt::format("its group of columns from {} cannot be decompressed: {}", group.firstColumn,
                          ZSTD_isError(n) ? ZSTD_getErrorName(n) : "its size differs from the description's");
        return false;
      }
    }
    at += group.compressedBytes;
  }
  // Rebuild joins the decompressed groups back into rows in plain_.
  if (!segment_blocks::Rebuild(*layout, groups_, kept, header_.size(), plain_)) {
    why = "its groups of columns do not fit together";
    return false;
  }
  return true;
}

std::size_t SegmentReader::FrameFor(CivilSeconds t) const {
  // upper_bound finds the first frame whose first time is later than t; the answer is the frame
  // before it. With first times 100, 200, 300: t = 250 gives 1, t = 300 gives 2, t = 50 gives
  // frames().size().
  const auto it = std::upper_bound(frames_.begin(), frames_.end(), t,
                                   [](CivilSeconds v, const SegmentFrame& f) { return v < f.firstTime; });
  return it == frames_.begin() ? frames_.size() : static_cast<std::size_t>(it - frames_.begin() - 1);
}

}  // namespace velmora
