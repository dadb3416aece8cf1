// Rollover of the live archive into its segment folder, compression off the tick, crash recovery.
#include "history/archive_rollover.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "history/archive_cells.h"
#include "history/archive_row_order.h"
#include "history/archive_seek.h"
#include "history/archive_split.h"
#include "history/archive_writer.h"
#include "model/file_write.h"

namespace velmora {
namespace {

constexpr std::string_view kPlainExtension = ".arc";
constexpr std::string_view kSegmentExtension = ".arc.zst";

// Appends ".zst" to the whole name, so "x.arc" becomes "x.arc.zst".
std::filesystem::path CompressedPath(const std::filesystem::path& plain) {
  std::filesystem::path p = plain;
  p += ".zst";
  return p;
}

// Whether the compressed segment reads whole and holds as many rows as the plain one.
bool SegmentComplete(const std::filesystem::path& plain, const std::filesystem::path& compressed) {
  // Any ArchiveError while reading counts as an incomplete segment.
  try {
    SegmentReader r(compressed);
    if (!r.damage().empty() || !r.header().valid()) return false;
    // Every frame is read so that a fault in any of them shows in damage(), which is checked again
    // afterwards.
    for (std::size_t i = 0; i < r.frames().size(); ++i) r.Frame(i);
    return r.damage().empty() && r.rows() == PlainArchiveRows(plain);
  } catch (const ArchiveError&) {
    return false;
  }
}

class Jobs {
 public:
  // The destructor drops the waiting tasks, wakes the worker and joins it. A task that is already
  // running finishes first.
  ~Jobs() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      waiting_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  // A compression waiting or running already is not asked for twice.
  void Request(const std::filesystem::path& plain, const SegmentCompression& how) {
    std::lock_guard lock(mutex_);
    // Requests are keyed by the plain path, so a segment already waiting or being compressed is
    // not queued again.
    if (queued_.count(plain.string()) == 0)
      Add(plain.string(), [plain, how] { return Compress(plain, how); });
  }

  // A task whose key waits already takes the waiting one's place; one that runs is followed.
  void Post(const std::string& key, std::function<std::string()> task) {
    std::lock_guard lock(mutex_);
    // Only waiting tasks are replaced. When the same key is running, a second entry is added and
    // runs after it.
    for (Job& job : waiting_)
      if (job.key == key) {
        job.run = std::move(task);
        return;
      }
    Add(key, std::move(task));
  }

  // Asks again for the compressions that failed, whose plain segments are still there.
  void RetryFailed(const SegmentCompression& how) {
    // The failed set is taken under the lock, but Request locks the same non-recursive mutex, so
    // the re-requests must happen after the lock is released.
    std::set<std::string> failed;
    {
      std::lock_guard lock(mutex_);
      failed = std::exchange(failed_, {});
    }
    std::error_code ec;
    for (const std::string& plain : failed)
      if (std::filesystem::exists(plain, ec)) Request(plain, how);
  }

  void WaitIdle() {
    std::unique_lock lock(mutex_);
    // queued_ keeps a key until its task has finished, so idle here means no task is waiting or
    // running.
    idle_.wait(lock, [this] { return queued_.empty(); });
  }

  std::vector<std::string> TakeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
  }

 private:
  void Add(const std::string& key, std::function<std::string()> task) {
    // After stop, new tasks are dropped. The worker thread is started on the first task that is
    // added.
    if (stop_) return;
    queued_.insert(key);
    waiting_.push_back({key, std::move(task)});
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  struct Job {
    std::string key;
    std::function<std::string()> run;
  };

  // Each task runs with the lock released so that Request and Post can go on meanwhile. Failures
  // and the queue are updated under the lock afterwards.
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
      if (stop_) return;
      // The job is copied out of the queue before it is popped, because the queue can change while
      // the task runs.
      const Job job = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      std::string failure = job.run();
      lock.lock();
      if (!failure.empty()) {
        failures_.push_back(std::move(failure));
        failed_.insert(job.key);
      }
      // find-then-erase removes one entry only. A key that is both running and waiting (through
      // Post) keeps its second entry.
      queued_.erase(queued_.find(job.key));
      if (queued_.empty()) idle_.notify_all();
    }
  }

  // Compresses, checks the result and only then deletes the plain segment; "" or why it failed.
  static std::string Compress(const std::filesystem::path& plain, const SegmentCompression& how) {
    // A compressed file that fails the check is removed, so FinishSegments will not take it as
    // done. The plain file is deleted, and its folder flushed, only after the check passes.
    const std::filesystem::path compressed = CompressedPath(plain);
    try {
      CompressSegment(plain, compressed, how);
      if (!SegmentComplete(plain, compressed)) {
        std::error_code ec;
        std::filesystem::remove(compressed, ec);
        return fmt::format("the compressed segment {} does not read back whole; the plain one is kept",
                           compressed.string());
      }
      std::error_code ec;
      std::filesystem::remove(plain, ec);
      FlushFolder(plain.parent_path());
      return {};
    } catch (const std::exception& e) {
      return fmt::format("the segment {} stays uncompressed: {}", plain.string(), e.what());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> waiting_;
  std::multiset<std::string> queued_;  // keys of the tasks waiting or running
  std::vector<std::string> failures_;
  std::set<std::string> failed_;  // keys of the tasks that failed, retried at the next rollover
  bool stop_ = false;
  std::thread worker_;
};

// The job queue is created on first use. Its destructor stops and joins the worker when the
// program exits.
Jobs& TheJobs() {
  static Jobs jobs;
  return jobs;
}

}  // namespace

int64_t CivilDay(CivilSeconds t) {
  // Rounds toward negative infinity: t = -1 gives (-1 - 86400 + 1) / 86400 = -1, so the time lands
  // on the day before, not on day 0.
  return t >= 0 ? t / kSecondsPerDay : (t - kSecondsPerDay + 1) / kSecondsPerDay;
}

void FlushFolder(const std::filesystem::path& folder) {
  // fsync on the directory makes renames and removals in it durable. A folder that cannot be
  // opened is skipped silently.
  const FileDescriptor fd = OpenFile(folder, O_RDONLY | O_DIRECTORY);
  if (fd.valid()) ::fsync(fd.get());
}

std::filesystem::path SegmentFolder(const std::filesystem::path& archive) {
  std::filesystem::path folder = archive;
  // Strips only the last extension, so "data/p1.arc" becomes the folder "data/p1".
  return folder.replace_extension();
}

std::filesystem::path CreateSegmentFolder(const std::filesystem::path& live) {
  const std::filesystem::path folder = SegmentFolder(live);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    throw ArchiveError(folder,
                       fmt::format("cannot create the segment folder {}: {}", folder.string(), ec.message()));
  return folder;
}

int64_t PlainArchiveRows(const std::filesystem::path& plain) {
  ArchiveScan scan(plain);
  CivilSeconds t = 0;
  std::string_view line;
  int64_t rows = 0;
  while (scan.NextLine(t, line)) ++rows;
  return rows;
}

std::string SegmentStem(CivilSeconds first) {
  // Civil seconds count from 30.12.1899; the date text is the row's own.
  const std::string text = FormatCivil(first);  // "12.12.2026 9:05:07"
  // Reads FormatCivil's day.month.year text and reorders it year first with zero padding, so names
  // sort by time.
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s);
  return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", y, mo, d, h, mi, s);
}

std::optional<CivilSeconds> SegmentStemTime(std::string_view stem) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n must reach exactly 19 characters, so a field with fewer digits, such as a one-digit month,
  // makes the name invalid.
  const std::string text(stem.substr(0, 19));
  if (stem.size() < 19 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d_%2d-%2d-%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      used != 19)
    return std::nullopt;
  // The date is checked through the archive's own day.month.year parser, and the time fields by
  // their ranges.
  const auto day = ParseArchiveDate(fmt::format("{:02}.{:02}.{:04}", d, mo, y));
  if (!day || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return *day + h * 3600 + mi * 60 + s;
}

bool RollOverDue(const TProcArchive& a, CivilSeconds t) {
  const auto& order = a.order;
  // No rollover happens until the row order is known, in order and covers the whole known size of
  // the archive.
  if (!order.hasRows || order.outOfOrder || order.orderedSize != a.knownSize) return false;
  // With daily rollover, a time t on another civil day than the last row's day triggers it.
  if (a.rolloverDaily && CivilDay(t) != CivilDay(order.lastRowTime)) return true;
  return a.rolloverBytes > 0 && a.knownSize >= a.rolloverBytes;
}

// A live archive with no data row is left where it is.
void RollOver(TProcArchive& a) {
  const std::filesystem::path live(a.archName);
  std::optional<RowSpan> first;
  {
    ArchiveSeeker seeker(live);
    first = seeker.FirstRowFrom(seeker.dataStart(), seeker.size());
  }
  if (!first) return;
  const std::filesystem::path folder = CreateSegmentFolder(live);
  std::error_code ec;
  // Two rollovers within a second (a small size limit) get distinct names.
  const std::string stem = SegmentStem(first->time);
  std::filesystem::path plain = folder / (stem + std::string(kPlainExtension));
  // Adds "_1", "_2" and so on until neither the plain nor the compressed name exists.
  for (int n = 1; std::filesystem::exists(plain, ec) || std::filesystem::exists(CompressedPath(plain), ec);
       ++n)
    plain = folder / fmt::format("{}_{}{}", stem, n, kPlainExtension);
  if (::rename(live.c_str(), plain.c_str()) != 0)
    throw ArchiveError(live, fmt::format("cannot move the archive {} to {}: {}", live.string(),
                                         plain.string(), std::strerror(errno)));
  // Both the segment folder and the live archive's folder are flushed so the move survives a
  // crash.
  FlushFolder(folder);
  FlushFolder(live.parent_path());
  // The row-order file belongs to the moved archive, so it is removed before rewriteArch.
  std::filesystem::remove(RowOrderPath(live), ec);
  rewriteArch(a);
  ++a.rollovers;
  segment_jobs::Request(plain);
  // Compressions that failed earlier are requested again at each rollover, with default settings.
  TheJobs().RetryFailed({});
}

// After a crash, finishes an interrupted split, removes temporary files and, for each plain
// segment, either deletes it when a verified compressed copy exists or queues its compression.
void FinishSegments(const std::filesystem::path& folder, const SegmentCompression& how) {
  std::filesystem::path live = folder;
  live += std::string(kPlainExtension);
  FinishSplit(live);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::filesystem::path> plains;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Hidden names containing ".tmp" are taken as temporary files of an interrupted compression.
    if (name.starts_with(".") && name.find(".tmp") != std::string::npos) {
      std::filesystem::remove(entry.path(), ec);  // an unfinished compression's temporary file
    } else if (name.ends_with(kPlainExtension)) {
      plains.push_back(entry.path());
    }
  }
  for (const auto& plain : plains) {
    // The plain segment is removed only when its compressed copy reads back whole with the same
    // row count.
    if (std::filesystem::exists(CompressedPath(plain), ec) && SegmentComplete(plain, CompressedPath(plain))) {
      std::filesystem::remove(plain, ec);
      continue;
    }
    segment_jobs::Request(plain, how);
  }
  FlushFolder(folder);
}

namespace segment_jobs {
void Request(const std::filesystem::path& plain, const SegmentCompression& how) {
  TheJobs().Request(plain, how);
}
void Post(const std::string& key, std::function<std::string()> task) { TheJobs().Post(key, std::move(task)); }
void WaitIdle() { TheJobs().WaitIdle(); }
std::vector<std::string> TakeFailures() { return TheJobs().TakeFailures(); }
}  // namespace segment_jobs

}  // namespace velmora
