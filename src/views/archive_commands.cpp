// A processor's archive commands on the engine thread, with the role checked when they run.
#include "views/archive_commands.h"

#include "engine/station.h"
#include "history/archive_takeover.h"
#include "history/archive_time.h"
#include "trends/project_trends.h"

namespace velmora::views {
namespace {

// The application and processor found together; both stay null when nothing matches.
struct Found {
  TApp* app = nullptr;
  TProcessor* proc = nullptr;
};

// A linear search over every application and processor by identity value; the first match is
// returned. Callers test proc for null to detect a processor that is gone.
Found FindProcessor(TContext& ctx, std::uint64_t id) {
  for (TApp& app : ctx.apps)
    for (TProcessor& proc : app.processors)
      if (proc.id.value() == id) return {&app, &proc};
  return {};
}

}  // namespace

// Each end is the date plus the time of day. An end equal to the start is accepted, while an end
// before the start, or any field that cannot be read, gives no period.
std::optional<ExportPeriod> ExportPeriodOf(std::string_view from_date, std::string_view from_time,
                                           std::string_view to_date, std::string_view to_time) {
  const auto d1 = ParseArchiveDate(from_date), t1 = ParseArchiveTimeOfDay(from_time);
  const auto d2 = ParseArchiveDate(to_date), t2 = ParseArchiveTimeOfDay(to_time);
  if (!d1 || !t1 || !d2 || !t2) return std::nullopt;
  const ExportPeriod period{*d1 + *t1, *d2 + *t2};
  if (period.end < period.start) return std::nullopt;
  return period;
}

// The role is checked before the lookup, so a role without archive commands gets Refused even for
// a processor that is gone. A false result from loadOldArchive and a thrown exception both give
// NotDone; an exception's text is shown through the notifier.
ArchiveCommandOutcome LoadArchiveFile(Station& st, std::uint64_t processor_id,
                                      const std::filesystem::path& chosen, Role role) {
  if (!PermissionsOf(role).archiveCommands) return ArchiveCommandOutcome::Refused;
  const Found f = FindProcessor(st.ctx, processor_id);
  if (!f.proc) return ArchiveCommandOutcome::Gone;
  try {
    if (!loadOldArchive(f.proc->archive, chosen, st.prompt, st.notifier, st.log, f.app->name))
      return ArchiveCommandOutcome::NotDone;
  } catch (const std::exception& e) {
    st.notifier.Message(e.what());
    return ArchiveCommandOutcome::NotDone;
  }
  // The trends are reloaded only after a successful load, so their series come from the archive
  // just installed.
  ReloadProcessorTrends(*f.proc, st.log);
  return ArchiveCommandOutcome::Done;
}

ArchiveCommandOutcome ClearProcessorArchive(Station& st, std::uint64_t processor_id, Role role) {
  if (!PermissionsOf(role).archiveCommands) return ArchiveCommandOutcome::Refused;
  const Found f = FindProcessor(st.ctx, processor_id);
  if (!f.proc) return ArchiveCommandOutcome::Gone;
  try {
    if (!ClearArchive(f.proc->archive, st.prompt, st.log, f.app->name)) return ArchiveCommandOutcome::NotDone;
  } catch (const std::exception& e) {
    st.notifier.Message(e.what());
    return ArchiveCommandOutcome::NotDone;
  }
  // Reloaded here too, after a successful clear, as with loading a file.
  ReloadProcessorTrends(*f.proc, st.log);
  return ArchiveCommandOutcome::Done;
}

ArchiveCommandOutcome ExportProcessorArchive(Station& st, std::uint64_t processor_id,
                                             const std::filesystem::path& mask, const std::string& chosen,
                                             int filter, const std::optional<ExportPeriod>& period,
                                             Role role) {
  if (!PermissionsOf(role).archiveCommands) return ArchiveCommandOutcome::Refused;
  const Found f = FindProcessor(st.ctx, processor_id);
  if (!f.proc) return ArchiveCommandOutcome::Gone;
  try {
    // Unlike the load and clear commands, a successful export reloads no trends.
    ExportArchive(f.proc->archive, mask, ExportFileName(chosen, filter), period, st.log, f.app->name);
  } catch (const std::exception& e) {
    st.notifier.Message(e.what());
    return ArchiveCommandOutcome::NotDone;
  }
  return ArchiveCommandOutcome::Done;
}

}  // namespace velmora::views
