// Cell text forms of the archive (writer side and value reading) and the archive's error type.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// An archive file that cannot be opened, read, written, copied or renamed.
class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(const std::filesystem::path& path, const std::string& what);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A text made safe for a ";"-separated line: ";" becomes "," and CR or LF a blank.
std::string SafeCellText(std::string_view text);

// Each Append writes one cell followed by ";". Texts are UTF-8 in, Windows-1251 out.
void AppendTextCell(std::string& out, std::string_view utf8);
void AppendIntCell(std::string& out, long long value);
void AppendBoolCell(std::string& out, bool value);  // "True" / "False"
void AppendRealCell(std::string& out, double value, char decimal);

// Lists: every element followed by ","; a list without elements writes `slots` zeros instead.
// Reals inside a list take the "." mark, since "," separates the elements.
void AppendIntListCell(std::string& out, std::span<const int32_t> values, int slots);
void AppendRealListCell(std::string& out, std::span<const double> values, int slots);
void AppendCodeListCell(std::string& out, std::span<const uint8_t> values, int slots);

// The value of a cell as a number: a real in any of the forms the writer or the older system wrote
// ("12,5", "-1.5E-6", "0"), "True"/"False" (any case) as 1 and 0. Nothing for an empty cell or any
// other text.
std::optional<double> CellNumber(std::string_view cell);
// The same into `out`, false for no number (without an optional on the way, for scans of many cells).
bool ReadCellNumber(std::string_view cell, double& out);

// Lower case of ASCII and Cyrillic letters in Windows-1251 text.
std::string Lower1251(std::string_view text);

}  // namespace velmora
