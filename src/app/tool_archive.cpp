// velmora-tool archive export / query / segments / split: the console's export, the archive value
// look-up, the list of a processor's segments and the split of an old-style archive into daily ones;
// export and query read a processor's segment folder as its whole history.
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tool_commands.h"
#include "history/archive_cells.h"
#include "history/archive_export.h"
#include "history/archive_file.h"
#include "history/archive_history.h"
#include "history/archive_query.h"
#include "history/archive_reader.h"
#include "history/archive_rollover.h"
#include "history/archive_segment_list.h"
#include "history/archive_split.h"
#include "model/text_codec.h"

namespace velmora::tool {
namespace {

// The archive's header; an ArchiveError names a file that is missing or is not an archive.
ArchiveHeader HeaderOf(const std::filesystem::path& archive) {
  const auto first = ReadFirstLine(archive);
  if (!first) throw ArchiveError(archive, "the archive " + archive.string() + " does not exist");
  ArchiveHeader header(*first);
  if (!header.valid())
    throw ArchiveError(archive, "the archive " + archive.string() + " has no header line (SystemTime;...)");
  return header;
}

// A processor's segment folder is read as its history (segments and the live file beside it).
bool IsFolder(const std::filesystem::path& archive) {
  std::error_code ec;
  return std::filesystem::is_directory(archive, ec);
}

// The header a history's rows are read under (a segment folder's, or a compressed segment's);
// refused as HeaderOf refuses a file.
ArchiveHeader HistoryHeaderOf(const std::filesystem::path& folder) {
  const ArchiveHistory history = ArchiveHistory::OfPath(folder);
  std::error_code ec;
  if (!IsFolder(folder) && !std::filesystem::exists(folder, ec))
    throw ArchiveError(folder, "the archive " + folder.string() + " does not exist");
  if (history.empty())
    throw ArchiveError(folder,
                       "the folder " + folder.string() + " holds no archive segments and no " +
                           std::filesystem::path(folder).replace_extension(".arc").filename().string());
  ArchiveHeader header = history.Header();
  if (!header.valid())
    throw ArchiveError(folder, "no archive in " + folder.string() + " has a header line (SystemTime;...)");
  return header;
}

// The processor name an archive's columns carry (UTF-8); a compressed segment's from its header frame.
std::string ArchiveProcName(const std::filesystem::path& archive) {
  const bool history = IsFolder(archive) || archive.filename().string().ends_with(".zst");
  return Cp1251ToUtf8((history ? HistoryHeaderOf(archive) : HeaderOf(archive)).ProcName());
}

// The live archive of a segment folder: the folder's path with ".arc" (data/P/Unit1 -> data/P/Unit1.arc).
std::filesystem::path LiveArchiveOf(std::filesystem::path folder) {
  if (!folder.has_filename()) folder = folder.parent_path();
  folder += ".arc";
  return folder;
}

// The mask file's patterns; a file that cannot be read is named as the mask file.
std::vector<std::string> MaskOf(const std::filesystem::path& mask, const std::string& proc_name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(mask, ec))
    throw ArchiveError(mask,
                       "cannot open the mask file " + mask.string() +
                           (std::filesystem::exists(mask, ec) ? ": it is not a file" : ": no such file"));
  return ReadMaskFile(mask, proc_name);
}

// The export's output goes into an existing folder: name the folder when it is not one.
void CheckOutputFolder(const std::filesystem::path& out) {
  const std::filesystem::path folder = out.parent_path().empty() ? "." : out.parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw ArchiveError(
        out, "cannot write " + out.string() + ": the folder " + folder.string() + " does not exist");
}

void ReportSkipped(const ArchiveReadReport& report, std::ostream& err) {
  for (const std::string& d : report.damage) err << "velmora-tool: " << d << '\n';
  if (report.skipped > 0) {
    ArchiveReadReport rows = report;
    rows.damage.clear();
    err << "velmora-tool: skipped bad rows: " << rows.Summary() << '\n';
  }
}

}  // namespace

int ArchiveExport(const std::string& archive, const std::string& out, const std::string& mask,
                  const std::string& from, const std::string& to, std::ostream& err) {
  std::optional<ExportPeriod> period;
  if (!from.empty() || !to.empty()) {
    if (from.empty() || to.empty()) {
      err << "velmora-tool: a period needs both --from and --to\n";
      return 2;
    }
    const auto start = ParseDateTime(from);
    const auto end = ParseDateTime(to);
    if (!start || !end) {
      err << "velmora-tool: '" << (start ? to : from) << "' is not a date and time (dd.MM.yyyy H:mm:ss)\n";
      return 2;
    }
    period = ExportPeriod{*start, *end};
  }
  try {
    CheckOutputFolder(out);
    const ArchiveReadReport report = mask.empty()
                                         ? get(archive, out, period)
                                         : get(archive, MaskOf(mask, ArchiveProcName(archive)), out, period);
    ReportSkipped(report, err);
  } catch (const ArchiveError& e) {
    err << "velmora-tool: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int ArchiveQuery(const std::string& archive, const std::string& date, const std::string& time,
                 const std::string& attr, std::ostream& out, std::ostream& err) {
  const auto day = ParseArchiveDate(date);
  const auto clock = ParseArchiveTimeOfDay(time);
  if (!day) {
    err << "velmora-tool: '" << date << "' is not a date (dd.MM.yyyy)\n";
    return 2;
  }
  if (!clock) {
    err << "velmora-tool: '" << time << "' is not a time (H:mm:ss)\n";
    return 2;
  }
  try {
    const bool folder = IsFolder(archive);
    const ArchiveHeader header = folder ? HistoryHeaderOf(archive) : HeaderOf(archive);
    const std::string proc_name = Cp1251ToUtf8(header.ProcName());
    const std::string column = proc_name + "." + attr;
    if (header.Find(Utf8ToCp1251(column)) == 0) {
      err << "velmora-tool: no column " << column << " in " << archive
          << " (columns look like PV1.ProcValue)\n";
      return 1;
    }
    // A command has no tick to keep free: an order not yet known is checked here, once, and kept in
    // the row-order file, so this and later queries bisect.
    // A folder is the processor's history: its segments and the live file beside it.
    TProcArchive a;
    a.archName = folder ? LiveArchiveOf(archive).string() : archive;
    a.procName = proc_name;
    ArchiveReadReport damage;
    out << FindArchiveValue(a, *day + *clock, attr, OrderCheck::kInline, &damage) << '\n';
    ReportSkipped(damage, err);
  } catch (const ArchiveError& e) {
    err << "velmora-tool: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int ArchiveSegments(const std::string& folder_or_file, std::ostream& out, std::ostream& err) {
  try {
    int exit_code = 0;
    for (const SegmentSummary& s : ListSegments(folder_or_file)) {
      const std::string range =
          s.first && s.last ? FormatCivil(*s.first) + " - " + FormatCivil(*s.last) : "-";
      const std::string ratio = s.compressed && s.fileBytes > 0
                                    ? fmt::format("{:.1f}", static_cast<double>(s.plainBytes) / s.fileBytes)
                                    : "-";
      out << s.path.filename().string() << '\t' << range << '\t' << s.rows << " rows\t" << s.fileBytes
          << " bytes\t" << ratio << '\n';
      for (const std::string& d : s.damage) {
        err << "velmora-tool: " << d << '\n';
        exit_code = 1;
      }
    }
    return exit_code;
  } catch (const ArchiveError& e) {
    err << "velmora-tool: " << e.what() << '\n';
    return 1;
  }
}

int ArchiveSplit(const std::string& archive, std::ostream& out, std::ostream& err) {
  try {
    HeaderOf(archive);  // a missing file or one that is not an archive is refused by name
    const SplitResult split = SplitArchive(archive);
    if (split.segments.empty()) {
      out << "the rows of " << archive << " lie on one day: nothing to split\n";
      return 0;
    }
    // Compressed as a rollover's segments are, here waited for.
    FinishSegments(SegmentFolder(archive));
    segment_jobs::WaitIdle();
    int exit_code = 0;
    for (const std::string& failure : segment_jobs::TakeFailures()) {
      err << "velmora-tool: " << failure << '\n';
      exit_code = 1;
    }
    std::error_code ec;
    for (const auto& plain : split.segments) {
      const std::filesystem::path compressed = std::filesystem::path(plain).concat(".zst");
      out << (std::filesystem::exists(plain, ec) ? plain : compressed).string() << '\n';
    }
    out << archive << " keeps the last day's " << split.liveRows << " rows\n";
    return exit_code;
  } catch (const ArchiveError& e) {
    err << "velmora-tool: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace velmora::tool
