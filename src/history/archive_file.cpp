// Archive file operations over the file helper, with failures raised as ArchiveError.
#include "history/archive_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "history/archive_cells.h"
#include "history/archive_reader.h"

namespace velmora {
namespace {

// Copy buffer of 1 MiB, allocated once per copy.
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

[[noreturn]] void Fail(const FileWriteError& e) {
  throw ArchiveError(e.path(), fmt::format("cannot {} the archive {}: {}", e.action(), e.path().string(), e.reason()));
}

// Runs a file operation of the helper, its failure raised as ArchiveError.
template <class Op>
auto Translated(Op&& op) {
  // Only FileWriteError is turned into ArchiveError; other exceptions pass through, and the result
  // type is whatever op returns.
  try {
    return op();
  } catch (const FileWriteError& e) {
    Fail(e);
  }
}

}  // namespace

ArchiveReplacement::ArchiveReplacement(const std::filesystem::path& path)
    : file_(Translated([&] { return std::make_unique<ReplacementFile>(path); })) {}

void ArchiveReplacement::Append(std::string_view bytes) {
  Translated([&] {
    file_->Append(bytes);
    return 0;
  });
}

int64_t ArchiveReplacement::Commit() {
  return Translated([&] { return file_->Commit(); });
}

int64_t WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  return Translated([&] { return ReplaceFile(path, bytes); });
}

void CopyArchiveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const FileDescriptor in = OpenFile(from, O_RDONLY);
  // Open failures carry the errno text of the failed open.
  if (!in.valid())
    throw ArchiveError(from, fmt::format("cannot open the archive {}: {}", from.string(), std::strerror(errno)));
  ArchiveReplacement out(to);
  std::string block(kCopyBlock, '\0');
  for (;;) {
    const ssize_t n = ::read(in.get(), block.data(), block.size());
    // A read interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ArchiveError(from, fmt::format("cannot read the archive {}: {}", from.string(), std::strerror(errno)));
    // A zero-byte read is end of file. Nothing replaces to until every block has been appended and
    // Commit runs.
    if (n == 0) break;
    out.Append(std::string_view(block.data(), static_cast<std::size_t>(n)));
  }
  out.Commit();
}

std::optional<std::string> ReadFirstLine(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  LineReader reader(path);
  std::string_view line;
  bool too_long = false;
  // A file with no line gives "" rather than nothing, so callers can tell an empty file from a
  // missing one.
  if (!reader.Next(line, too_long)) return std::string();
  if (too_long) return std::string("\x01");  // no header is this long; it differs from any built one
  return std::string(line);
}

bool AppendArchiveRow(const std::filesystem::path& path, std::string_view bytes, int64_t expected_size,
                      int64_t& new_size) {
  const auto size = Translated([&] { return AppendWhole(path, bytes, expected_size); });
  // When AppendWhole yields no size, nothing was written and new_size keeps its old value.
  if (!size) return false;
  new_size = *size;
  return true;
}

}  // namespace velmora
