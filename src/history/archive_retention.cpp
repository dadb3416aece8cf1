// Retention of segments and audit files by age, by size and by the disk's free space.
#include "history/archive_retention.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "history/archive_rollover.h"
#include "model/file_write.h"

namespace velmora {
namespace {

// Divides the byte count by kBytesPerGb, formats it with two decimals and turns the decimal point
// into a comma, so exactly two GB reads "2,00".
std::string GbText(int64_t bytes) {
  std::string text = fmt::format("{:.2f}", static_cast<double>(bytes) / static_cast<double>(kBytesPerGb));
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// Sorts by start time, and files with the same start by file name, so the order is fixed even when
// several files share a second.
bool OlderFirst(const DatedFile& a, const DatedFile& b) {
  return a.start != b.start ? a.start < b.start : a.path.filename() < b.path.filename();
}

}  // namespace

std::optional<DiskSpace> SystemFreeSpace(const std::filesystem::path& folder) {
  struct statvfs s {};
  if (::statvfs(folder.c_str(), &s) != 0) return std::nullopt;
  // f_blocks and f_bavail count in units of f_frsize; when f_frsize is zero, f_bsize is used
  // instead. f_bavail counts only the blocks an unprivileged user may take.
  const auto unit = static_cast<int64_t>(s.f_frsize ? s.f_frsize : s.f_bsize);
  return DiskSpace{static_cast<int64_t>(s.f_bavail) * unit, static_cast<int64_t>(s.f_blocks) * unit};
}

bool NearlyFull(const DiskSpace& disk) {
  // The percent test uses integer multiplication instead of division. For example, 40 GB free of
  // 1000 GB gives 4000 < 5000, so the disk counts as nearly full even though it has more than
  // kNearlyFullBytes free.
  return disk.freeBytes < kNearlyFullBytes || disk.freeBytes * 100 < disk.totalBytes * kNearlyFullPercent;
}

std::vector<DatedFile> DatedFiles(const std::filesystem::path& folder,
                                  const std::vector<std::string>& endings) {
  std::vector<DatedFile> files;
  std::error_code ec;
  // With the error_code overload, a missing or unreadable folder gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !entry.is_regular_file(ec)) continue;
    if (std::none_of(endings.begin(), endings.end(), [&](const std::string& e) { return name.ends_with(e); }))
      continue;
    // Files whose names do not start with a valid time are left out, so other files in the folder
    // are never touched.
    const auto start = SegmentStemTime(name);
    if (!start) continue;
    // A size that cannot be read counts as 0 bytes, so the file still takes part in age and disk
    // retention.
    const auto bytes = entry.file_size(ec);
    files.push_back({entry.path(), *start, ec ? 0 : static_cast<int64_t>(bytes)});
  }
  std::sort(files.begin(), files.end(), OlderFirst);
  return files;
}

std::vector<DatedFile> SegmentFiles(const std::filesystem::path& folder) {
  return DatedFiles(folder, {".arc", ".arc.zst"});
}

std::vector<Deletion> PlanRetention(const std::vector<DatedSeries>& series, CivilSeconds now,
                                    const StationSettings& limits) {
  std::vector<Deletion> out;
  std::vector<DatedFile> kept;
  // With archiveKeepDays = 400, the cut lies 400 × kSecondsPerDay before now.
  const CivilSeconds cut = now - static_cast<CivilSeconds>(limits.archiveKeepDays) * kSecondsPerDay;
  for (const DatedSeries& s : series) {
    for (std::size_t i = 0; i < s.files.size(); ++i) {
      // A file ends where the next one in its series starts. The newest file ends at newestEnd,
      // and while that is unknown it is never deleted by age.
      const std::optional<CivilSeconds> end = i + 1 < s.files.size() ? s.files[i + 1].start : s.newestEnd;
      // A limit of 0 turns the age rule off. A file whose end is at or before the cut holds only
      // rows older than the limit.
      if (limits.archiveKeepDays > 0 && end && *end <= cut)
        out.push_back({s.files[i].path, s.files[i].bytes, RetentionReason::Age});
      else
        kept.push_back(s.files[i]);
    }
  }
  // The size rule runs over what is left of all series together, taken oldest first. For example,
  // kept files of 3, 4 and 5 GB with an 8 GB limit lose the 3 GB one (9 GB left) and then the 4 GB
  // one (5 GB left).
  if (limits.archiveKeepBytes > 0) {
    std::sort(kept.begin(), kept.end(), OlderFirst);
    int64_t total = 0;
    for (const DatedFile& f : kept) total += f.bytes;
    for (std::size_t i = 0; i < kept.size() && total > limits.archiveKeepBytes; ++i) {
      out.push_back({kept[i].path, kept[i].bytes, RetentionReason::Size});
      total -= kept[i].bytes;
    }
  }
  return out;
}

std::string DeletionText(const Deletion& d, const StationSettings& limits) {
  switch (d.reason) {
    case RetentionReason::Age:
      return fmt::format("Удален файл {}: старше {} дн. (archive-keep-days)", d.path.string(),
                         limits.archiveKeepDays);
    case RetentionReason::Size:
      return fmt::format("Удален файл {}: вместе с остальными больше {} ГБ (archive-keep-gb)",
                         d.path.string(), GbText(limits.archiveKeepBytes));
    case RetentionReason::Disk:
      break;
  }
  return fmt::format("Удален файл {}: на диске меньше {} ГБ или {} % свободного места", d.path.string(),
                     GbText(kNearlyFullBytes), kNearlyFullPercent);
}

RetentionReport RunRetention(const RetentionRequest& request) {
  RetentionReport report;
  std::vector<DatedSeries> series;
  for (const auto& folder : request.folders) series.push_back({SegmentFiles(folder), std::nullopt});
  std::vector<std::filesystem::path> touched;
  // A remove that returns false without an error means the file was already gone, and it is still
  // reported as deleted. Each deletion records its folder so that folder is flushed later.
  const auto remove = [&](const Deletion& d) {
    std::error_code ec;
    if (!std::filesystem::remove(d.path, ec) && ec) {
      report.failures.push_back(fmt::format("cannot delete {}: {}", d.path.string(), ec.message()));
      return false;
    }
    report.deleted.push_back(d);
    touched.push_back(d.path.parent_path());
    return true;
  };
  // Every planned path is recorded, including the ones that failed to delete, so the disk pass
  // does not try them again.
  std::vector<std::filesystem::path> gone;
  for (const Deletion& d : PlanRetention(series, request.now, request.settings)) {
    gone.push_back(d.path);
    remove(d);
  }
  // The disk pass runs only when both a free-space query and a disk folder are given.
  if (request.freeSpace && !request.disk.empty()) {
    std::optional<DiskSpace> disk = request.freeSpace(request.disk);
    report.diskWasNearlyFull = disk && NearlyFull(*disk);
    if (report.diskWasNearlyFull) {
      std::vector<DatedFile> left;
      for (const DatedSeries& s : series)
        for (const DatedFile& f : s.files)
          if (std::find(gone.begin(), gone.end(), f.path) == gone.end()) left.push_back(f);
      std::sort(left.begin(), left.end(), OlderFirst);
      for (const DatedFile& f : left) {
        // Free space is asked again after each deletion. The pass stops when the disk is no longer
        // nearly full or the query fails.
        if (!disk || !NearlyFull(*disk)) break;
        remove({f.path, f.bytes, RetentionReason::Disk});
        disk = request.freeSpace(request.disk);
      }
      report.diskStillNearlyFull = disk && NearlyFull(*disk);
    }
    report.diskAfter = disk;
  }
  // Each touched folder is flushed once, however many files left it.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (const auto& folder : touched) FlushFolder(folder);
  return report;
}

namespace retention_jobs {
namespace {
// The report list is shared by the job thread, which appends to it, and by TakeReports, which
// empties it.
std::mutex reports_mutex;
std::vector<RetentionReport> reports;
}  // namespace

void Request(RetentionRequest request) {
  // Every pass posts under the same key, so a newer request replaces one that is still waiting.
  // The empty string returned means no failure is recorded.
  segment_jobs::Post("retention", [request = std::move(request)] {
    RetentionReport report = RunRetention(request);
    std::lock_guard lock(reports_mutex);
    reports.push_back(std::move(report));
    return std::string();
  });
}

std::vector<RetentionReport> TakeReports() {
  std::lock_guard lock(reports_mutex);
  return std::exchange(reports, {});
}
}  // namespace retention_jobs

}  // namespace velmora
