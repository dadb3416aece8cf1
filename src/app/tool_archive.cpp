// velmora-tool archive export / archive query: the console's export and the archive value look-up.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tool_commands.h"
#include "history/archive_cells.h"
#include "history/archive_export.h"
#include "history/archive_file.h"
#include "history/archive_query.h"
#include "history/archive_reader.h"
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

// The processor name an archive's columns carry (UTF-8).
std::string ArchiveProcName(const std::filesystem::path& archive) {
  return Cp1251ToUtf8(HeaderOf(archive).ProcName());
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
  if (report.skipped > 0) err << "velmora-tool: skipped bad rows: " << report.Summary() << '\n';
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
    const ArchiveHeader header = HeaderOf(archive);
    const std::string proc_name = Cp1251ToUtf8(header.ProcName());
    const std::string column = proc_name + "." + attr;
    if (header.Find(Utf8ToCp1251(column)) == 0) {
      err << "velmora-tool: no column " << column << " in " << archive
          << " (columns look like PV1.ProcValue)\n";
      return 1;
    }
    // A command has no tick to keep free: an order not yet known is checked here, once, and kept in
    // the row-order file, so this and later queries bisect.
    TProcArchive a;
    a.archName = archive;
    a.procName = proc_name;
    out << FindArchiveValue(a, *day + *clock, attr, OrderCheck::kInline) << '\n';
  } catch (const ArchiveError& e) {
    err << "velmora-tool: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace velmora::tool
