// Splitting an old-style archive into daily segments, with a marker file that tells a finished split
// from an unfinished one after a crash.
#include "history/archive_split.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "history/archive_cells.h"
#include "history/archive_file.h"
#include "history/archive_reader.h"
#include "history/archive_rollover.h"
#include "history/archive_row_order.h"
#include "history/archive_seek.h"
#include "model/file_write.h"

namespace velmora {
namespace {

constexpr std::string_view kSplitExtension = ".split";

std::filesystem::path WithSplit(std::filesystem::path p) {
  p += std::string(kSplitExtension);
  return p;
}

// The time of a line that is a good row under the header; nothing for any other line.
std::optional<CivilSeconds> RowTime(std::string_view line, const ArchiveHeader& header) {
  const std::size_t semi = line.find(';');
  const auto t = ParseRowTime(line.substr(0, semi == std::string_view::npos ? line.size() : semi));
  if (!t || SplitRow(line, {}, {}) != header.size()) return std::nullopt;
  return t;
}

void Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw ArchiveError(
        from, fmt::format("cannot rename {} to {}: {}", from.string(), to.string(), std::strerror(errno)));
}

// A segment name not yet taken in the folder by a segment in any of its states.
std::filesystem::path FreeSegmentName(const std::filesystem::path& folder, CivilSeconds first) {
  const std::string stem = SegmentStem(first);
  std::error_code ec;
  auto taken = [&](const std::filesystem::path& plain) {
    return std::filesystem::exists(plain, ec) || std::filesystem::exists(WithSplit(plain), ec) ||
           std::filesystem::exists(std::filesystem::path(plain).concat(".zst"), ec);
  };
  std::filesystem::path plain = folder / (stem + ".arc");
  for (int n = 1; taken(plain); ++n) plain = folder / fmt::format("{}_{}.arc", stem, n);
  return plain;
}

}  // namespace

void FinishSplit(const std::filesystem::path& live) {
  const std::filesystem::path marker = WithSplit(live);
  const std::filesystem::path folder = SegmentFolder(live);
  std::error_code ec;
  const bool undo = std::filesystem::exists(marker, ec);
  if (std::filesystem::is_directory(folder, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") || !name.ends_with(".arc" + std::string(kSplitExtension))) continue;
      if (undo) {
        std::filesystem::remove(entry.path(), ec);
      } else {
        std::filesystem::path plain = entry.path();
        plain.replace_extension();  // "<stem>.arc.split" -> "<stem>.arc"
        std::filesystem::rename(entry.path(), plain, ec);
      }
    }
    FlushFolder(folder);
  }
  if (undo) {
    // The live file was never replaced; the new one's unfinished temporary file goes too.
    const std::filesystem::path parent = live.parent_path().empty() ? "." : live.parent_path();
    const std::string temp_prefix = "." + marker.filename().string() + ".tmp";
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec))
      if (entry.path().filename().string().starts_with(temp_prefix))
        std::filesystem::remove(entry.path(), ec);
    std::filesystem::remove(marker, ec);
    FlushFolder(parent);
  }
}

SplitResult SplitArchive(const std::filesystem::path& live) {
  FinishSplit(live);  // one a crash stopped, first
  SplitResult result;
  std::optional<RowSpan> first, last;
  {
    ArchiveSeeker seeker(live);
    if (!seeker.header().valid())
      throw ArchiveError(live, "the archive " + live.string() + " has no header line (SystemTime;...)");
    first = seeker.FirstRowFrom(seeker.dataStart(), seeker.size());
    last = seeker.LastRow();
  }
  if (!first || !last || CivilDay(first->time) >= CivilDay(last->time)) return result;
  const int64_t last_day = CivilDay(last->time);
  const std::filesystem::path folder = CreateSegmentFolder(live);

  // The marker: while it exists the split has not taken effect and is undone after a crash.
  const std::filesystem::path marker = WithSplit(live);
  try {
    CreateEmptyFile(marker);
  } catch (const FileWriteError& e) {
    throw ArchiveError(marker, fmt::format("cannot create {}: {}", marker.string(), e.reason()));
  }
  FlushFolder(live.parent_path().empty() ? "." : live.parent_path());
  try {
    LineReader reader(live);
    std::string_view line;
    bool too_long = false;
    reader.Next(line, too_long);
    const ArchiveHeader header(line);
    const std::string header_line = header.line() + "\r\n";
    ArchiveReplacement live_file(marker);
    live_file.Append(header_line);
    std::optional<ArchiveReplacement> segment;
    std::optional<int64_t> segment_day;
    std::optional<CivilSeconds> previous;
    bool in_live = false;
    std::string waiting;  // lines before the first row, kept with it
    auto close_segment = [&] {
      if (segment) segment->Commit();
      segment.reset();
    };
    while (reader.Next(line, too_long)) {
      if (too_long) continue;  // a reader skips it too; it cannot be copied whole
      if (const auto t = RowTime(line, header)) {
        if (previous && *t < *previous)
          throw ArchiveError(live, fmt::format("the archive {} is not split: line {} goes back in time (a "
                                               "clock set back), so its days do not follow one another",
                                               live.string(), reader.line_number()));
        previous = t;
        const int64_t day = CivilDay(*t);
        if (!in_live && day >= last_day) {
          close_segment();
          in_live = true;
        } else if (!in_live && segment_day != day) {
          close_segment();
          const std::filesystem::path plain = FreeSegmentName(folder, *t);
          segment.emplace(WithSplit(plain));
          segment->Append(header_line);
          result.segments.push_back(plain);
          segment_day = day;
        }
        if (in_live) ++result.liveRows;
      }
      if (!in_live && !segment) {
        waiting.append(line).append("\r\n");
        continue;
      }
      ArchiveReplacement& out = in_live ? live_file : *segment;
      if (!waiting.empty()) out.Append(std::exchange(waiting, {}));
      out.Append(line);
      out.Append("\r\n");
    }
    close_segment();
    live_file.Commit();
  } catch (...) {
    FinishSplit(live);  // the marker is still there: every part written is removed
    throw;
  }
  // The split takes effect: the live file keeps the last day; then the segments get their names.
  Rename(marker, live);
  FlushFolder(live.parent_path().empty() ? "." : live.parent_path());
  std::error_code ec;
  std::filesystem::remove(RowOrderPath(live), ec);
  FinishSplit(live);
  return result;
}

}  // namespace velmora
