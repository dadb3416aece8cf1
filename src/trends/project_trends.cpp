// Reloading a processor's trends from its archive, with the skipped rows noted in the audit log.
#include "trends/project_trends.h"

#include "trends/trend_page_set.h"

namespace velmora {

void ReloadProcessorTrends(TProcessor& proc, TUserLog& log) { ReloadProcessorTrendsFrom(proc, log, std::nullopt); }

void ReloadProcessorTrendsFrom(TProcessor& proc, TUserLog& log, std::optional<CivilSeconds> from) {
  const ArchiveReadReport report = loadFromArchive(proc.trends, from);
  if (report.skipped > 0 || report.missingHeader || !report.damage.empty())
    log.LogSystemMessage(log_event::ProcWarning, "Archive of processor " + proc.name + " (" +
                                                     proc.archive.archName + "): " + report.Summary());
}

}  // namespace velmora
