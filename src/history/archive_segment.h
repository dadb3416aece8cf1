// A compressed archive segment (.arc.zst): the header line and the rows in independent frames of about
// 8 MB, and at the end a seek table of each frame's first row time and offset. A frame of good rows is
// stored as groups of columns, each its own zstd frame, so that reading a few columns decompresses a
// few groups; a frame holding any other line is one zstd frame of whole rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_reader.h"
#include "history/archive_time.h"

namespace velmora {

// One frame of a segment: where its compressed bytes lie, how many plain bytes and whole rows it
// holds, and the time of its first row. Frame 0 holds the header line alone.
struct SegmentFrame {
  int64_t offset = 0;
  uint32_t compressedBytes = 0;
  uint32_t plainBytes = 0;
  uint32_t rows = 0;
  CivilSeconds firstTime = 0;
};

// What a compression wrote.
struct SegmentStats {
  int64_t rows = 0;
  int64_t plainBytes = 0;
  int64_t compressedBytes = 0;
  int frames = 0;
};

// How segments are compressed: the plain bytes of rows per frame, the zstd level, and the plain bytes
// per group of columns inside a frame (a frame of fewer than two groups' bytes is kept as whole rows).
struct SegmentCompression {
  std::size_t frameBytes = std::size_t{8} << 20;
  int level = 1;
  std::size_t groupBytes = std::size_t{128} << 10;
};

// Compresses the plain archive `plain` into the segment `target`, written beside it, flushed and
// renamed (the helper's ReplacementFile), so a crash leaves no partial segment under that name.
// Lines that are not good rows are kept as they are, in the frame of the rows around them. Throws
// ArchiveError when the plain file cannot be read or the segment not written (disk full); the
// temporary file is then removed.
SegmentStats CompressSegment(const std::filesystem::path& plain, const std::filesystem::path& target,
                             const SegmentCompression& how = {});

// The compressed bytes of a plain archive held in memory (tests, fuzzing).
std::string CompressSegmentBytes(std::string_view plain, const SegmentCompression& how = {});

// Reads a segment: its seek table and header when opened, one frame at a time afterwards. A segment
// whose seek table is damaged is walked frame by frame instead; what cannot be read is noted in
// damage() with the rows it lost (as far as they are known), and the readable frames stay readable.
class SegmentReader {
 public:
  // Throws ArchiveError when the file cannot be opened or read.
  explicit SegmentReader(const std::filesystem::path& segment);
  // A segment held in memory (tests, fuzzing).
  static SegmentReader FromBytes(std::string bytes);
  ~SegmentReader();
  SegmentReader(SegmentReader&&) noexcept;
  SegmentReader& operator=(SegmentReader&&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const ArchiveHeader& header() const { return header_; }
  // The data frames (the header frame not counted), in file order.
  const std::vector<SegmentFrame>& frames() const { return frames_; }
  int64_t rows() const;
  int64_t plainBytes() const;
  int64_t fileBytes() const { return size_; }
  // The rows of data frame i as text (CR LF lines); empty when the frame is damaged (then noted in
  // damage()). With columns (from 1) given, only their cells and the times are sure to be there: the
  // cells of groups holding none of them are left empty. Valid until the next call.
  std::string_view Frame(std::size_t i, std::span<const int> columns = {});
  // The data frame that holds the last row not later than t, judged by the frames' first times;
  // frames().size() when t is before the first frame.
  std::size_t FrameFor(CivilSeconds t) const;
  // What could not be read: "<file>: frame 3 (about 2 000 rows) cannot be decompressed: ..." lines.
  const std::vector<std::string>& damage() const { return damage_; }
  int64_t lostRows() const { return lost_rows_; }
  // Whether the writer saw the rows' times never go back (false when the seek table is damaged).
  bool rowsInOrder() const { return rows_in_order_; }

 private:
  SegmentReader() = default;
  void Open();
  bool ReadTable();
  void WalkFrames();
  std::string ReadAt(int64_t offset, std::size_t length);
  // Decompresses the whole-row frame in compressed_ into plain_; false when it is damaged.
  bool Decompress(std::size_t plain, std::string& why);
  // Puts the rows of the column-grouped frame in compressed_ together in plain_ (only the groups
  // holding `columns` when given); false when it is damaged.
  bool Regroup(std::span<const int> columns, std::string& why);
  void NoteDamage(std::size_t frame, int64_t rows, const std::string& why);

  std::filesystem::path path_;
  int fd_ = -1;
  std::string bytes_;  // the segment itself, when held in memory
  int64_t size_ = 0;
  ArchiveHeader header_;
  std::vector<SegmentFrame> frames_;
  std::string compressed_;
  std::string plain_;
  std::vector<std::string> groups_;  // a column-grouped frame's groups, decompressed
  std::vector<std::string> damage_;
  std::vector<bool> noted_;
  int64_t lost_rows_ = 0;
  bool rows_in_order_ = false;
};

}  // namespace velmora
