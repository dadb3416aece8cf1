// Archive export: mask patterns, the dotted-segment pattern match and the filtered copy.
#include "history/archive_export.h"

#include "history/archive_cells.h"
#include "history/archive_file.h"
#include "history/archive_history.h"
#include "model/processor_record.h"
#include "model/text_codec.h"

namespace velmora {

// Puts "systemtime" first so the time column is always selected. For procName "Unit1" and the mask
// line "PV1.* ", the pattern is "unit1.pv1.*", lower-cased after the prefix is joined.
std::vector<std::string> MaskPatterns(LineReader& lines, std::string_view procName) {
  std::vector<std::string> patterns = {"systemtime"};
  const std::string prefix = Utf8ToCp1251(SafeCellText(procName)) + ".";
  std::string_view line;
  bool too_long = false;
  bool first = true;
  while (lines.Next(line, too_long)) {
    if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);  // a UTF-8 mark
    first = false;
    // A line the reader flags as too long is dropped whole and never cut into a pattern.
    if (too_long) continue;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // A line of only blanks would leave the bare prefix, which as a pattern without "*" would
    // match every column of the processor.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    patterns.push_back(Lower1251(prefix + std::string(line)));
  }
  return patterns;
}

std::vector<std::string> ReadMaskFile(const std::filesystem::path& mask, std::string_view procName) {
  LineReader lines(mask);
  return MaskPatterns(lines, procName);
}

// Walks the pattern star by star. The text before a star must occur in the name; then the pattern
// skips past the next dot after the star, and the name skips past the first dot after the found
// text. Whatever pattern text is left must occur in the name. Trace: with name "unit1.pv1.value"
// and pattern "unit1.*.value", "unit1." is found at 0. The pattern is left with "value", the name
// is cut after its dot at 9 to "value", and the result is true.
bool PatternMatch(std::string_view name, std::string_view pattern) {
  std::string_view rest = pattern;
  bool star = false;
  for (std::size_t s = rest.find('*'); s != std::string_view::npos; s = rest.find('*')) {
    const std::string_view lit = rest.substr(0, s);
    // An empty literal, as in a pattern that starts with "*", finds nothing, so such a pattern
    // never matches.
    const std::size_t at = lit.empty() ? std::string_view::npos : name.find(lit);
    if (at == std::string_view::npos) return false;
    const std::size_t dot = rest.find('.', s + 1);
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    const std::size_t name_dot = name.find('.', at + lit.size());
    if (name_dot != std::string_view::npos) name = name.substr(name_dot + 1);
    star = true;
  }
  if (!rest.empty()) return name.find(rest) != std::string_view::npos;
  // Reached with nothing left of the pattern: true after a trailing star segment such as
  // "unit1.*", false for an empty pattern.
  return star;
}

namespace {

void RequireHeader(const HistoryScan& scan, const ArchiveHistory& history) {
  // Checked before any ArchiveReplacement exists, so no output is started for an archive without a
  // header.
  if (!scan.header().valid())
    throw ArchiveError(history.name(),
                       "the archive " + history.name().string() + " has no header line (SystemTime;...)");
}

// The part of the history a period asks for (all of it without one).
HistoryScan ScanFor(const ArchiveHistory& history, const std::optional<ExportPeriod>& period) {
  if (!period) return HistoryScan(history);
  // The scan's upper bound is exclusive while Passes includes end, so end + 1 keeps rows stamped
  // exactly at end.
  return HistoryScan(history, period->start, period->end + 1);
}

}  // namespace

ArchiveReadReport get(const ArchiveHistory& history, const std::filesystem::path& out,
                      const std::optional<ExportPeriod>& period) {
  HistoryScan scan = ScanFor(history, period);
  RequireHeader(scan, history);
  ArchiveReplacement file(out);
  file.Append(scan.header().line());
  file.Append("\r\n");
  CivilSeconds time = 0;
  std::string_view line;
  while (scan.NextLine(time, line)) {
    // The scan bounds only skip whole parts and frames, so each row's time is checked again here.
    if (period && !period->Passes(time)) continue;
    file.Append(line);
    file.Append("\r\n");
  }
  // Only Commit puts the written file in place of out.
  file.Commit();
  return scan.report();
}

ArchiveReadReport get(const ArchiveHistory& history, const std::vector<std::string>& patterns,
                      const std::filesystem::path& out, const std::optional<ExportPeriod>& period) {
  HistoryScan scan = ScanFor(history, period);
  RequireHeader(scan, history);
  const ArchiveHeader& header = scan.header();
  std::vector<int> selected;
  // Columns are numbered from 1. The break keeps a column once even when several patterns match
  // it, so selected stays in header order.
  for (int c = 1; c <= header.size(); ++c) {
    const std::string name = Lower1251(header.name(c));
    for (const auto& pattern : patterns)
      if (PatternMatch(name, pattern)) {
        selected.push_back(c);
        break;
      }
  }
  ArchiveReplacement file(out);
  std::string text;
  for (int c : selected) {
    text += Lower1251(header.name(c));
    text += ';';
  }
  text += "\r\n";
  file.Append(text);
  // Must come after the selection and before NextRow: the cells then arrive one per selected
  // column, in that order.
  scan.Want(selected);
  CivilSeconds time = 0;
  std::span<const std::string_view> cells;
  while (scan.NextRow(time, cells)) {
    if (period && !period->Passes(time)) continue;
    text.clear();
    for (std::string_view cell : cells) {
      text += Lower1251(cell);
      text += ';';
    }
    text += "\r\n";
    file.Append(text);
  }
  file.Commit();
  return scan.report();
}

ArchiveReadReport get(const std::filesystem::path& archive, const std::filesystem::path& out,
                      const std::optional<ExportPeriod>& period) {
  return get(ArchiveHistory::OfPath(archive), out, period);
}

ArchiveReadReport get(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                      const std::filesystem::path& out, const std::optional<ExportPeriod>& period) {
  return get(ArchiveHistory::OfPath(archive), patterns, out, period);
}

ArchiveReadReport ExportArchive(const TProcArchive& a, const std::filesystem::path& mask,
                                const std::filesystem::path& out, const std::optional<ExportPeriod>& period,
                                TUserLog& log, std::string_view application) {
  const ArchiveHistory history = ArchiveHistory::OfArchive(a.archName);
  ArchiveReadReport report =
      mask.empty() ? get(history, out, period) : get(history, ReadMaskFile(mask, a.procName), out, period);
  // Logged only after the export returned, since an ArchiveError skips it. The entry uses the
  // processor object's name when a.p is set, else procName.
  log.LogProcessorEvent(log_event::ArchiveSave, application, a.p != nullptr ? a.p->name : a.procName);
  return report;
}

}  // namespace velmora
