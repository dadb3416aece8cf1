// Reading an archive: lines in large blocks, the header's columns by name, rows split once for all
// the columns asked for, bad rows skipped and reported with their line numbers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/archive_columns.h"
#include "history/archive_time.h"

namespace velmora {

// Lines of a file, read in large blocks. A line is handed out without its LF and CR as a view that
// stays valid until the next call. A line longer than max_line is not kept: it is handed out empty
// with too_long set, and reading goes on after it.
class LineReader {
 public:
  // Throws ArchiveError when the file cannot be opened.
  explicit LineReader(const std::filesystem::path& path, std::size_t max_line = archive::kMaxLineBytes);
  // A reader of the bytes [offset, offset + length) of the file; line numbers count from that offset.
  LineReader(const std::filesystem::path& path, uint64_t offset, uint64_t length,
             std::size_t max_line = archive::kMaxLineBytes);
  // A reader over text held in memory (fuzzing, tests).
  static LineReader FromText(std::string_view text, std::size_t max_line = archive::kMaxLineBytes);
  ~LineReader();
  LineReader(LineReader&&) noexcept;
  LineReader& operator=(LineReader&&) = delete;

  // The next line; false at the end of the file. Throws ArchiveError on a read error.
  bool Next(std::string_view& line, bool& too_long);
  // Number of the line last handed out, from 1.
  int64_t line_number() const { return line_number_; }

 private:
  LineReader(std::size_t max_line);
  // Allocates the buffer for data of that many bytes.
  void Allocate(uint64_t data_bytes);
  // Reads more bytes into the buffer; false at the end of the file.
  bool Fill();

  std::filesystem::path path_;
  int fd_ = -1;
  std::string_view text_;  // in-memory source, when fd_ < 0
  std::size_t text_pos_ = 0;
  std::size_t max_line_;
  uint64_t left_ = UINT64_MAX;  // bytes of the file still to read
  std::unique_ptr<char[]> buf_;
  std::size_t cap_ = 0;
  std::size_t begin_ = 0;  // unread data is buf_[begin_, end_)
  std::size_t end_ = 0;
  bool eof_ = false;
  int64_t line_number_ = 0;
};

// The bytes read from archive files by this process so far (block reads of every reader), so that
// tests and benchmarks can count what a look-up costs.
namespace archive_bytes_read {
int64_t Total();
void Add(int64_t bytes);
}  // namespace archive_bytes_read

// A problem row of a read: its line number and what was wrong.
struct ReadIssue {
  int64_t line = 0;
  std::string reason;
};

// What a read skipped: the count of bad rows and the first few of them.
struct ArchiveReadReport {
  int64_t rows = 0;     // data rows taken
  int64_t skipped = 0;  // data rows skipped as bad
  std::vector<ReadIssue> issues;
  bool missingHeader = false;
  // Segments of a history that could not be read (wholly or in part): each named with the rows lost.
  std::vector<std::string> damage;
  int64_t lostRows = 0;

  void Note(int64_t line, std::string reason);
  // Adds the report of the next part of the file, whose line numbers count from line_offset + 1 (its
  // damage too).
  void Append(const ArchiveReadReport& part, int64_t line_offset);
  // The damage first, then "line 7: 12 cells where the header has 130; ..." and the count of further
  // ones; "" when clean.
  std::string Summary() const;
};

// The header line: column names (Windows-1251 bytes), addressed from 1 ("SystemTime").
class ArchiveHeader {
 public:
  ArchiveHeader() = default;
  explicit ArchiveHeader(std::string_view line);

  bool valid() const { return valid_; }  // the first column is "SystemTime"
  const std::string& line() const { return line_; }
  int size() const { return static_cast<int>(names_.size()); }
  std::string_view name(int column) const {
    const auto [start, length] = names_[column - 1];
    return std::string_view(line_).substr(start, length);
  }
  // Column of a name (Windows-1251), compared without regard to case; the first one when several
  // match; 0 when there is none.
  int Find(std::string_view name) const;
  // The processor name the columns carry: the first column after "SystemTime" with its ".name"
  // removed, or the text up to its first "." when it has another form. "" without columns.
  std::string ProcName() const;

 private:
  std::string line_;
  std::vector<std::pair<std::size_t, std::size_t>> names_;  // start and length in line_ (copies stay valid)
  mutable std::unordered_map<std::string, int> index_;      // lower-cased name -> column, built on use
  mutable int finds_ = 0;                                   // look-ups made before the index
  bool valid_ = false;
};

// Splits a row: the number of its cells (each ended by ";"; text after the last ";" counts as one
// more), and the cells of the wanted columns (sorted, distinct, from 1) into out; a wanted column
// past the row's end gets an empty view. One pass over the row, stopping the cell search at the last
// wanted column and only counting separators after it.
int SplitRow(std::string_view row, std::span<const int> wanted, std::span<std::string_view> out);

// The same split with the vector instructions limited to a level (a level the processor lacks falls
// back to the next lower one), so that each way can be checked against the others.
inline constexpr int kSplitPlain = 0;
inline constexpr int kSplitSse2 = 1;
inline constexpr int kSplitAvx2 = 2;
inline constexpr int kSplitBest = kSplitAvx2;
int SplitRowUsing(int level, std::string_view row, std::span<const int> wanted,
                  std::span<std::string_view> out);

// Number of ";" in a line.
int CountSeparators(std::string_view line);

// One pass over an archive: the header, then every good data row (a time that parses and as many
// cells as the header has columns) with the cells of the columns asked for. Bad rows are skipped and
// noted in the report.
class ArchiveScan {
 public:
  // Throws ArchiveError when the file cannot be opened.
  explicit ArchiveScan(const std::filesystem::path& path);
  explicit ArchiveScan(LineReader reader);
  // A scan of a later part of an archive (a reader starting at a line) under the header already read.
  ArchiveScan(const ArchiveHeader& header, LineReader reader);

  const ArchiveHeader& header() const { return header_; }
  // The columns whose cells NextRow hands out, in this order (0 or repeated columns allowed; a
  // column 0 always gives an empty cell).
  void Want(std::vector<int> columns);
  // The next good row. The views stay valid until the next call.
  bool NextRow(CivilSeconds& time, std::span<const std::string_view>& cells);
  // The next good row as a whole line (its time checked, its cells counted).
  bool NextLine(CivilSeconds& time, std::string_view& line);
  const ArchiveReadReport& report() const { return report_; }
  int64_t line_number() const { return reader_.line_number(); }

 private:
  void ReadHeader();
  bool NextGood(CivilSeconds& time, std::string_view& line, bool pick);

  LineReader reader_;
  ArchiveHeader header_;
  ArchiveReadReport report_;
  std::vector<int> sorted_;               // distinct wanted columns, ascending
  std::vector<std::string_view> picked_;  // their cells
  std::vector<int> slot_;                 // for each wanted column, its place in sorted_ (-1: none)
  std::vector<std::string_view> cells_;   // handed out, in Want order
};

}  // namespace velmora
