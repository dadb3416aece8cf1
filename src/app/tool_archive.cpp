// velmora-tool archive export / archive query: the console's export and the archive value look-up.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/tool_commands.h"
#include "history/archive_cells.h"
#include "history/archive_export.h"
#include "history/archive_file.h"
#include "history/archive_query.h"
#include "history/archive_reader.h"
#include "model/text_codec.h"

namespace velmora::tool {
namespace {

// The processor name an archive's columns carry (UTF-8); "" without a header.
std::string ArchiveProcName(const std::filesystem::path& archive) {
  const auto first = ReadFirstLine(archive);
  if (!first) throw ArchiveError(archive, "the archive " + archive.string() + " does not exist");
  return Cp1251ToUtf8(ArchiveHeader(*first).ProcName());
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
    const ArchiveReadReport report =
        mask.empty() ? get(archive, out, period)
                     : get(archive, ReadMaskFile(mask, ArchiveProcName(archive)), out, period);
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
    // A command has no tick to keep free: an order not yet known is checked here, once, and kept in
    // the row-order file, so this and later queries bisect.
    TProcArchive a;
    a.archName = archive;
    a.procName = ArchiveProcName(archive);
    out << FindArchiveValue(a, *day + *clock, attr, OrderCheck::kInline) << '\n';
  } catch (const ArchiveError& e) {
    err << "velmora-tool: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace velmora::tool
