// A processor's history as one sequence of rows in time order: its segments (compressed .arc.zst, and
// plain .arc ones waiting for their compression) in the order of their names, then the live file; the
// part that holds a moment is chosen from the names alone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/archive_reader.h"
#include "history/archive_segment.h"
#include "history/archive_time.h"

namespace velmora {

// One file of a history.
struct HistoryPart {
  std::filesystem::path file;
  bool compressed = false;            // .arc.zst
  bool live = false;                  // the live file (data/<project>/<processor>.arc)
  std::optional<CivilSeconds> start;  // a segment's first row time, from its name
};

class ArchiveHistory {
 public:
  // The history of a live archive: the segments in its segment folder (SegmentFolder) and the live
  // file itself when it exists. Only the folder's names are read.
  static ArchiveHistory OfArchive(const std::filesystem::path& live);
  // What a user names: a segment folder gives its segments and the live file beside it (the folder's
  // path with ".arc"); a file gives that file alone (a compressed one when it ends in ".zst").
  static ArchiveHistory OfPath(const std::filesystem::path& folder_or_file);

  const std::vector<HistoryPart>& parts() const { return parts_; }
  bool empty() const { return parts_.empty(); }
  // Whether the history is one plain file: it is then read exactly as a file always was.
  bool plainFile() const { return parts_.size() == 1 && !parts_[0].compressed; }
  // The name the history goes by in messages: the file, or the segment folder.
  const std::filesystem::path& name() const { return name_; }

  // The part that holds the last row not later than t, judged by the names: the last segment named
  // not later than t, or the live file when t is not before the last segment's name (its rows follow
  // the last segment's). 0 when t is before every name. Look-ups go back from there.
  std::size_t PartAt(CivilSeconds t) const;
  // The parts [first, last) that may hold rows in [from, to) (a bound not given is open).
  std::pair<std::size_t, std::size_t> PartsFor(std::optional<CivilSeconds> from,
                                               std::optional<CivilSeconds> to) const;

  // The header the history's rows are handed out under: the live file's when it has one, else the
  // newest segment's that reads. Invalid when none does.
  ArchiveHeader Header() const;

 private:
  std::filesystem::path name_;
  std::vector<HistoryPart> parts_;
};

// The rows of a history in order, each under the history's header: a part whose header differs has
// its cells found by column name (a column it lacks gives an empty cell). A plain file alone is read
// as ArchiveScan reads it. A segment or frame that cannot be read is noted in the report's damage by
// name with the rows it lost, and reading goes on with the next.
class HistoryScan {
 public:
  // Reads the parts that may hold rows in [from, to), and inside an ordered compressed segment only
  // its frames that may (the caller still compares the rows' times). Throws ArchiveError when a
  // history of one plain file cannot be opened.
  explicit HistoryScan(const ArchiveHistory& history, std::optional<CivilSeconds> from = std::nullopt,
                       std::optional<CivilSeconds> to = std::nullopt);

  const ArchiveHeader& header() const { return header_; }
  // The columns of header() whose cells NextRow hands out, in this order (0: an empty cell).
  void Want(std::vector<int> columns);
  // The next good row. The views stay valid until the next call.
  bool NextRow(CivilSeconds& time, std::span<const std::string_view>& cells);
  // The next good row as a whole line under header(): as written when its part has that header,
  // else rebuilt from its cells. Not to follow NextRow (whose compressed frames may hold only the
  // wanted cells).
  bool NextLine(CivilSeconds& time, std::string_view& line);
  // Rows taken and skipped; line numbers are those of each part, the part named in the reason.
  const ArchiveReadReport& report();

 private:
  // Opens the next part or frame that reads; false at the end.
  bool Advance();
  void OpenPart(const HistoryPart& part);
  // Tells the current scan the cells to pick: the wanted ones, or every one for NextLine, by name
  // when its part has another header.
  void ApplyWant();
  // The columns of a part with that header to pick for the wanted ones.
  std::vector<int> PartColumns(const ArchiveHeader& part) const;
  // Adds the current scan's report to report_ and ends it.
  void CloseScan();

  ArchiveHistory history_;
  std::optional<CivilSeconds> from_, to_;
  std::size_t next_part_ = 0, end_part_ = 0;
  ArchiveHeader header_;
  std::vector<int> wanted_;
  bool lines_ = false;   // whole lines are asked for
  bool sparse_ = false;  // the open frame holds only the wanted cells
  std::optional<ArchiveScan> scan_;
  bool same_header_ = true;
  std::optional<SegmentReader> segment_;
  std::size_t next_frame_ = 0, end_frame_ = 0;
  std::size_t seen_damage_ = 0;
  std::string where_;  // the part (and frame) being read, for the report
  std::string line_;
  ArchiveReadReport report_;
  ArchiveReadReport merged_;
};

}  // namespace velmora
