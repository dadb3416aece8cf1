// Fuzzes the archive row reader and the mask reader: no crash, cells agree with a plain split, every
// number read is finite, date-times read back from their own texts, a file read in parts gives what
// one pass gives.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_cells.h"
#include "history/archive_export.h"
#include "history/archive_reader.h"
#include "history/archive_time.h"
#include "history/column_scan.h"

namespace {

using namespace velmora;

// Plain reference split: cells ended by ";", text after the last one a further cell.
std::vector<std::string_view> PlainCells(std::string_view row) {
  // Cells are the stretches between semicolons. For example "a;b;c" gives "a", "b", "c", while
  // "a;b;" gives only "a" and "b", and an empty row gives no cells.
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  for (std::size_t end; (end = row.find(';', start)) != std::string_view::npos; start = end + 1)
    cells.push_back(row.substr(start, end - start));
  // Text after the last ';' becomes a cell only when it is not empty, so a row ending in ';' has
  // no empty trailing cell.
  if (start < row.size()) cells.push_back(row.substr(start));
  return cells;
}

void CheckRows(std::string_view text) {
  ArchiveScan scan(LineReader::FromText(text, 4096));
  const ArchiveHeader& header = scan.header();
  // The wanted columns are 0 and 1, then every third column from 2 until there are 12 entries. For
  // a 20-name header that gives 0, 1, 2, 5, 8, 11, 14, 17, 20.
  std::vector<int> want = {0, 1};
  for (int c = 2; c <= header.size() && want.size() < 12; c += 3) want.push_back(c);
  // This adds one column five past the header's end (25 for 20 names), so the scan is also asked
  // for a column no header names.
  want.push_back(header.size() + 5);
  scan.Want(want);
  CivilSeconds t = 0;
  std::span<const std::string_view> cells;
  while (scan.NextRow(t, cells)) {
    // NextRow must hand back one cell per wanted column, the one past the header included,
    // whatever the row holds.
    if (cells.size() != want.size()) std::abort();
    // Any cell that reads as a number must read as a finite one.
    for (std::string_view cell : cells)
      if (const auto v = CellNumber(cell); v && !std::isfinite(*v)) std::abort();
  }
  (void)scan.report().Summary();
  // The last name is looked up only when the header has at least one name.
  if (header.size() > 0) (void)header.Find(header.name(header.size()));
}

void CheckSplit(std::string_view text) {
  LineReader lines = LineReader::FromText(text, 4096);
  std::string_view line;
  bool too_long = false;
  // Column numbers here are 1-based (compared with plain[wanted - 1]), and most exceed the cells
  // of short lines.
  const std::vector<int> wanted = {1, 2, 3, 5, 8, 13, 21, 34, 55};
  std::vector<std::string_view> got(wanted.size());
  while (lines.Next(line, too_long)) {
    const auto plain = PlainCells(line);
    // Each split level must report the same cell count as the plain split and the same cells.
    for (int level : {kSplitPlain, kSplitSse2, kSplitAvx2}) {
      if (SplitRowUsing(level, line, wanted, got) != static_cast<int>(plain.size())) std::abort();
      for (std::size_t k = 0; k < wanted.size(); ++k) {
        // A wanted column past the line's last cell must come back empty. For example, line "a;b"
        // with column 3 expects "".
        const std::string_view expected =
            wanted[k] <= static_cast<int>(plain.size()) ? plain[wanted[k] - 1] : std::string_view{};
        if (got[k] != expected) std::abort();
      }
    }
  }
}

void CheckMask(std::string_view text) {
  LineReader lines = LineReader::FromText(text, 4096);
  const auto patterns = MaskPatterns(lines, "Unit1");
  // The first pattern must be "systemtime" for any text, or the input aborts.
  if (patterns.empty() || patterns[0] != "systemtime") std::abort();
  // The header is the text up to the first '\n', or all of it when there is none.
  const ArchiveHeader header(text.substr(0, text.find('\n')));
  // Patterns and columns are capped at 40 each to bound the work per input.
  for (std::size_t p = 0; p < patterns.size() && p < 40; ++p)
    for (int c = 1; c <= header.size() && c <= 40; ++c)
      (void)PatternMatch(Lower1251(header.name(c)), patterns[p]);
}

void CheckTimes(std::string_view text) {
  const std::string_view head = text.substr(0, 40);
  if (const auto t = ParseDateTime(head)) {
    // A time that parses must survive both written forms: FormatCivil with ParseDateTime, and
    // RowTimeText with ParseRowTime.
    if (ParseDateTime(FormatCivil(*t)) != t) std::abort();
    if (ParseRowTime(RowTimeText(*t)) != t) std::abort();
  }
  (void)ParseRowTime(head);
}

// The text as a file (in memory), read in one pass and in parts of a few bytes.
void CheckParts(std::string_view text) {
  // A memfd is an in-memory file reachable by path through /proc/self/fd, so ColumnScan opens it
  // as it would a file on disk.
  const int fd = ::memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The list repeats column 2, includes 0 and is unsorted, so order and duplicates are
    // exercised.
    const std::vector<int> want = {2, 0, 3, 2};
    ColumnScan whole(path, 1);
    const auto expected = whole.Points(want);
    // The scan read in parts must match the one-pass scan point for point.
    ColumnScan parts(path, 4, 8);
    const auto got = parts.Points(want);
    for (std::size_t c = 0; c < want.size(); ++c) {
      if (got[c].size() != expected[c].size()) std::abort();
      for (std::size_t k = 0; k < got[c].size(); ++k)
        if (got[c][k].time != expected[c][k].time || got[c][k].value != expected[c][k].value) std::abort();
    }
    // Row and skipped counts and the summary text must agree too, not only the points.
    if (parts.report().rows != whole.report().rows || parts.report().skipped != whole.report().skipped ||
        parts.report().Summary() != whole.report().Summary())
      std::abort();
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Every input goes through all five checks; each check aborts on a broken rule, and otherwise 0
  // is returned.
  CheckRows(text);
  CheckSplit(text);
  CheckMask(text);
  CheckTimes(text);
  CheckParts(text);
  return 0;
}
