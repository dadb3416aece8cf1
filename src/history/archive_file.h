// File operations of the archive: buffered writing, files written beside and renamed, first lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Writes a new file at `path` + ".tmp" through a large buffer; Commit renames it over `path`, so the
// old file stays whole until the new one is complete. Dropped without Commit, the part-written file
// is removed. Errors raise ArchiveError.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::filesystem::path path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Append(std::string_view bytes);
  // Flushes, closes and renames over the target; returns the file's size.
  int64_t Commit();

 private:
  void Flush();

  std::filesystem::path path_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  int64_t size_ = 0;
};

// Replaces `path` with exactly these bytes (written beside, then renamed); returns the size.
int64_t WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Copies `from` over `to` (written beside, then renamed).
void CopyArchiveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The first line of a file without its CR LF; nothing when the file does not exist. A file that is
// empty gives "". Errors other than a missing file raise ArchiveError.
std::optional<std::string> ReadFirstLine(const std::filesystem::path& path);

// Appends bytes to a file with one write; a write that stops short (disk full) is cut back so the
// file never ends in part of a row. `expected_size` is the size the caller believes the file has;
// when the file has another size (or -1 is given), nothing is written and false is returned.
// On success returns true and stores the new size.
bool AppendWhole(const std::filesystem::path& path, std::string_view bytes, int64_t expected_size,
                 int64_t& new_size);

}  // namespace velmora
