// Archive file operations over POSIX calls: whole-row appends, replacement files, first lines.
#include "history/archive_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "history/archive_cells.h"
#include "history/archive_reader.h"

namespace velmora {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;

[[noreturn]] void Fail(const std::filesystem::path& path, std::string_view action) {
  throw ArchiveError(
      path, fmt::format("cannot {} the archive {}: {}", action, path.string(), std::strerror(errno)));
}

// Writes all bytes; false on an error (errno set).
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path path) : path_(std::move(path)) {
  temp_ = path_;
  temp_ += ".tmp";
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(temp_, "create");
  buffer_.reserve(kFlushAt + 4096);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void ReplacementFile::Flush() {
  if (!WriteAll(fd_, buffer_)) Fail(temp_, "write");
  buffer_.clear();
}

void ReplacementFile::Append(std::string_view bytes) {
  size_ += static_cast<int64_t>(bytes.size());
  if (buffer_.size() + bytes.size() > kFlushAt) {
    Flush();
    if (bytes.size() > kFlushAt) {
      if (!WriteAll(fd_, bytes)) Fail(temp_, "write");
      return;
    }
  }
  buffer_ += bytes;
}

int64_t ReplacementFile::Commit() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    ::unlink(temp_.c_str());
    Fail(temp_, "write");
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp_.c_str());
    errno = saved;
    Fail(path_, "replace");
  }
  return size_;
}

int64_t WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  ReplacementFile file(path);
  file.Append(bytes);
  return file.Commit();
}

void CopyArchiveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(from, "open");
  try {
    ReplacementFile out(to);
    std::string block(kFlushAt, '\0');
    for (;;) {
      const ssize_t n = ::read(in, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(from, "read");
      if (n == 0) break;
      out.Append(std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
    out.Commit();
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
}

std::optional<std::string> ReadFirstLine(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  LineReader reader(path);
  std::string_view line;
  bool too_long = false;
  if (!reader.Next(line, too_long)) return std::string();
  if (too_long) return std::string("\x01");  // no header is this long; it differs from any built one
  return std::string(line);
}

bool AppendWhole(const std::filesystem::path& path, std::string_view bytes, int64_t expected_size,
                 int64_t& new_size) {
  if (expected_size < 0) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    Fail(path, "open");
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    Fail(path, "examine");
  }
  if (st.st_size != expected_size) {
    ::close(fd);
    return false;
  }
  if (!WriteAll(fd, bytes)) {
    const int saved = errno;
    // Never leave part of a row behind.
    [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
    ::close(fd);
    errno = saved;
    Fail(path, "write to");
  }
  if (::close(fd) != 0) Fail(path, "write to");
  new_size = st.st_size + static_cast<int64_t>(bytes.size());
  return true;
}

}  // namespace velmora
