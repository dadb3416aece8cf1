// Column-grouped segment frames: cutting rows into groups of columns and putting them together again.
#include "history/segment_blocks.h"

#include <algorithm>

#include "history/archive_reader.h"
#include "history/binary_fields.h"

namespace velmora::segment_blocks {
namespace {

using binary_fields::Fnv1a;
using binary_fields::GetAt;
using binary_fields::Put;

// rows u32, groups u32, per group first column u32, compressed u32, plain u32, then a digest u64 of
// all before it.
constexpr std::size_t kGroupBytes = 12;
// Content bytes outside the group entries: rows and group count (4 each) and the digest (8); three
// groups give 16 + 3 × 12 = 52 bytes of content, 60 with the magic and size in front.
constexpr std::size_t kFixedBytes = 4 + 4 + 8;
// Caps the group count, so the size check below bounds the loop.
constexpr uint32_t kMaxGroups = 1u << 16;

// The next line of `rows` from `at` without its CR LF (or LF); at moves past it.
std::string_view NextLine(std::string_view rows, std::size_t& at) {
  const std::size_t end = rows.find('\n', at);
  std::string_view line = rows.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  // A last line without "\n" runs to the end of rows, and at ends at rows.size().
  at = end == std::string_view::npos ? rows.size() : end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

// A group closes once its bytes, separators included, reach share; the next cell's column starts
// the following group. The final separator is not looked at, so no group starts past the last
// cell. Example: "a;bb;c;dd;" with 2 groups has share 5 and gives {1, 3}.
std::vector<int> GroupStarts(std::string_view line, std::size_t groups) {
  std::vector<int> starts{1};
  if (groups < 2) return starts;
  const std::size_t share = std::max<std::size_t>(1, line.size() / groups);
  std::size_t group_start = 0;
  int column = 1;
  for (std::size_t pos = 0; pos + 1 < line.size() && starts.size() < groups; ++pos) {
    if (line[pos] != ';') continue;
    ++column;
    if (pos + 1 - group_start >= share) {
      starts.push_back(column);
      group_start = pos + 1;
    }
  }
  return starts;
}

bool CutRows(std::string_view rows, int columns, std::span<const int> starts,
             std::vector<std::string>& texts) {
  texts.assign(starts.size(), {});
  // Column 1 always starts at offset 0, so only the later starts go to SplitRow; the offset of
  // cells[g] in the line is taken as where group g+1 begins.
  const std::span<const int> inner = starts.subspan(1);
  std::vector<std::string_view> cells(inner.size());
  for (std::size_t at = 0; at < rows.size();) {
    const std::string_view line = NextLine(rows, at);
    if (line.empty() || line.back() != ';' || SplitRow(line, inner, cells) != columns) return false;
    std::size_t from = 0;
    for (std::size_t g = 0; g < starts.size(); ++g) {
      const std::size_t to =
          g + 1 < starts.size() ? static_cast<std::size_t>(cells[g].data() - line.data()) : line.size();
      // Each part keeps its trailing separators, so joining a row's parts in order gives the line
      // back.
      texts[g].append(line.substr(from, to - from));
      texts[g] += '\n';
      from = to;
    }
  }
  return true;
}

std::string Descriptor(uint32_t rows, const std::vector<Group>& groups) {
  std::string content;
  Put<uint32_t>(content, rows);
  Put<uint32_t>(content, static_cast<uint32_t>(groups.size()));
  for (const Group& g : groups) {
    Put<uint32_t>(content, g.firstColumn);
    Put<uint32_t>(content, g.compressedBytes);
    Put<uint32_t>(content, g.plainBytes);
  }
  // The digest covers rows, count and every entry, and ReadLayout recomputes it over the same
  // bytes.
  Put<uint64_t>(content, Fnv1a(content));
  std::string frame;
  Put<uint32_t>(frame, kBlockMagic);
  Put<uint32_t>(frame, static_cast<uint32_t>(content.size()));
  return frame + content;
}

std::optional<Layout> ReadLayout(std::string_view bytes, uint64_t max_plain) {
  if (bytes.size() < 8 + kFixedBytes || GetAt<uint32_t>(bytes, 0) != kBlockMagic) return std::nullopt;
  const uint64_t content_bytes = GetAt<uint32_t>(bytes, 4);
  // bytes holds at least 24 here, so the subtraction cannot wrap.
  if (content_bytes < kFixedBytes || content_bytes > bytes.size() - 8) return std::nullopt;
  const std::string_view content = bytes.substr(8, content_bytes);
  const uint32_t count = GetAt<uint32_t>(content, 4);
  // The content size must match the count exactly, so a description with extra or missing entry
  // bytes is rejected before the digest is checked.
  if (count == 0 || count > kMaxGroups || content_bytes != kFixedBytes + uint64_t{count} * kGroupBytes ||
      GetAt<uint64_t>(content, content_bytes - 8) != Fnv1a(content.substr(0, content_bytes - 8)))
    return std::nullopt;
  Layout layout;
  layout.rows = GetAt<uint32_t>(content, 0);
  layout.descriptorBytes = 8 + content_bytes;
  uint64_t compressed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 8 + std::size_t{i} * kGroupBytes;
    Group g{GetAt<uint32_t>(content, e), GetAt<uint32_t>(content, e + 4), GetAt<uint32_t>(content, e + 8)};
    const uint32_t previous = layout.groups.empty() ? 0 : layout.groups.back().firstColumn;
    // First columns must start at 1 and strictly rise, which GroupsFor and Rebuild rely on.
    if ((i == 0 ? g.firstColumn != 1 : g.firstColumn <= previous) || g.plainBytes > max_plain)
      return std::nullopt;
    compressed += g.compressedBytes;
    layout.groups.push_back(g);
  }
  layout.frameBytes = layout.descriptorBytes + compressed;
  return layout;
}

std::vector<bool> GroupsFor(const Layout& layout, std::span<const int> columns) {
  std::vector<bool> kept(layout.groups.size(), columns.empty());
  if (!kept.empty()) kept[0] = true;
  for (const int c : columns) {
    if (c < 1) continue;
    // Example with first columns {1, 5, 9}: column 7 gives upper_bound at 9, so group 1; column 9
    // or beyond gives end, so group 2.
    const auto after = std::upper_bound(layout.groups.begin(), layout.groups.end(), static_cast<uint32_t>(c),
                                        [](uint32_t v, const Group& g) { return v < g.firstColumn; });
    kept[static_cast<std::size_t>(after - layout.groups.begin() - 1)] = true;
  }
  return kept;
}

bool Rebuild(const Layout& layout, std::span<const std::string> texts, const std::vector<bool>& kept,
             int columns, std::string& out) {
  const std::size_t n = layout.groups.size();
  if (texts.size() != n || kept.size() != n || static_cast<int>(layout.groups.back().firstColumn) > columns)
    return false;
  // The separators standing for each group's cells when it is not kept.
  std::vector<std::size_t> widths(n);
  std::size_t size = 0;
  for (std::size_t g = 0; g < n; ++g) {
    // Each group spans up to the next group's first column, the last up to columns; first columns
    // {1, 5, 9} with 12 columns give widths 4, 4 and 4.
    const uint32_t end = g + 1 < n ? layout.groups[g + 1].firstColumn : static_cast<uint32_t>(columns) + 1;
    widths[g] = end - layout.groups[g].firstColumn;
    // An estimate only: kept texts still count their "\n" per row.
    size += kept[g] ? texts[g].size() : widths[g] * layout.rows;
  }
  out.clear();
  out.reserve(size + std::size_t{layout.rows});
  std::vector<std::size_t> at(n, 0);
  for (uint32_t r = 0; r < layout.rows; ++r) {
    for (std::size_t g = 0; g < n; ++g) {
      if (!kept[g]) {
        out.append(widths[g], ';');
        continue;
      }
      const std::size_t end = texts[g].find('\n', at[g]);
      if (end == std::string::npos) return false;
      out.append(texts[g], at[g], end - at[g]);
      at[g] = end + 1;
    }
    out += "\r\n";
  }
  // A kept text with lines left over does not match the layout's rows either.
  for (std::size_t g = 0; g < n; ++g)
    if (kept[g] && at[g] != texts[g].size()) return false;
  return true;
}

}  // namespace velmora::segment_blocks
