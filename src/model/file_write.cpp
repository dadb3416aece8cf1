// File writing over POSIX calls: owned descriptors, write-all, whole appends, replacement with fsync.
#include "model/file_write.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

// Append's buffer threshold of 1 MiB. Buffered bytes are written out once adding more would pass
// it, and a chunk larger than this on its own goes straight to the file.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;
constexpr int64_t kNoLimit = -1;

// The space limit shared by every write through this helper, or -1 for no limit. It changes only
// through compare-exchange loops, so concurrent takes cannot overdraw it.
std::atomic<int64_t> g_space_left{kNoLimit};

// How many of n bytes the space seam lets through (all without a limit), taken from the limit.
std::size_t TakeSpace(std::size_t n) {
  // A failed exchange reloads left and recomputes the share. With 10 bytes left and n of 25, this
  // takes 10 and leaves 0, and the next call returns 0, which WriteAll reports as ENOSPC.
  int64_t left = g_space_left.load();
  for (;;) {
    if (left == kNoLimit) return n;
    const int64_t take = std::min<int64_t>(left, static_cast<int64_t>(n));
    if (g_space_left.compare_exchange_weak(left, left - take)) return static_cast<std::size_t>(take);
  }
}

void GiveSpace(int64_t n) {
  int64_t left = g_space_left.load();
  while (left != kNoLimit && n > 0 && !g_space_left.compare_exchange_weak(left, left + n)) {
  }
}

// Flushes a folder so that a rename in it survives a crash; failures are not reported (some file
// systems cannot sync a folder, and the data itself is already on disk).
void SyncFolder(const std::filesystem::path& dir) {
  // An empty folder, as for a bare file name, means the current folder.
  FileDescriptor d = OpenFile(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY);
  if (d.valid()) ::fsync(d.get());
}

// A symbolic link is resolved so that the rename replaces the file it points to rather than the
// link. On any error the path is used as given.
std::filesystem::path ResolvedTarget(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    const auto resolved = std::filesystem::canonical(path, ec);
    if (!ec) return resolved;
  }
  return path;
}

}  // namespace

FileWriteError::FileWriteError(std::filesystem::path path, std::string action, int error)
    : std::runtime_error(fmt::format("cannot {} {}: {}", action, path.string(), std::strerror(error))),
      path_(std::move(path)),
      action_(std::move(action)),
      error_(error) {}

std::string FileWriteError::reason() const { return std::strerror(error_); }

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

FileDescriptor OpenFile(const std::filesystem::path& path, int flags, unsigned mode) {
  return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

// Each pass takes an allowance from the space seam and gives back whatever write did not use; a
// failed write gives back the whole allowance. For 100 bytes where write returns 60, 40 go back to
// the limit and the loop writes the remaining 40.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t allowed = TakeSpace(bytes.size());
    if (allowed == 0) return ENOSPC;
    const ssize_t n = ::write(fd, bytes.data(), allowed);
    if (n < 0) {
      GiveSpace(static_cast<int64_t>(allowed));
      if (errno == EINTR) continue;
      return errno;
    }
    GiveSpace(static_cast<int64_t>(allowed) - n);
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

namespace {

// Appends to an open file of `size` bytes; a failed write is cut back to `size`.
void AppendCutBack(const FileDescriptor& fd, const std::filesystem::path& path, std::string_view bytes,
                   int64_t size) {
  if (const int err = WriteAll(fd.get(), bytes); err != 0) {
    struct stat st {};
    // The bytes the file grew past size go back to the seam only if the truncate succeeds, since
    // only then are they gone from the file.
    const int64_t grown = ::fstat(fd.get(), &st) == 0 ? st.st_size - size : 0;
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) == 0 && grown > 0) GiveSpace(grown);
    throw FileWriteError(path, "write to", err);
  }
}

}  // namespace

std::optional<int64_t> AppendWhole(const std::filesystem::path& path, std::string_view bytes,
                                   int64_t expected_size) {
  // A negative size can never match, so nothing is opened.
  if (expected_size < 0) return std::nullopt;
  FileDescriptor fd = OpenFile(path, O_WRONLY | O_APPEND);
  if (!fd.valid()) {
    // Without O_CREAT a missing file is never created. It returns nothing, like a size mismatch,
    // while other open errors throw.
    if (errno == ENOENT) return std::nullopt;
    throw FileWriteError(path, "open", errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw FileWriteError(path, "examine", errno);
  if (st.st_size != expected_size) return std::nullopt;
  AppendCutBack(fd, path, bytes, st.st_size);
  if (const int err = fd.Close(); err != 0) throw FileWriteError(path, "write to", err);
  // The new size is computed from the checked size plus the bytes, without a second fstat.
  return st.st_size + static_cast<int64_t>(bytes.size());
}

void AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  FileDescriptor fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT);
  if (!fd.valid()) throw FileWriteError(path, "open", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw FileWriteError(path, "examine", errno);
  AppendCutBack(fd, path, bytes, st.st_size);
  if (const int err = fd.Close(); err != 0) throw FileWriteError(path, "write to", err);
}

void CreateEmptyFile(const std::filesystem::path& path) {
  FileDescriptor fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!fd.valid()) throw FileWriteError(path, "create", errno);
  if (const int err = fd.Close(); err != 0) throw FileWriteError(path, "create", err);
}

ReplacementFile::ReplacementFile(std::filesystem::path path) : target_(ResolvedTarget(path)) {
  if (target_.filename().empty()) throw FileWriteError(path, "write (the path names no file)", EISDIR);
  const std::filesystem::path dir = target_.has_parent_path() ? target_.parent_path() : ".";
  // Names take the form ".name.tmp<pid>-<attempt>". O_EXCL never reuses an existing file: EEXIST
  // moves on to the next attempt, up to attempt 100, and any other error throws at once.
  for (int attempt = 0; !fd_.valid(); ++attempt) {
    temp_ = dir / fmt::format(".{}.tmp{}-{}", target_.filename().string(), ::getpid(), attempt);
    fd_ = OpenFile(temp_, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!fd_.valid() && (errno != EEXIST || attempt >= 100)) throw FileWriteError(temp_, "create", errno);
  }
  struct stat old {};
  // Copies the permission bits of an existing target; without one, 0666 as filtered by the umask
  // stays. A failing fchmod is ignored.
  if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_.get(), old.st_mode & 07777);
  buffer_.reserve(kFlushAt + 4096);
}

// The descriptor is still open only when Commit did not close it. The temporary file is removed
// and its size on disk is returned to the seam.
ReplacementFile::~ReplacementFile() {
  if (fd_.valid()) {
    struct stat st {};
    const int64_t written = ::fstat(fd_.get(), &st) == 0 ? st.st_size : 0;
    fd_.Close();
    ::unlink(temp_.c_str());
    GiveSpace(written);
  }
}

void ReplacementFile::Flush() {
  if (const int err = WriteAll(fd_.get(), buffer_); err != 0) throw FileWriteError(temp_, "write", err);
  buffer_.clear();
}

// size_ counts every accepted byte, whether buffered or written directly. With 900 KiB buffered, a
// 200 KiB chunk first flushes the 900 KiB and is then buffered; a 2 MiB chunk is written straight
// after the flush.
void ReplacementFile::Append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kFlushAt) {
    Flush();
    if (bytes.size() > kFlushAt) {
      if (const int err = WriteAll(fd_.get(), bytes); err != 0) throw FileWriteError(temp_, "write", err);
      size_ += static_cast<int64_t>(bytes.size());
      return;
    }
  }
  buffer_ += bytes;
  size_ += static_cast<int64_t>(bytes.size());
}

// The order is flush, fsync, close, rename, then sync the folder, so the data is on disk before
// the target's name points to it. An fsync failure leaves the descriptor open for the destructor
// to clean up.
int64_t ReplacementFile::Commit() {
  Flush();
  if (::fsync(fd_.get()) != 0) throw FileWriteError(temp_, "flush", errno);
  // Once the descriptor is closed, the destructor does nothing, so this path removes the temporary
  // file and returns its bytes itself.
  if (const int err = fd_.Close(); err != 0) {
    ::unlink(temp_.c_str());
    GiveSpace(size_);
    throw FileWriteError(temp_, "write", err);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    GiveSpace(size_);
    throw FileWriteError(target_, "replace", err);
  }
  SyncFolder(target_.parent_path());
  return size_;
}

int64_t ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  ReplacementFile file(path);
  file.Append(bytes);
  return file.Commit();
}

namespace file_space {

// Passing nothing stores -1, which lifts the limit.
void SetLimit(std::optional<int64_t> bytes_left) { g_space_left.store(bytes_left ? *bytes_left : kNoLimit); }

std::optional<int64_t> Left() {
  const int64_t left = g_space_left.load();
  if (left == kNoLimit) return std::nullopt;
  return left;
}

}  // namespace file_space

}  // namespace velmora
