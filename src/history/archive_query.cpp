// Archive read services: value at a moment, columns as series in one scan, laboratory history.
#include "history/archive_query.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "history/archive_cells.h"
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

}  // namespace

std::string ArchiveValueAt(const std::filesystem::path& archive, std::string_view procName,
                           CivilSeconds target, std::string_view attr) {
  if (!Exists(archive)) return "NaN";
  ArchiveScan scan(archive);
  const int column = scan.header().Find(ColumnName(procName, attr));
  if (column == 0) return "NaN";
  scan.Want({column});
  CivilSeconds time = 0;
  std::span<const std::string_view> cells;
  bool have = false;
  std::string value;
  while (scan.NextRow(time, cells)) {
    if (time > target) break;
    value.assign(cells[0]);
    have = true;
  }
  return have ? Cp1251ToUtf8(value) : "NaN";
}

std::string FindArchiveValue(const TProcArchive& a, CivilSeconds target, std::string_view attr,
                             OrderCheck how) {
  if (a.archName.empty() || !Exists(a.archName)) return "NaN";
  ArchiveSeeker seeker(a.archName);
  const int column = seeker.header().Find(ColumnName(a.procName, attr));
  if (column == 0) return "NaN";
  if (!CheckRowOrder(a, seeker, how) || a.order.outOfOrder)
    return ArchiveValueAt(a.archName, a.procName, target, attr);
  const RowBound bound = seeker.UpperBound(target, a.order.linesInOrder);
  if (!bound.before) return "NaN";
  const int wanted[] = {column};
  std::string_view cell[1];
  SplitRow(seeker.Line(*bound.before), wanted, cell);
  return Cp1251ToUtf8(cell[0]);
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
  if (archive.empty() || !Exists(archive)) return std::nullopt;
  try {
    ArchiveScan scan(archive);
    std::vector<bool> found(keys.size(), false);
    for (std::size_t k = 0; k < keys.size(); ++k)
      found[k] = !keys[k].empty() && scan.header().Find(ColumnName(procName, keys[k])) != 0;
    return found;
  } catch (const ArchiveError&) {
    return std::nullopt;
  }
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

std::vector<ColumnSeries> LoadColumnRange(const TProcArchive& a, std::span<const std::string> keys,
                                          std::optional<CivilSeconds> from, std::optional<CivilSeconds> to,
                                          ArchiveReadReport* report) {
  if (keys.empty() || a.archName.empty() || !Exists(a.archName)) return std::vector<ColumnSeries>(keys.size());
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
  auto out = LoadColumnSeries(a.archName, a.procName, keys, report, begin, end);
  const double lo = from ? DateTimeValue(*from) : -std::numeric_limits<double>::infinity();
  const double hi = to ? DateTimeValue(*to) : std::numeric_limits<double>::infinity();
  for (auto& column : out)
    std::erase_if(column.points, [lo, hi](const TrendPoint& p) { return p.time < lo || p.time >= hi; });
  return out;
}

std::vector<TrendPoint> loadDataToSeries(const TProcArchive& a, std::string_view attr) {
  const std::string key(attr);
  auto series = LoadColumnSeries(a.archName, a.procName, std::span<const std::string>(&key, 1));
  if (!series[0].found)
    throw ArchiveError(a.archName, "the archive " + a.archName + " has no column " + a.procName + "." + key);
  return std::move(series[0].points);
}

std::vector<LabHistoryRow> loadLabDataToGrid(const TProcArchive& a, const TEF& currentEF,
                                             CivilSeconds startTime, ArchiveReadReport* report) {
  std::vector<LabHistoryRow> rows;
  if (a.archName.empty() || !Exists(a.archName)) return rows;
  ArchiveScan scan(a.archName);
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
