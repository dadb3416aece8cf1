// Listing of archive segments: each one read whole (damage anywhere listed), its time range from its
// seek table and last frame.
#include "history/archive_segment_list.h"

#include <algorithm>

#include "history/archive_cells.h"
#include "history/archive_reader.h"
#include "history/archive_rollover.h"
#include "history/archive_seek.h"
#include "history/archive_segment.h"

namespace velmora {
namespace {

SegmentSummary Compressed(const std::filesystem::path& path) {
  SegmentSummary s;
  s.path = path;
  s.compressed = true;
  SegmentReader r(path);
  s.rows = r.rows();
  s.fileBytes = r.fileBytes();
  s.plainBytes = r.plainBytes() + static_cast<int64_t>(r.header().line().size()) + 2;
  // The first row's time from the seek table; the last row from the last frame that has rows.
  for (const SegmentFrame& f : r.frames())
    if (f.rows > 0) {
      s.first = f.firstTime;
      break;
    }
  // Every frame is decompressed, as a plain segment is read whole, so that damage anywhere is listed;
  // the last row is that of the last frame with rows.
  std::size_t last = r.frames().size();
  while (last > 0 && r.frames()[last - 1].rows == 0) --last;
  for (std::size_t i = 0; i < r.frames().size(); ++i) {
    const std::string_view text = r.Frame(i);
    if (i + 1 != last) continue;
    ArchiveScan scan(r.header(), LineReader::FromText(text));
    CivilSeconds t = 0;
    std::string_view line;
    while (scan.NextLine(t, line)) s.last = t;
  }
  s.damage = r.damage();
  return s;
}

SegmentSummary Plain(const std::filesystem::path& path) {
  SegmentSummary s;
  s.path = path;
  ArchiveSeeker seeker(path);
  s.fileBytes = s.plainBytes = seeker.size();
  if (const auto first = seeker.FirstRowFrom(seeker.dataStart(), seeker.size())) s.first = first->time;
  if (const auto last = seeker.LastRow()) s.last = last->time;
  s.rows = PlainArchiveRows(path);
  return s;
}

SegmentSummary Summary(const std::filesystem::path& path) {
  try {
    return path.filename().string().ends_with(".zst") ? Compressed(path) : Plain(path);
  } catch (const ArchiveError& e) {
    SegmentSummary s;
    s.path = path;
    s.damage.push_back(e.what());
    return s;
  }
}

}  // namespace

std::vector<SegmentSummary> ListSegments(const std::filesystem::path& folder_or_file) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(folder_or_file, ec)) return {Summary(folder_or_file)};
  if (!std::filesystem::is_directory(folder_or_file, ec))
    throw ArchiveError(folder_or_file, "no segment folder or file " + folder_or_file.string());
  // The files the history's readers take for segments: named by their first row's time.
  std::vector<std::pair<CivilSeconds, std::filesystem::path>> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder_or_file, ec)) {
    const std::string name = entry.path().filename().string();
    const bool compressed = name.ends_with(".arc.zst");
    if (name.starts_with(".") || (!compressed && !name.ends_with(".arc"))) continue;
    if (const auto start = SegmentStemTime(name.substr(0, name.size() - (compressed ? 8 : 4))))
      paths.emplace_back(*start, entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<SegmentSummary> out;
  for (const auto& entry : paths) out.push_back(Summary(entry.second));
  return out;
}

}  // namespace velmora
