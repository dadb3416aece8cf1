// The row-order file beside an archive, and the worker thread that checks an archive's order once.
#include "history/archive_row_order.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "history/archive_seek.h"
#include "history/binary_fields.h"
#include "model/file_write.h"

namespace velmora {
namespace {

// A record is 72 bytes: this magic, the header hash, orderedSize, lastRowTime, lastLineTime,
// fileSize and modifiedNs, a flags word, a zero word, then an FNV-1a checksum of the 64 bytes
// before it (8 + 8 + 5×8 + 4 + 4 + 8 = 72).
constexpr char kMagic[8] = {'V', 'L', 'M', 'O', 'R', 'D', '1', '\n'};
constexpr std::size_t kRecordBytes = 72;
constexpr uint32_t kHasRows = 1;
constexpr uint32_t kOutOfOrder = 2;
// Set when lines are not in order, so a zero flags word means linesInOrder stays true on decode.
constexpr uint32_t kLinesOutOfOrder = 4;

using binary_fields::Fnv1a;
using binary_fields::Put;

// The field at `at`, and `at` past it.
template <class T>
T Get(std::string_view bytes, std::size_t& at) {
  // Reads a T and moves `at` past it, so the decode steps through the fields in the order they
  // were put.
  const T value = binary_fields::GetAt<T>(bytes, at);
  at += sizeof(T);
  return value;
}

// Size and modification time of a file (nanoseconds since the epoch); nothing when it cannot be read.
std::optional<std::pair<int64_t, int64_t>> SizeAndTime(const std::filesystem::path& path) {
  struct stat st {};
  // The modification time in nanoseconds lets a record of a broken order tell whether the archive
  // was written since.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair<int64_t, int64_t>{st.st_size,
                                     int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

// The waiting and running checks, and their thread (started on first use, joined at exit).
class CheckQueue {
 public:
  // stop_ and a cleared queue keep the worker from starting another check; stop_flag_ reaches a
  // running ExtendRowOrder, which looks at it every 4096 lines, so the join does not wait for a
  // whole archive.
  ~CheckQueue() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      waiting_.clear();
    }
    stop_flag_ = true;
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void Request(const std::filesystem::path& archive) {
    std::lock_guard lock(mutex_);
    const std::string key = archive.string();
    // queued_ holds keys both waiting and running, so a second request for an archive being
    // checked is dropped; a key in failed_ is never checked again in this process.
    if (stop_ || failed_.count(key) || !queued_.insert(key).second) return;
    waiting_.push_back(key);
    // The worker thread starts with the first request.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    wake_.notify_all();
  }

  bool TakeFinished(const std::filesystem::path& archive) {
    std::lock_guard lock(mutex_);
    // Erasing the key makes this true once per finished check.
    return finished_.erase(archive.string()) > 0;
  }

  void WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queued_.empty(); });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The lock is held while waiting and dropped around Check, so Request and TakeFinished do
      // not block during a long read.
      wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
      if (stop_) return;
      const std::string key = waiting_.front();
      waiting_.pop_front();
      lock.unlock();
      const bool done = Check(key);
      lock.lock();
      // The key leaves queued_ only after the check, so WaitIdle wakes only when nothing is
      // waiting or running.
      queued_.erase(key);
      (done ? finished_ : failed_).insert(key);
      if (queued_.empty()) idle_.notify_all();
    }
  }

  // Reads the rows not yet known in order and writes the row-order file. False when the archive
  // cannot be read or the file not written.
  bool Check(const std::string& key) {
    try {
      const std::filesystem::path archive(key);
      // The time is taken before the read: a write during the check gives the archive a newer
      // time, and LoadRowOrder then rejects a broken-order record saved with this one.
      const auto before = SizeAndTime(archive);
      if (!before) return false;
      ArchiveSeeker seeker(archive);
      // Starting from a saved order reads only the rows past its ordered end.
      TProcArchive::RowOrder order = LoadRowOrder(archive, seeker).value_or(TProcArchive::RowOrder{});
      // False here means stop_flag_ was set, and the key goes to failed_.
      if (!ExtendRowOrder(archive, seeker, order, &stop_flag_)) return false;
      SaveRowOrder(archive, {order, HeaderHash(seeker.header().line()), seeker.size(), before->second});
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::string> waiting_;
  std::set<std::string> queued_;  // waiting or running
  std::set<std::string> finished_;
  std::set<std::string> failed_;
  bool stop_ = false;
  std::atomic<bool> stop_flag_{false};
  std::thread worker_;
};

// A function-local static: built on first use and destroyed at exit, when its destructor joins the
// worker.
CheckQueue& Checks() {
  static CheckQueue queue;
  return queue;
}

}  // namespace

std::filesystem::path RowOrderPath(const std::filesystem::path& archive) {
  std::filesystem::path p = archive;
  p += ".order";
  return p;
}

uint64_t HeaderHash(std::string_view header_line) { return Fnv1a(header_line); }

std::string EncodeRowOrder(const SavedRowOrder& saved) {
  // The checksum below is taken over `out` when it holds the first 64 bytes.
  std::string out(kMagic, sizeof kMagic);
  Put<uint64_t>(out, saved.headerHash);
  Put<int64_t>(out, saved.order.orderedSize);
  Put<int64_t>(out, saved.order.lastRowTime);
  Put<int64_t>(out, saved.order.lastLineTime);
  Put<int64_t>(out, saved.fileSize);
  Put<int64_t>(out, saved.modifiedNs);
  Put<uint32_t>(out, (saved.order.hasRows ? kHasRows : 0) | (saved.order.outOfOrder ? kOutOfOrder : 0) |
                         (saved.order.linesInOrder ? 0 : kLinesOutOfOrder));
  // A zero word, skipped on decode.
  Put<uint32_t>(out, 0);
  Put<uint64_t>(out, Fnv1a(out));
  return out;
}

std::optional<SavedRowOrder> DecodeRowOrder(std::string_view bytes) {
  if (bytes.size() != kRecordBytes ||
      bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic))
    return std::nullopt;
  std::size_t at = sizeof kMagic;
  SavedRowOrder saved;
  saved.headerHash = Get<uint64_t>(bytes, at);
  saved.order.orderedSize = Get<int64_t>(bytes, at);
  saved.order.lastRowTime = Get<int64_t>(bytes, at);
  saved.order.lastLineTime = Get<int64_t>(bytes, at);
  saved.fileSize = Get<int64_t>(bytes, at);
  saved.modifiedNs = Get<int64_t>(bytes, at);
  const uint32_t flags = Get<uint32_t>(bytes, at);
  at += sizeof(uint32_t);
  if (Get<uint64_t>(bytes, at) != Fnv1a(bytes.substr(0, kRecordBytes - sizeof(uint64_t))))
    return std::nullopt;
  // Unknown flag bits mean a record of another form, so it is rejected.
  if ((flags & ~(kHasRows | kOutOfOrder | kLinesOutOfOrder)) != 0) return std::nullopt;
  saved.order.linesInOrder = (flags & kLinesOutOfOrder) == 0;
  saved.order.hasRows = (flags & kHasRows) != 0;
  saved.order.outOfOrder = (flags & kOutOfOrder) != 0;
  // Rows in order up to a byte of the file; a broken order may have been found before any was known.
  if (saved.order.orderedSize < (saved.order.outOfOrder ? -1 : 0)) return std::nullopt;
  return saved;
}

std::optional<TProcArchive::RowOrder> LoadRowOrder(const std::filesystem::path& archive,
                                                   ArchiveSeeker& seeker) {
  // One byte more than a record: a longer file then reads 73 bytes and fails the size check in
  // DecodeRowOrder.
  std::string bytes(kRecordBytes + 1, '\0');
  {
    const FileDescriptor fd = OpenFile(RowOrderPath(archive), O_RDONLY);
    if (!fd.valid()) return std::nullopt;
    // A single read at offset 0; a short or torn file gives another size and is rejected.
    const ssize_t n = ::pread(fd.get(), bytes.data(), bytes.size(), 0);
    if (n < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
  }
  const auto saved = DecodeRowOrder(bytes);
  // A record for another header, or an archive whose header does not read, is never used.
  if (!saved || !seeker.header().valid() || saved->headerHash != HeaderHash(seeker.header().line()))
    return std::nullopt;
  // A broken order cannot be checked from the rows, so the archive's size and time must equal
  // those recorded.
  if (saved->order.outOfOrder) {
    const auto now = SizeAndTime(archive);
    if (!now || now->first != saved->fileSize || now->second != saved->modifiedNs) return std::nullopt;
    return saved->order;
  }
  // For rows in order, the record holds when its ordered end lies in the data and the last good
  // row ending there has the recorded time, or, with no rows recorded, no good row ends there.
  const int64_t end = saved->order.orderedSize;
  if (end < seeker.dataStart() || end > seeker.size()) return std::nullopt;
  const auto last = seeker.LastRowBefore(end);
  if (saved->order.hasRows ? (!last || last->time != saved->order.lastRowTime) : last.has_value())
    return std::nullopt;
  return saved->order;
}

void UpdateRowOrder(const std::filesystem::path& archive, std::string_view header_line,
                    const TProcArchive::RowOrder& order) {
  // Size and time stay 0 for an order that holds; LoadRowOrder checks them only for a broken one.
  SavedRowOrder saved{order, HeaderHash(header_line), 0, 0};
  if (order.outOfOrder) {
    const auto now = SizeAndTime(archive);
    // When the archive cannot be stat'ed, nothing is written.
    if (!now) return;
    saved.fileSize = now->first;
    saved.modifiedNs = now->second;
  }
  const std::string bytes = EncodeRowOrder(saved);
  const FileDescriptor fd = OpenFile(RowOrderPath(archive), O_WRONLY | O_CREAT);
  // The write goes at offset 0 and its result is dropped.
  if (fd.valid()) (void)!::pwrite(fd.get(), bytes.data(), bytes.size(), 0);
}

void SaveRowOrder(const std::filesystem::path& archive, const SavedRowOrder& saved) {
  ReplaceFile(RowOrderPath(archive), EncodeRowOrder(saved));
}

namespace row_order_checks {
// Each of these calls goes to the one queue of the process.
void Request(const std::filesystem::path& archive) { Checks().Request(archive); }
bool TakeFinished(const std::filesystem::path& archive) { return Checks().TakeFinished(archive); }
void WaitIdle() { Checks().WaitIdle(); }
}  // namespace row_order_checks

}  // namespace velmora
