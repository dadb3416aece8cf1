// Finding rows of an archive by time without reading it whole: bisection over file offsets, and the
// check that the rows' times never go back, which bisection relies on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "history/archive_reader.h"
#include "history/archive_time.h"
#include "model/file_write.h"
#include "model/history_records.h"

namespace velmora {

// A good data row (a time that reads and as many cells as the header has columns) and where it
// lies: bytes [start, end) of the file, end being the next line's start.
struct RowSpan {
  int64_t start = 0;
  int64_t end = 0;
  CivilSeconds time = 0;
};

// Where a bisection ended: the offset of the first row past the bound (the file's size when there
// is none) and the last good row before it.
struct RowBound {
  int64_t offset = 0;
  std::optional<RowSpan> before;
};

// Reads single rows of an archive at any offset, a few blocks at a time.
class ArchiveSeeker {
 public:
  // Opens the file and reads its header. Throws ArchiveError when the file cannot be opened.
  explicit ArchiveSeeker(const std::filesystem::path& path);

  const ArchiveHeader& header() const { return header_; }
  int64_t size() const { return size_; }
  // Where the data rows begin: after the header line.
  int64_t dataStart() const { return data_start_; }

  // The first good row that begins at or after `from` and before `limit`.
  std::optional<RowSpan> FirstRowFrom(int64_t from, int64_t limit);
  // The last good row of the file, read from its end.
  std::optional<RowSpan> LastRow();
  // The text of a row without its line end; valid until the next call.
  std::string_view Line(const RowSpan& row);

  // Bisection, for rows whose times never go back: the first good row later than `target`
  // (UpperBound) or not earlier than it (LowerBound), with the last good row before it.
  RowBound UpperBound(CivilSeconds target);
  RowBound LowerBound(CivilSeconds target);

 private:
  template <class Before>
  RowBound Bisect(Before before);
  // The line beginning at `start`: its bytes into line_ (without LF and CR); returns the next
  // line's start. A line longer than the archive allows is handed out empty.
  int64_t ReadLineAt(int64_t start);
  // The first line start at or after pos.
  int64_t LineStartFrom(int64_t pos);

  std::filesystem::path path_;
  FileDescriptor fd_;
  ArchiveHeader header_;
  int64_t size_ = 0;
  int64_t data_start_ = 0;
  std::string line_;
  std::string block_;
};

// Brings the archive's row-order knowledge up to its file: reads the rows not yet checked (all of
// them the first time in a run, afterwards only rows another writer added) and notes whether their
// times ever go back. Throws ArchiveError when the file cannot be read.
void CheckRowOrder(const TProcArchive& a, ArchiveSeeker& seeker);

// Notes a row the writer appended at time t, taking the file from old_size to new_size bytes.
void NoteAppendedRow(TProcArchive& a, int64_t old_size, int64_t new_size, CivilSeconds t);
// Notes a file that now holds only its header, of `size` bytes.
void NoteHeaderOnly(TProcArchive& a, int64_t size);
// Forgets what was known (the file was replaced or rebuilt).
void ForgetRowOrder(TProcArchive& a);

}  // namespace velmora
