// Archive comparison, loading another archive file and clearing.
#include "history/archive_takeover.h"

#include <fmt/format.h>

#include "history/archive_cells.h"
#include "history/archive_columns.h"
#include "history/archive_file.h"
#include "history/archive_history.h"
#include "history/archive_rollover.h"
#include "history/archive_seek.h"
#include "history/archive_writer.h"
#include "model/processor_record.h"
#include "model/text_codec.h"

namespace velmora {

using namespace archive;

namespace {

// The comparison of a large file from its end: its last good row and an estimate of the rows.
ArchiveComparison CompareFromEnd(const TProcArchive& a, ArchiveSeeker& seeker) {
  // Builds the comparison without reading the whole file: the header gives the processor name and
  // its VSN and PVN columns, the seeker's last good row gives their cells and the last time, and
  // the row count is estimated from the file's size.
  ArchiveComparison c;
  const std::string name = seeker.header().ProcName();
  c.archivedName = Cp1251ToUtf8(name);
  // CompareFile calls this only for a valid header, so on that path this is always false.
  c.report.missingHeader = !seeker.header().valid();
  const auto last = seeker.LastRow();
  if (last) {
    // The columns are looked up under the name the file's own header carries, not the current
    // processor's; Find gives 0 for a column the header lacks.
    const int columns[] = {seeker.header().Find(name + ".VSN"), seeker.header().Find(name + ".PVN")};
    std::string_view cells[2];
    const std::string_view line = seeker.Line(*last);
    // SplitRow wants distinct ascending columns; a missing column (0) reads "-".
    for (int k = 0; k < 2; ++k) {
      if (columns[k] == 0) continue;
      // Each column is split on its own, so the result does not depend on whether VSN or PVN comes
      // first in an older file's header.
      const int one[] = {columns[k]};
      std::string_view cell[1];
      SplitRow(line, one, cell);
      cells[k] = cell[0];
    }
    c.archivedVSN = columns[0] ? Cp1251ToUtf8(cells[0]) : "-";
    c.archivedPVN = columns[1] ? Cp1251ToUtf8(cells[1]) : "-";
    c.lastTime = FormatCivil(last->time);
    // The data bytes divided by the last row's length. Example: 104857600 bytes, data starting at
    // 20000, a last row of 5000 bytes gives 20967. The inner max guards a zero-length row; the
    // outer keeps at least the one row that was found.
    c.rows = std::max<int64_t>(
        1, (seeker.size() - seeker.dataStart()) / std::max<int64_t>(1, last->end - last->start));
    c.rowsEstimated = true;
  } else {
    // A file this large is never taken for one with only a header.
    c.report.Note(0, "no good row at the end of the file");
  }
  // Without a bound processor the current VSN and PVN stay 0.
  c.currentName = a.procName;
  if (a.p != nullptr) {
    c.currentVSN = a.p->VSN();
    c.currentPVN = a.p->PVN();
  }
  return c;
}

// Rows of a plain file: counted, or above kExactRowCountBytes estimated from its size and last row.
int64_t PlainRows(const std::filesystem::path& file, bool& estimated) {
  {
    // The seeker only decides between estimating and counting; its scope ends before
    // PlainArchiveRows opens the file.
    ArchiveSeeker seeker(file);
    if (seeker.size() > kExactRowCountBytes) {
      // Only ever set to true, so one estimated segment marks the whole total as approximate.
      estimated = true;
      const auto last = seeker.LastRow();
      // A large segment with no good row at its end counts as 0 rows.
      return last ? (seeker.size() - seeker.dataStart()) / std::max<int64_t>(1, last->end - last->start) : 0;
    }
  }
  return PlainArchiveRows(file);
}

// The rows of the segments of a live archive; a segment that cannot be read counts what reads.
int64_t SegmentRows(const std::filesystem::path& live, bool& estimated) {
  // The live part is skipped: its rows are already the file's own count in the comparison.
  int64_t rows = 0;
  const ArchiveHistory history = ArchiveHistory::OfArchive(live);
  for (const HistoryPart& part : history.parts()) {
    if (part.live) continue;
    try {
      // Compressed segments report their rows through SegmentReader; plain ones are counted or
      // estimated by size.
      rows += part.compressed ? SegmentReader(part.file).rows() : PlainRows(part.file, estimated);
    } catch (const ArchiveError&) {
      // an unreadable segment adds nothing to the count
    }
  }
  return rows;
}

ArchiveComparison CompareFile(const TProcArchive& a, const std::filesystem::path& file) {
  {
    ArchiveSeeker seeker(file);
    // A large file without a valid header still gets the full scan, so its report and blank test
    // are exact.
    if (seeker.size() > kExactRowCountBytes && seeker.header().valid()) return CompareFromEnd(a, seeker);
  }
  ArchiveComparison c;
  ArchiveScan scan(file);
  const std::string name = scan.header().ProcName();
  c.archivedName = Cp1251ToUtf8(name);
  const int vsn_column = scan.header().Find(name + ".VSN");
  const int pvn_column = scan.header().Find(name + ".PVN");
  // Only the VSN and PVN columns are split out of each row, so cells[0] is VSN and cells[1] is
  // PVN.
  scan.Want({vsn_column, pvn_column});
  CivilSeconds time = 0, last = 0;
  std::span<const std::string_view> cells;
  std::string vsn, pvn;
  // The cells are copied on every row, so after the loop vsn, pvn and last hold the last good
  // row's values.
  while (scan.NextRow(time, cells)) {
    last = time;
    vsn.assign(cells[0]);
    pvn.assign(cells[1]);
  }
  c.report = scan.report();
  c.rows = c.report.rows;
  // Only a file without a header can be blank. Example: lines of spaces and tabs only leave blank
  // true; any other character, or one line too long to read, makes it false.
  if (c.report.missingHeader) {
    // Without a header no line is a data row: the file is blank only when no line has any text.
    LineReader lines(file);
    std::string_view line;
    bool too_long = false;
    c.blank = true;
    while (c.blank && lines.Next(line, too_long))
      if (too_long || line.find_first_not_of(" \t") != std::string_view::npos) c.blank = false;
  }
  // With no rows the archived VSN, PVN and time stay empty.
  if (c.rows > 0) {
    c.archivedVSN = vsn_column ? Cp1251ToUtf8(vsn) : "-";
    c.archivedPVN = pvn_column ? Cp1251ToUtf8(pvn) : "-";
    c.lastTime = FormatCivil(last);
  }
  c.currentName = a.procName;
  if (a.p != nullptr) {
    c.currentVSN = a.p->VSN();
    c.currentPVN = a.p->PVN();
  }
  return c;
}

}  // namespace

ArchiveComparison CompareArchive(const TProcArchive& a, const std::filesystem::path& file) {
  ArchiveComparison c = CompareFile(a, file);
  std::error_code ec;
  // The error_code overload gives false instead of throwing when either path does not exist, so
  // segments are counted only when the chosen file is the processor's own archive.
  if (!a.archName.empty() && std::filesystem::equivalent(file, a.archName, ec))
    c.segmentRows = SegmentRows(a.archName, c.rowsEstimated);
  return c;
}

// The rows cell adds the segments to the file's rows. Example: 1200 estimated rows plus 30000
// segment rows shows "≈31200". The current processor has no rows or time, so it shows "-".
std::array<std::array<std::string, 3>, 6> ComparisonGrid(const ArchiveComparison& c) {
  std::array<std::array<std::string, 3>, 6> g;
  g[0] = {"", std::string(kCompareArchived), std::string(kCompareCurrent)};
  g[1] = {std::string(kCompareRows[0]), c.archivedName, c.currentName};
  g[2] = {std::string(kCompareRows[1]), c.archivedVSN, std::to_string(c.currentVSN)};
  g[3] = {std::string(kCompareRows[2]), c.archivedPVN, std::to_string(c.currentPVN)};
  g[4] = {std::string(kCompareRows[3]), (c.rowsEstimated ? "≈" : "") + std::to_string(c.rows + c.segmentRows),
          "-"};
  g[5] = {std::string(kCompareRows[4]), c.lastTime, "-"};
  return g;
}

std::string ComparisonText(const ArchiveComparison& c) {
  std::string out = fmt::format("{}\n{}\n", kCompareQuestion, kCompareWarning);
  for (const auto& row : ComparisonGrid(c)) out += fmt::format("{} | {} | {}\n", row[0], row[1], row[2]);
  // The skipped-lines line is added only when the report has something to say.
  if (c.report.missingHeader || c.report.skipped > 0) out += "Skipped: " + c.report.Summary() + "\n";
  return out;
}

bool checkDifferences(TProcArchive& a, const std::filesystem::path& oldFileName, OperatorPrompt& prompt) {
  // Stored before the comparison, so it is set even when the comparison throws.
  a.oldArchFileName = oldFileName.string();
  const ArchiveComparison c = CompareArchive(a, oldFileName);
  // The chosen file is not copied here: the archive is simply rewritten to hold only the current
  // header.
  if (c.HeaderOnly()) {
    rewriteArch(a);
    return true;
  }
  switch (prompt.ArchiveDiffers(a.procName, ArchiveQuestion{ComparisonGrid(c), ComparisonText(c)})) {
    case ArchiveChoice::Keep: {
      const std::filesystem::path arch(a.archName);
      std::error_code ec;
      // When the archive does not exist yet, equivalent gives false and the file is copied.
      if (!std::filesystem::equivalent(oldFileName, arch, ec)) CopyArchiveFile(oldFileName, arch);
      // Marks the archive's size as unknown, so the size recorded before the copy is not taken for
      // the copied file's.
      a.knownSize = -1;
      CheckHeader(a);  // migrates unless the header is already the current one
      return true;
    }
    case ArchiveChoice::CreateNew:
      rewriteArch(a);
      return true;
    case ArchiveChoice::Cancel:
      break;
  }
  return false;
}

bool IsArchiveFileName(const std::filesystem::path& chosen) {
  // Lower-cased first, so ".ARC" and ".Csv" are accepted.
  const std::string ext = LowerAscii(chosen.extension().string());
  return ext == kArchiveExtension || ext == kTableExtension;
}

bool loadOldArchive(TProcArchive& a, const std::filesystem::path& chosen, OperatorPrompt& prompt,
                    Notifier& notifier, TUserLog& log, std::string_view application) {
  // The extension is checked before anything reads the file.
  if (!IsArchiveFileName(chosen)) {
    notifier.Message(kLoadError);
    return false;
  }
  try {
    // Only ArchiveError is caught here; a Cancel gives false with no message.
    if (!checkDifferences(a, chosen, prompt)) return false;
  } catch (const ArchiveError& e) {
    notifier.Message(kLoadError);
    notifier.Trace(e.what());
    return false;
  }
  // The log names the bound processor when there is one, else the archive's processor name.
  log.LogProcessorEvent(log_event::ArchiveLoad, application, a.p != nullptr ? a.p->name : a.procName);
  return true;
}

bool ClearArchive(TProcArchive& a, OperatorPrompt& prompt, TUserLog& log, std::string_view application) {
  // Nothing is changed unless the operator confirms; an error from rewriteArch is left to the
  // caller.
  if (!prompt.Confirm(kClearQuestion)) return false;
  rewriteArch(a);
  log.LogProcessorEvent(log_event::ArchiveNew, application, a.p != nullptr ? a.p->name : a.procName);
  return true;
}

std::string ExportFileName(std::string_view chosen, int filter) {
  std::string name(chosen);
  // Filter 3 and any other value keep the name exactly as chosen.
  if (filter != 1 && filter != 2) return name;
  const std::string lower = LowerAscii(name);
  auto ends = [&](std::string_view ext) {
    return lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
  };
  // The test ignores case and accepts either extension under either filter. Example: "Data.CSV"
  // with filter 1 stays "Data.CSV"; "result" with filter 2 becomes "result.csv".
  if (!ends(kArchiveExtension) && !ends(kTableExtension))
    name += filter == 1 ? kArchiveExtension : kTableExtension;
  return name;
}

}  // namespace velmora
