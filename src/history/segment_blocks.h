// A segment's column-grouped frames: the rows of a frame cut at a few column boundaries, each group of
// columns compressed on its own, so that a reader wanting a few columns decompresses only their groups.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::segment_blocks {

// A column-grouped frame starts with a zstd skippable frame of this magic describing its groups; the
// groups' zstd frames follow it.
inline constexpr uint32_t kBlockMagic = 0x184D2A5D;

struct Group {
  uint32_t firstColumn = 0;  // from 1 (the time); the group ends where the next begins
  uint32_t compressedBytes = 0;
  uint32_t plainBytes = 0;
};

struct Layout {
  uint32_t rows = 0;
  std::vector<Group> groups;
  std::size_t descriptorBytes = 0;  // the skippable frame's size; the groups' frames follow
  uint64_t frameBytes = 0;          // the description and the groups together
};

// The first column of each of about `groups` groups holding equal shares of `line`'s bytes (the first
// is 1); fewer when the line has fewer cells.
std::vector<int> GroupStarts(std::string_view line, std::size_t groups);

// Cuts rows (lines ended by CR LF, each with exactly `columns` cells, each cell ended by ";") at the
// groups' first columns: texts[g] gets each row's part of group g as a line ended by "\n". False when a
// row does not split that way (then texts are unspecified).
bool CutRows(std::string_view rows, int columns, std::span<const int> starts,
             std::vector<std::string>& texts);

// The skippable frame describing a frame of `rows` rows in these groups.
std::string Descriptor(uint32_t rows, const std::vector<Group>& groups);

// The layout described at the start of `bytes`; nothing when the description is damaged. The
// caller checks frameBytes against the bytes it holds.
std::optional<Layout> ReadLayout(std::string_view bytes, uint64_t max_plain);

// The groups holding any of `columns` (from 1; none given: every group), and always the first (times).
std::vector<bool> GroupsFor(const Layout& layout, std::span<const int> columns);

// Rebuilds the rows from the groups' texts: a group not kept gives empty cells (one ";" per column).
// False when a kept group's lines do not match the layout's rows.
bool Rebuild(const Layout& layout, std::span<const std::string> texts, const std::vector<bool>& kept,
             int columns, std::string& out);

}  // namespace velmora::segment_blocks
