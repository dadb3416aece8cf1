// Writing files safely: an owned descriptor, write-all, whole appends, and file replacement with fsync.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// A file operation that failed: what was done to which file, and the errno it failed with.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(std::filesystem::path path, std::string action, int error);
  const std::filesystem::path& path() const { return path_; }
  const std::string& action() const { return action_; }
  int error() const { return error_; }
  // strerror of the error ("No space left on device").
  std::string reason() const;

 private:
  std::filesystem::path path_;
  std::string action_;
  int error_;
};

// A file descriptor that is closed when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; returns 0 or the errno of close.
  int Close();

 private:
  int fd_ = -1;
};

// Opens with open(2) flags (O_CLOEXEC added); an invalid descriptor on failure (errno set).
FileDescriptor OpenFile(const std::filesystem::path& path, int flags, unsigned mode = 0644);

// Writes every byte, retrying short writes and EINTR. Returns 0 or the errno of the failure (a write
// that makes no progress counts as ENOSPC); bytes written before a failure stay written.
int WriteAll(int fd, std::string_view bytes);

// Appends bytes to an existing file with one write, after checking that the file still has
// `expected_size` bytes. A write that stops short (disk full) is cut back, so the file never ends in
// part of what was appended. Returns the new size; nothing (and nothing written) when the file is
// missing or has another size. Throws FileWriteError when the file cannot be opened or written.
std::optional<int64_t> AppendWhole(const std::filesystem::path& path, std::string_view bytes,
                                   int64_t expected_size);

// Appends bytes to a file, creating it when missing; a short write is cut back as above. Throws
// FileWriteError.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// Creates (or empties) a file. Throws FileWriteError.
void CreateEmptyFile(const std::filesystem::path& path);

// Writes a new version of `path` beside it (a hidden temporary name of its own in the same folder),
// through a large buffer; Commit flushes the data to disk, renames it over the target and flushes
// the folder, so after a crash the target is either the old file or the whole new one. Dropped
// without Commit, the temporary file is removed. A symbolic link target is replaced where it points.
// The new file keeps the old one's permissions. Errors throw FileWriteError.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::filesystem::path path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Append(std::string_view bytes);
  // Returns the file's size.
  int64_t Commit();

  const std::filesystem::path& target() const { return target_; }

 private:
  void Flush();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  FileDescriptor fd_;
  std::string buffer_;
  int64_t size_ = 0;
};

// Replaces `path` with exactly these bytes through a ReplacementFile; returns the size.
int64_t ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// Test seam: the space left on the "disk" of every write made through this helper. With a limit
// set, writes take from it and fail with ENOSPC once it is used up (a write larger than what is left
// writes the part that fits first, as a full file system does); cut-back bytes are given back.
// Nothing is limited while no limit is set.
namespace file_space {
void SetLimit(std::optional<int64_t> bytes_left);
std::optional<int64_t> Left();
}  // namespace file_space

}  // namespace velmora
