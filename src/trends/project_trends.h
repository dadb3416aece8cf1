// Trend reloads of project loading, saving under a new name and the archive commands.
#pragma once

#include <optional>

#include "history/archive_time.h"
#include "history/audit_log.h"
#include "model/processor_record.h"

namespace velmora {

// Reloads all 30 pages of the processor from its archive in one read (loadFromArchive). Rows the
// archive reader skipped are noted in the audit log as a processor warning. The hook that
// PrepareProjectArchives and MoveProjectArchives take. Raises ArchiveError when the archive cannot
// be read; the trends then stay as they were.
void ReloadProcessorTrends(TProcessor& proc, TUserLog& log);
// The same with only the rows from `from` on (the live window's start), found by bisection.
void ReloadProcessorTrendsFrom(TProcessor& proc, TUserLog& log, std::optional<CivilSeconds> from);

}  // namespace velmora
