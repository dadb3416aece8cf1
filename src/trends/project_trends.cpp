// Reloading a processor's trends from its archive, with the skipped rows noted in the audit log.
#include "trends/project_trends.h"

#include "trends/classTrends.h"

namespace velmora {

void ReloadProcessorTrends(TProcessor& proc, TUserLog& log) {
  const ArchiveReadReport report = loadFromArchive(proc.trends);
  if (report.skipped > 0 || report.missingHeader)
    log.LogSystemMessage(log_event::ProcWarning, "Archive of processor " + proc.name + " (" +
                                                     proc.archive.archName + "): " + report.Summary());
}

}  // namespace velmora
