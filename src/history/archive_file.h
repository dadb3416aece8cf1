// File operations of the archive over the file helper: replacement files, whole-row appends, first lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <memory>
#include <string_view>

#include "model/file_write.h"

namespace velmora {

// A new version of an archive file written beside it and renamed over it, flushed to disk (see
// ReplacementFile in model/file_write.h), with failures raised as ArchiveError.
class ArchiveReplacement {
 public:
  explicit ArchiveReplacement(const std::filesystem::path& path);
  void Append(std::string_view bytes);
  // Returns the file's size.
  int64_t Commit();

 private:
  std::unique_ptr<ReplacementFile> file_;
};

// Replaces `path` with exactly these bytes (written beside, flushed, then renamed); returns the size.
int64_t WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Copies `from` over `to` (written beside, flushed, then renamed).
void CopyArchiveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The first line of a file without its CR LF; nothing when the file does not exist. A file that is
// empty gives "". Errors other than a missing file raise ArchiveError.
std::optional<std::string> ReadFirstLine(const std::filesystem::path& path);

// Appends bytes to a file with one write; a write that stops short (disk full) is cut back so the
// file never ends in part of a row. `expected_size` is the size the caller believes the file has;
// when the file has another size (or -1 is given), nothing is written and false is returned.
// On success returns true and stores the new size.
bool AppendArchiveRow(const std::filesystem::path& path, std::string_view bytes, int64_t expected_size,
                      int64_t& new_size);

}  // namespace velmora
