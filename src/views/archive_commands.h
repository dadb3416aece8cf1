// The archive commands of a processor's popup menu as the engine thread runs them: load another
// archive file, clear the archive, export an extract; each checks the role again and names its
// processor by identity, so a change of the tree meanwhile cannot hit another one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "history/archive_export.h"
#include "views/roles.h"

namespace velmora {
class Station;
}

namespace velmora::views {

// The export window's period from its four fields (dd.MM.yyyy and H:mm:ss); nothing when a field
// cannot be read or the end is before the start.
std::optional<ExportPeriod> ExportPeriodOf(std::string_view from_date, std::string_view from_time,
                                           std::string_view to_date, std::string_view to_time);

enum class ArchiveCommandOutcome {
  Done,
  NotDone,  // the operator gave up, or the command failed and said why
  Refused,  // the role does not allow archive commands
  Gone,     // the processor is no longer loaded
};

// The processor whose identity is `processor_id` (application and processor numbers are looked up
// anew). `chosen` is the file the chooser gave.
ArchiveCommandOutcome LoadArchiveFile(Station& st, std::uint64_t processor_id,
                                      const std::filesystem::path& chosen, Role role);
ArchiveCommandOutcome ClearProcessorArchive(Station& st, std::uint64_t processor_id, Role role);
// `chosen` and `filter` (1 archive, 2 table, 3 any) as the saver gave them; an empty mask for none.
ArchiveCommandOutcome ExportProcessorArchive(Station& st, std::uint64_t processor_id,
                                             const std::filesystem::path& mask, const std::string& chosen,
                                             int filter, const std::optional<ExportPeriod>& period,
                                             Role role);

}  // namespace velmora::views
