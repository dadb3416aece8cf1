// Archive read services: value at a moment, columns as series in one scan, laboratory history.
#include "history/archive_query.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "history/archive_cells.h"
#include "history/archive_history.h"
#include "history/archive_seek.h"
#include "history/column_scan.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// A column's name as the header holds it (Windows-1251).
std::string ColumnName(std::string_view procName, std::string_view key) {
  return Utf8ToCp1251(SafeCellText(procName) + "." + std::string(key));
}

bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

// The cell (UTF-8) of `column` in the last good row not later than target, reading row by row and
// stopping at the first later row (*stopped then set); nothing when no row is that early; "NaN" when
// the column does not exist (0).
std::optional<std::string> ValueInColumn(ArchiveScan& scan, int column, CivilSeconds target,
                                         bool* stopped = nullptr) {
  if (column == 0) return "NaN";
  scan.Want({column});
  CivilSeconds time = 0;
  std::span<const std::string_view> cells;
  bool have = false;
  std::string value;
  while (scan.NextRow(time, cells)) {
    if (time > target) {
      if (stopped != nullptr) *stopped = true;
      break;
    }
    value.assign(cells[0]);
    have = true;
  }
  if (!have) return std::nullopt;
  return Cp1251ToUtf8(value);
}

// The same for the column called `name`.
std::optional<std::string> ValueInScan(ArchiveScan& scan, std::string_view name, CivilSeconds target) {
  return ValueInColumn(scan, scan.header().Find(name), target);
}

// The same from the live archive, by bisection while its order is known (see FindArchiveValue).
std::optional<std::string> LiveValueAt(const TProcArchive& a, CivilSeconds target, std::string_view attr,
                                       OrderCheck how) {
  if (!Exists(a.archName)) return std::nullopt;
  ArchiveSeeker seeker(a.archName);
  const int column = seeker.header().Find(ColumnName(a.procName, attr));
  if (column == 0) return "NaN";
  if (!CheckRowOrder(a, seeker, how) || a.order.outOfOrder) {
    ArchiveScan scan(a.archName);
    return ValueInScan(scan, ColumnName(a.procName, attr), target);
  }
  const RowBound bound = seeker.UpperBound(target, a.order.linesInOrder);
  if (!bound.before) return std::nullopt;
  const int wanted[] = {column};
  std::string_view cell[1];
  SplitRow(seeker.Line(*bound.before), wanted, cell);
  return Cp1251ToUtf8(cell[0]);
}

// The same from a compressed segment: the frame that holds the time is decompressed, the ones before
// it only when it has no row that early. A frame lost in damage gives "NaN" (its rows are unknown).
std::optional<std::string> SegmentValueAt(const std::filesystem::path& file, std::string_view name,
                                          CivilSeconds target, ArchiveReadReport& report) {
  SegmentReader r(file);
  auto note = [&](std::size_t seen) {
    report.damage.insert(report.damage.end(), r.damage().begin() + static_cast<std::ptrdiff_t>(seen),
                         r.damage().end());
  };
  note(0);
  report.lostRows += r.lostRows();
  if (!r.header().valid()) return "NaN";
  const int column[] = {r.header().Find(name)};
  auto frame_scan = [&](std::size_t i) -> std::optional<ArchiveScan> {
    const std::size_t seen = r.damage().size();
    const std::string_view text = r.Frame(i, column);
    if (r.damage().size() > seen) {
      note(seen);
      report.lostRows += r.frames()[i].rows;
      return std::nullopt;
    }
    return ArchiveScan(r.header(), LineReader::FromText(text));
  };
  if (!r.rowsInOrder()) {
    // Row by row over every frame, stopping at the first later row.
    std::optional<std::string> value;
    for (std::size_t i = 0; i < r.frames().size(); ++i) {
      auto scan = frame_scan(i);
      if (!scan) continue;
      bool stopped = false;
      if (auto got = ValueInColumn(*scan, column[0], target, &stopped)) value = std::move(got);
      if (stopped) break;
    }
    return value;
  }
  for (std::size_t i = r.FrameFor(target); i < r.frames().size(); --i) {
    auto scan = frame_scan(i);
    if (!scan) return "NaN";
    if (auto got = ValueInColumn(*scan, column[0], target)) return got;
  }
  return std::nullopt;
}

}  // namespace

std::string ArchiveValueAt(const std::filesystem::path& archive, std::string_view procName,
                           CivilSeconds target, std::string_view attr) {
  if (!Exists(archive)) return "NaN";
  ArchiveScan scan(archive);
  return ValueInScan(scan, ColumnName(procName, attr), target).value_or("NaN");
}

std::string FindArchiveValue(const TProcArchive& a, CivilSeconds target, std::string_view attr,
                             OrderCheck how, ArchiveReadReport* report) {
  if (a.archName.empty()) return "NaN";
  const ArchiveHistory history = ArchiveHistory::OfArchive(a.archName);
  ArchiveReadReport damage;
  const std::string name = ColumnName(a.procName, attr);
  std::optional<std::string> cell;
  // From the part the names give back to older ones, while a part has no row that early.
  for (std::size_t i = history.empty() ? 0 : history.PartAt(target) + 1; i-- > 0 && !cell;) {
    const HistoryPart& part = history.parts()[i];
    if (part.live) {
      cell = LiveValueAt(a, target, attr, how);
      continue;
    }
    try {
      if (part.compressed) {
        cell = SegmentValueAt(part.file, name, target, damage);
      } else {
        ArchiveScan scan(part.file);
        cell = ValueInScan(scan, name, target);
      }
    } catch (const ArchiveError& e) {
      damage.damage.push_back(e.what());
      cell = "NaN";
    }
  }
  if (report != nullptr) *report = std::move(damage);
  return cell.value_or("NaN");
}

std::string getArchiveParam(const TProcArchive& a, std::string_view date, std::string_view time,
                            std::string_view AtrName) {
  const auto day = ParseArchiveDate(date);
  const auto clock = ParseArchiveTimeOfDay(time);
  if (!day || !clock || a.archName.empty()) return "NaN";
  return FindArchiveValue(a, *day + *clock, AtrName);
}

std::optional<std::vector<bool>> ArchiveHasColumns(const std::filesystem::path& archive,
                                                   std::string_view procName,
                                                   std::span<const std::string> keys) {
  if (archive.empty()) return std::nullopt;
  // The header the history's readers hand rows out under: the live file's, or the newest segment's
  // while the live file is not there.
  const ArchiveHistory history = ArchiveHistory::OfArchive(archive);
  if (history.empty()) return std::nullopt;
  const ArchiveHeader header = history.Header();
  std::vector<bool> found(keys.size(), false);
  for (std::size_t k = 0; k < keys.size(); ++k)
    found[k] = !keys[k].empty() && header.Find(ColumnName(procName, keys[k])) != 0;
  return found;
}

std::vector<ColumnSeries> LoadColumnSeries(const std::filesystem::path& archive, std::string_view procName,
                                           std::span<const std::string> keys, ArchiveReadReport* report,
                                           uint64_t begin, uint64_t end) {
  std::vector<ColumnSeries> out(keys.size());
  if (keys.empty() || !Exists(archive)) return out;
  ColumnScan scan(archive, 0, uint64_t{16} << 20, begin, end);
  // Each distinct column is picked once; series asking for the same column share its points.
  std::vector<int> columns;
  std::vector<int> first_of(keys.size(), -1);
  std::unordered_map<int, int> seen;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const int column = scan.header().Find(ColumnName(procName, keys[k]));
    if (column == 0) continue;
    out[k].found = true;
    const auto [it, inserted] = seen.emplace(column, static_cast<int>(columns.size()));
    if (inserted) columns.push_back(column);
    first_of[k] = it->second;
  }
  auto points = scan.Points(columns);
  // The last key of a column takes its points; earlier ones take copies.
  std::vector<int> last_of(columns.size(), -1);
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (first_of[k] >= 0) last_of[first_of[k]] = static_cast<int>(k);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const int c = first_of[k];
    if (c < 0) continue;
    if (last_of[c] == static_cast<int>(k))
      out[k].points = std::move(points[c]);
    else
      out[k].points = points[c];
  }
  if (report != nullptr) *report = scan.report();
  return out;
}

namespace {

// The live archive's rows in [from, to): the bytes that hold them found by bisection while the rows'
// order is known, all rows read otherwise; not yet filtered by time.
std::vector<ColumnSeries> LiveColumnRange(const TProcArchive& a, std::span<const std::string> keys,
                                          std::optional<CivilSeconds> from, std::optional<CivilSeconds> to,
                                          ArchiveReadReport* report) {
  uint64_t begin = 0, end = UINT64_MAX;
  ArchiveSeeker seeker(a.archName);
  if (CheckRowOrder(a, seeker, OrderCheck::kOffTick) && !a.order.outOfOrder) {
    if (from) {
      const int64_t at = seeker.LowerBound(*from, a.order.linesInOrder).offset;
      if (at > seeker.dataStart()) begin = static_cast<uint64_t>(at);
    }
    if (to)
      end = static_cast<uint64_t>(
          std::max(seeker.LowerBound(*to, a.order.linesInOrder).offset, static_cast<int64_t>(begin)));
  }
  return LoadColumnSeries(a.archName, a.procName, keys, report, begin, end);
}

// A compressed segment's rows in [from, to): only the frames that may hold them while its rows are in
// order; not yet filtered by time.
std::vector<ColumnSeries> SegmentColumnRange(const std::filesystem::path& file, std::string_view procName,
                                             std::span<const std::string> keys,
                                             std::optional<CivilSeconds> from, std::optional<CivilSeconds> to,
                                             ArchiveReadReport& report) {
  std::vector<ColumnSeries> out(keys.size());
  std::vector<int> columns(keys.size(), 0);
  std::size_t first = 0, last = 0;
  {
    SegmentReader r(file);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      columns[k] = r.header().Find(ColumnName(procName, keys[k]));
      out[k].found = columns[k] != 0;
    }
    last = r.frames().size();
    if (r.rowsInOrder()) {
      if (from && r.FrameFor(*from) < last) first = r.FrameFor(*from);
      while (to && last > first + 1 && r.frames()[last - 1].firstTime >= *to) --last;
    }
  }
  auto points = SegmentPoints(file, columns, first, last, report);
  for (std::size_t k = 0; k < keys.size(); ++k) out[k].points = std::move(points[k]);
  return out;
}

// The columns of a processor's history in [from, to), part by part in order.
std::vector<ColumnSeries> HistoryColumns(const TProcArchive& a, const ArchiveHistory& history,
                                         std::span<const std::string> keys, std::optional<CivilSeconds> from,
                                         std::optional<CivilSeconds> to, ArchiveReadReport* report) {
  std::vector<ColumnSeries> out(keys.size());
  ArchiveReadReport all;
  const auto [first, last] = history.PartsFor(from, to);
  for (std::size_t i = first; i < last; ++i) {
    const HistoryPart& part = history.parts()[i];
    ArchiveReadReport got_report;
    std::vector<ColumnSeries> got;
    try {
      if (part.live)
        got = LiveColumnRange(a, keys, from, to, &got_report);
      else if (part.compressed)
        got = SegmentColumnRange(part.file, a.procName, keys, from, to, got_report);
      else
        got = LoadColumnSeries(part.file, a.procName, keys, &got_report);
    } catch (const ArchiveError& e) {
      all.damage.push_back(e.what());
      continue;
    }
    if (!part.live && !part.compressed)
      for (auto& issue : got_report.issues) issue.reason += " (" + part.file.filename().string() + ")";
    all.Append(got_report, 0);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      out[k].found = out[k].found || got[k].found;
      if (out[k].points.empty())
        out[k].points = std::move(got[k].points);
      else
        out[k].points.insert(out[k].points.end(), got[k].points.begin(), got[k].points.end());
    }
  }
  if (report != nullptr) *report = std::move(all);
  return out;
}

}  // namespace

std::vector<ColumnSeries> LoadColumnRange(const TProcArchive& a, std::span<const std::string> keys,
                                          std::optional<CivilSeconds> from, std::optional<CivilSeconds> to,
                                          ArchiveReadReport* report) {
  if (keys.empty() || a.archName.empty()) return std::vector<ColumnSeries>(keys.size());
  const ArchiveHistory history = ArchiveHistory::OfArchive(a.archName);
  if (history.empty()) return std::vector<ColumnSeries>(keys.size());
  auto out = history.plainFile() && history.parts()[0].live
                 ? LiveColumnRange(a, keys, from, to, report)
                 : HistoryColumns(a, history, keys, from, to, report);
  const double lo = from ? DateTimeValue(*from) : -std::numeric_limits<double>::infinity();
  const double hi = to ? DateTimeValue(*to) : std::numeric_limits<double>::infinity();
  for (auto& column : out)
    std::erase_if(column.points, [lo, hi](const TrendPoint& p) { return p.time < lo || p.time >= hi; });
  return out;
}

std::vector<TrendPoint> loadDataToSeries(const TProcArchive& a, std::string_view attr) {
  const std::string key(attr);
  const std::span<const std::string> keys(&key, 1);
  const ArchiveHistory history = ArchiveHistory::OfArchive(a.archName);
  auto series = history.plainFile() || history.empty()
                    ? LoadColumnSeries(a.archName, a.procName, keys)
                    : HistoryColumns(a, history, keys, std::nullopt, std::nullopt, nullptr);
  if (!series[0].found)
    throw ArchiveError(a.archName, "the archive " + a.archName + " has no column " + a.procName + "." + key);
  return std::move(series[0].points);
}

std::vector<LabHistoryRow> loadLabDataToGrid(const TProcArchive& a, const TEF& currentEF,
                                             CivilSeconds startTime, ArchiveReadReport* report) {
  std::vector<LabHistoryRow> rows;
  if (a.archName.empty()) return rows;
  // A lab time is never later than the row that carries it: segments wholly before startTime are not read.
  const ArchiveHistory history = ArchiveHistory::OfArchive(a.archName);
  if (history.empty()) return rows;
  HistoryScan scan(history, startTime);
  const std::string pv = "PV" + std::to_string(currentEF.OutputOrder) + ".";
  scan.Want({scan.header().Find(ColumnName(a.procName, pv + "LabLastValue")),
             scan.header().Find(ColumnName(a.procName, pv + "ProcValue")),
             scan.header().Find(ColumnName(a.procName, pv + "LabTime"))});
  CivilSeconds time = 0;
  std::span<const std::string_view> cells;
  bool shown = false;
  CivilSeconds last_shown = 0;
  while (scan.NextRow(time, cells)) {
    const auto lab = ParseDateTime(cells[2]);
    if (!lab || (shown && *lab == last_shown) || *lab < startTime) continue;
    rows.push_back({FormatCivil(*lab), Cp1251ToUtf8(cells[0]), Cp1251ToUtf8(cells[1])});
    shown = true;
    last_shown = *lab;
  }
  if (report != nullptr) *report = scan.report();
  return rows;
}

}  // namespace velmora
