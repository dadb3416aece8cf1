// Retention of archive segments and audit files: the oldest beyond the station's age and size limits
// are deleted, and the oldest segments first when the disk holding the archives is nearly full.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_time.h"
#include "model/station_settings.h"

namespace velmora {

// What the file system holding a folder has left for the user, and its size (statvfs).
struct DiskSpace {
  int64_t freeBytes = 0;
  int64_t totalBytes = 0;
};
using FreeSpaceQuery = std::function<std::optional<DiskSpace>(const std::filesystem::path&)>;
// statvfs of the folder; nothing when it cannot be asked.
std::optional<DiskSpace> SystemFreeSpace(const std::filesystem::path& folder);

// A disk is nearly full below 2 GB or 5 % free: the oldest segments then go before the live
// archives stop.
inline constexpr int64_t kNearlyFullBytes = 2 * kBytesPerGb;
inline constexpr int kNearlyFullPercent = 5;
bool NearlyFull(const DiskSpace& disk);

// A file named by the time it starts at ("2026-12-12_09-00-00.arc.zst", "..._1.log").
struct DatedFile {
  std::filesystem::path path;
  CivilSeconds start = 0;
  int64_t bytes = 0;
};

// The files of a folder whose names end with one of `endings` and start with a time in SegmentStem's
// form, oldest first; hidden (temporary) files are not among them. Nothing when there is no folder.
std::vector<DatedFile> DatedFiles(const std::filesystem::path& folder,
                                  const std::vector<std::string>& endings);
// A processor's segments, plain and compressed.
std::vector<DatedFile> SegmentFiles(const std::filesystem::path& folder);

// One sequence of files, oldest first, each running until the next one starts; the newest runs until
// `newestEnd` (nothing: unknown, the age limit then keeps it).
struct DatedSeries {
  std::vector<DatedFile> files;
  std::optional<CivilSeconds> newestEnd;
};

// Why a file is deleted.
enum class RetentionReason { Age, Size, Disk };

struct Deletion {
  std::filesystem::path path;
  int64_t bytes = 0;
  RetentionReason reason = RetentionReason::Age;
};

// The files beyond the limits: by age, every file whose rows all lie more than archiveKeepDays days
// before `now` (its series' next file started before then); by size, the oldest of all series
// together while they hold more than archiveKeepBytes. Oldest first; nothing with no limits.
std::vector<Deletion> PlanRetention(const std::vector<DatedSeries>& series, CivilSeconds now,
                                    const StationSettings& limits);

// The line written to the audit log for a deletion ("Удален ... : older than 400 days").
std::string DeletionText(const Deletion& d, const StationSettings& limits);

// A retention pass over a station's segment folders.
struct RetentionRequest {
  std::vector<std::filesystem::path> folders;  // the processors' segment folders
  std::filesystem::path disk;                  // a folder on the disk to watch (data/); empty: none
  StationSettings settings;
  CivilSeconds now = 0;
  FreeSpaceQuery freeSpace;  // empty: the disk is not watched
};

struct RetentionReport {
  std::vector<Deletion> deleted;
  std::vector<std::string> failures;  // files that could not be deleted, and why
  // The disk was nearly full at the pass; still is after it (no segment left to delete).
  bool diskWasNearlyFull = false;
  bool diskStillNearlyFull = false;
  std::optional<DiskSpace> diskAfter;
};

// Deletes what PlanRetention gives, then, while the disk is nearly full, the oldest remaining segment
// of all folders. The folders are flushed after their deletions.
RetentionReport RunRetention(const RetentionRequest& request);

// The passes run off the tick, on the thread that compresses segments (never at the same time as a
// compression); their reports wait until taken.
namespace retention_jobs {
void Request(RetentionRequest request);
std::vector<RetentionReport> TakeReports();
}  // namespace retention_jobs

}  // namespace velmora
