// Finding rows of an archive by time without reading it whole: bisection over file offsets, and the
// check that the rows' times never go back, which bisection relies on.
#pragma once

#include <atomic>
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
  std::optional<RowSpan> LastRow() { return LastRowBefore(size_); }
  // The last good row ending at or before `end`, read backwards from there.
  std::optional<RowSpan> LastRowBefore(int64_t end);
  // The first line beginning at or after `from` and before `limit` whose first cell is a time, good
  // row or not (only its start and time are set; only its first bytes are read).
  std::optional<RowSpan> TimedLineFrom(int64_t from, int64_t limit);
  // The text of a row without its line end; valid until the next call.
  std::string_view Line(const RowSpan& row);

  // Bisection, for rows whose times never go back: the first good row later than `target`
  // (UpperBound) or not earlier than it (LowerBound), with the last good row before it. With
  // probe_times, allowed while every line with a time keeps to the order (RowOrder::linesInOrder),
  // the probes read a line's first bytes only, whole rows only near the bound.
  RowBound UpperBound(CivilSeconds target, bool probe_times = false);
  RowBound LowerBound(CivilSeconds target, bool probe_times = false);

 private:
  template <class Before>
  RowBound Bisect(Before before, bool probe_times);
  // The line beginning at `start`: its bytes into line_ (without LF and CR); returns the next
  // line's start. A line longer than the archive allows is handed out empty.
  int64_t ReadLineAt(int64_t start);
  // The first line start at or after pos.
  int64_t LineStartFrom(int64_t pos);
  // The file's bytes from pos to the end of the block that holds them (read when not held); empty at
  // the end of the file. Valid until the next call.
  std::string_view BytesAt(int64_t pos);

  std::filesystem::path path_;
  FileDescriptor fd_;
  ArchiveHeader header_;
  int64_t size_ = 0;
  int64_t data_start_ = 0;
  std::string line_;
  std::string block_;
  int64_t block_pos_ = 0;  // the file's bytes [block_pos_, block_pos_ + block_len_) are in block_
  int64_t block_len_ = 0;
};

// How a look-up may learn an order not yet known: by reading the rows itself (a command without a
// tick), or, inside the tick, by leaving the reading of more than a few megabytes to the check run off
// the tick (see row_order_checks) and reading row by row until it has ended.
enum class OrderCheck { kInline, kOffTick };

// Brings the archive's row-order knowledge up to its file: takes the row-order file beside it when it
// agrees with the file, then reads the rows not yet checked (afterwards only rows another writer
// added) and notes whether their times ever go back (and whether those of every line with a time,
// bad rows too, do); writes the row-order file when it learnt more.
// Returns whether the order of every row is known (in order to the end, or broken somewhere); false
// only when the check was left to the worker. Throws ArchiveError when the file cannot be read.
bool CheckRowOrder(const TProcArchive& a, ArchiveSeeker& seeker, OrderCheck how = OrderCheck::kInline);

// Reads the archive's rows from order.orderedSize (the data start when nothing is known) to the
// seeker's size and extends `order` over them. False when *stop was set on the way.
bool ExtendRowOrder(const std::filesystem::path& archive, ArchiveSeeker& seeker,
                    TProcArchive::RowOrder& order, const std::atomic<bool>* stop = nullptr);

// Notes a row the writer appended at time t, taking the file from old_size to new_size bytes, and
// keeps the row-order file current.
void NoteAppendedRow(TProcArchive& a, int64_t old_size, int64_t new_size, CivilSeconds t);
// Notes a file that now holds only its header, of `size` bytes (and writes its row-order file).
void NoteHeaderOnly(TProcArchive& a, int64_t size);
// Forgets what was known (the file was replaced or rebuilt).
void ForgetRowOrder(TProcArchive& a);

}  // namespace velmora
