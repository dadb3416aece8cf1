// The archives' upkeep: settings to the archives, unfinished segments, retention passes and their audit.
#include "engine/archive_upkeep.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/audit.h"
#include "engine/station.h"
#include "history/archive_retention.h"
#include "history/archive_rollover.h"

namespace velmora {
namespace {

// The disk is asked for its free space every this many ticks.
constexpr int64_t kDiskCheckTicks = 10;

std::filesystem::path DataFolder(const Station& st) { return st.WorkDir() / "data"; }

// Only archives that are initialised and named count, across every application of the station.
std::vector<std::filesystem::path> SegmentFolders(const Station& st) {
  std::vector<std::filesystem::path> folders;
  for (const TApp& app : st.ctx.apps)
    for (const TProcessor& proc : app.processors)
      if (proc.archive.inited && !proc.archive.archName.empty())
        folders.push_back(SegmentFolder(proc.archive.archName));
  return folders;
}

// The sum of all processors' rollover counters; a change from the last seen sum means a new
// segment was started somewhere.
int64_t Rollovers(const Station& st) {
  int64_t n = 0;
  for (const TApp& app : st.ctx.apps)
    for (const TProcessor& proc : app.processors) n += proc.archive.rollovers;
  return n;
}

void AskForRetention(Station& st) {
  retention_jobs::Request(RetentionRequest{SegmentFolders(st), DataFolder(st), st.settings,
                                           LocalCivilSeconds(st.clock.now()), st.freeSpace});
}

void AuditLine(Station& st, std::uint8_t type, const std::string& text) {
  Audit(st, [&] { st.log.LogSystemMessage(type, text); });
}

// Told once in the message list and the audit log.
void Tell(Station& st, const std::string& text) {
  st.notifier.MessageList(text);
  AuditLine(st, log_event::Warning, text);
}

std::string GbText(int64_t bytes) {
  // Gigabytes with one decimal and a decimal comma: 1.5 GB prints "1,5".
  std::string text = fmt::format("{:.1f}", static_cast<double>(bytes) / static_cast<double>(kBytesPerGb));
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

void TakeReport(Station& st, const RetentionReport& report) {
  // diskLowShown latches so the warning appears once per shortage; ArchiveUpkeepAfterTick clears
  // it when a disk check finds space again.
  if (report.diskWasNearlyFull && !st.upkeep.diskLowShown) {
    st.upkeep.diskLowShown = true;
    const std::string free = report.diskAfter
                                 ? fmt::format(" (свободно {} ГБ из {})", GbText(report.diskAfter->freeBytes),
                                               GbText(report.diskAfter->totalBytes))
                                 : std::string();
    Tell(st, fmt::format("Мало места на диске с архивами {}{}: самые старые сегменты архивов удаляются",
                         DataFolder(st).string(), free));
  }
  // Each deletion goes only to the audit log; each failure also goes to the message list.
  for (const Deletion& d : report.deleted) AuditLine(st, log_event::Other, DeletionText(d, st.settings));
  for (const std::string& failure : report.failures) {
    st.notifier.MessageList(failure);
    AuditLine(st, log_event::Other, failure);
  }
  if (report.diskStillNearlyFull && !st.upkeep.diskEmptyShown) {
    st.upkeep.diskEmptyShown = true;
    Tell(st,
         "Мало места на диске с архивами, а сегментов для удаления больше нет: запись архивов "
         "остановится, когда диск заполнится");
  }
}

// Compressions that failed and retention passes that ended: to the audit log and the message list.
void TakeOutcomes(Station& st) {
  for (const std::string& failure : segment_jobs::TakeFailures()) {
    st.notifier.MessageList(failure);
    AuditLine(st, log_event::Other, failure);
  }
  for (const RetentionReport& report : retention_jobs::TakeReports()) TakeReport(st, report);
}

}  // namespace

void StartArchiveUpkeep(Station& st, TApp& app) {
  for (TProcessor& proc : app.processors) {
    TProcArchive& a = proc.archive;
    a.rolloverDaily = st.settings.archiveRolloverDaily;
    a.rolloverBytes = st.settings.archiveRolloverBytes;
    // A folder whose segments cannot be finished is only reported, so the other processors are
    // still set up.
    try {
      FinishSegments(SegmentFolder(a.archName));
    } catch (const std::exception& e) {
      st.notifier.MessageList(e.what());
    }
  }
  // The current rollover sum is the baseline, so only later rollovers ask for retention again.
  st.upkeep.rolloversSeen = Rollovers(st);
  AskForRetention(st);
}

void ArchiveUpkeepAfterTick(Station& st) {
  TakeOutcomes(st);
  const int64_t rollovers = Rollovers(st);
  if (rollovers != st.upkeep.rolloversSeen) {
    st.upkeep.rolloversSeen = rollovers;
    AskForRetention(st);
  }
  // Without a free-space query the disk is never checked. Otherwise the countdown runs down each
  // tick, and a count already at 0 or below checks at once.
  if (!st.freeSpace || --st.upkeep.ticksToDiskCheck > 0) return;
  st.upkeep.ticksToDiskCheck = kDiskCheckTicks;
  const std::optional<DiskSpace> disk = st.freeSpace(DataFolder(st));
  if (!disk) return;
  if (NearlyFull(*disk)) {
    AskForRetention(st);
  } else {
    // With space again both warnings are re-armed for the next shortage.
    st.upkeep.diskLowShown = false;
    st.upkeep.diskEmptyShown = false;
  }
}

void FinishArchiveUpkeep(Station& st) {
  // Waiting for the segment jobs first lets failures from jobs still running reach the log before
  // the station stops.
  segment_jobs::WaitIdle();
  TakeOutcomes(st);
}

}  // namespace velmora
