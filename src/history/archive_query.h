// The archive's read services: a column's value at a moment, whole columns as time series (one scan
// for all of them), and the laboratory history of an inferential.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_reader.h"
#include "history/archive_seek.h"
#include "history/archive_time.h"
#include "model/economic_function_record.h"
#include "model/history_records.h"
#include "model/trend_records.h"

namespace velmora {

// The cell of column procName "." attr (any case) valid at `target`: the last row not later than
// the target, reading stops at the first later row. "NaN" when the column does not exist, the file
// does not exist or has no rows, or the target is before the first row. The text is the cell as
// written, in UTF-8. Bad rows are skipped. Throws ArchiveError when the file cannot be read.
std::string ArchiveValueAt(const std::filesystem::path& archive, std::string_view procName,
                           CivilSeconds target, std::string_view attr);

// The same answer as ArchiveValueAt from the archive's own file, found by bisection over the file's
// offsets (a few blocks read) while the rows' times are known never to go back. What is known is kept
// in the row-order file beside the archive (the writer keeps it current); an archive whose order is
// unknown is checked once (see CheckRowOrder and `how`). An archive with rows out of order (a clock
// set back), or whose check is still running off the tick, is read row by row, as ArchiveValueAt does.
//
// Over a processor's history (see ArchiveHistory) the segment is chosen from the names and, when
// compressed, the one frame that holds the time decompressed; the live file's rows follow the last
// segment's. A segment that cannot be read is noted in *report (by name, with its rows) when given;
// a look-up whose row was lost that way gives "NaN".
std::string FindArchiveValue(const TProcArchive& a, CivilSeconds target, std::string_view attr,
                             OrderCheck how = OrderCheck::kOffTick, ArchiveReadReport* report = nullptr);

// getArchiveParam: the value of column procName "." AtrName at date and time (the system's short
// date and long time texts) from the processor's archive. "NaN" also when the date or time does not
// read. This is the look-up the lab values of the economic functions use, e.g.
//   getArchiveParam(proc.archive, "12.12.2026", "9:05:07", "PV12.ProcValue")
std::string getArchiveParam(const TProcArchive& a, std::string_view date, std::string_view time,
                            std::string_view AtrName);

// One column read as a series.
struct ColumnSeries {
  bool found = false;              // the header has the column
  std::vector<TrendPoint> points;  // (row time as date-time value, cell as number), in file order
};

// Whether the archive's history holds column procName "." key, for every key (an empty key: false),
// judged by the header its readers use (the live file's, else the newest segment's). Reads a header
// only; nothing when neither the file nor a segment exists.
std::optional<std::vector<bool>> ArchiveHasColumns(const std::filesystem::path& archive,
                                                   std::string_view procName,
                                                   std::span<const std::string> keys);

// Reads the columns procName "." key for every key in one pass over the file. Cells that are empty
// or not numbers ("True"/"False" count as 1/0) give no point. A file that does not exist gives
// columns not found. Bad rows are skipped and noted in *report when given.
// begin, end: the bytes whose rows are read (see ColumnScan); all rows by default.
std::vector<ColumnSeries> LoadColumnSeries(const std::filesystem::path& archive, std::string_view procName,
                                           std::span<const std::string> keys,
                                           ArchiveReadReport* report = nullptr, uint64_t begin = 0,
                                           uint64_t end = UINT64_MAX);

// The same for the processor's history (segments and live file), only the rows whose times lie in
// [from, to) (an end not given is open): the segments that hold them are chosen by name, a compressed
// one's frames by its seek table (decompressed on several cores), and the live file's bytes found by
// bisection, so the time does not grow with the history. Rows known to be out of order (a clock set
// back), or whose order is still being checked off the tick, are all read, and filtered. Damaged
// segments are noted in report->damage and the others read.
std::vector<ColumnSeries> LoadColumnRange(const TProcArchive& a, std::span<const std::string> keys,
                                          std::optional<CivilSeconds> from, std::optional<CivilSeconds> to,
                                          ArchiveReadReport* report = nullptr);

// loadDataToSeries: the points of column procName "." attr of the processor's history. Throws
// ArchiveError when the column does not exist.
std::vector<TrendPoint> loadDataToSeries(const TProcArchive& a, std::string_view attr);

// One row of the laboratory history: lab time (date and time), lab value and process value cells.
struct LabHistoryRow {
  std::string time;
  std::string labValue;
  std::string procValue;
};

// loadLabDataToGrid as data: for the economic function's output variable (PV<OutputOrder>), one row
// per new laboratory time not earlier than startTime, in file order. The console's grid shows these
// rows from its row 1 and has one row more than there are rows. Read over the processor's history,
// from the segment that holds startTime on.
std::vector<LabHistoryRow> loadLabDataToGrid(const TProcArchive& a, const TEF& currentEF,
                                             CivilSeconds startTime, ArchiveReadReport* report = nullptr);

}  // namespace velmora
