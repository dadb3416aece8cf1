// A processor's history over its segments and live file: the parts from the folder's names, the
// header, and the rows of every part in order under one header.
#include "history/archive_history.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "history/archive_cells.h"
#include "history/archive_file.h"
#include "history/archive_rollover.h"

namespace velmora {
namespace {

constexpr std::string_view kPlainExtension = ".arc";
// Names are tested against this longer extension first, because "x.arc.zst" does not end in
// ".arc".
constexpr std::string_view kCompressedExtension = ".arc.zst";

// Adds a part's report to the history's: its line numbers as they are, the part named in each reason.
void AddPart(ArchiveReadReport& to, const ArchiveReadReport& part, std::string_view where,
             int64_t line_offset) {
  // Works on a copy, so the part's own report keeps its reasons unnamed.
  ArchiveReadReport named = part;
  if (!where.empty())
    for (auto& issue : named.issues) issue.reason += fmt::format(" ({})", where);
  to.Append(named, line_offset);
}

}  // namespace

// ---- ArchiveHistory ----

ArchiveHistory ArchiveHistory::OfArchive(const std::filesystem::path& live) {
  ArchiveHistory h;
  h.name_ = live;
  const std::filesystem::path folder = SegmentFolder(live);
  std::error_code ec;
  // By stem: a plain segment and its compressed copy are one part, read from the plain file until
  // its compression is checked and the plain file deleted.
  std::map<std::string, HistoryPart> segments;
  // A missing or unreadable segment folder leaves only the live file, if any.
  if (std::filesystem::is_directory(folder, ec))
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      const bool compressed = name.ends_with(kCompressedExtension);
      // Hidden names and files with neither extension are ignored.
      if (name.starts_with(".") || (!compressed && !name.ends_with(kPlainExtension))) continue;
      const std::string stem =
          name.substr(0, name.size() - (compressed ? kCompressedExtension : kPlainExtension).size());
      const auto start = SegmentStemTime(stem);
      if (!start) continue;
      // The map is keyed by stem so a plain file and its compressed copy form one part. Whichever
      // entry comes first, the plain file ends up chosen.
      auto [it, inserted] = segments.try_emplace(stem, HistoryPart{entry.path(), compressed, false, start});
      if (!inserted && !compressed) it->second = HistoryPart{entry.path(), false, false, start};
    }
  for (auto& [stem, part] : segments) h.parts_.push_back(std::move(part));
  // Names sort as their times do; a second segment of the same second carries "_1" after the time.
  std::stable_sort(h.parts_.begin(), h.parts_.end(),
                   [](const HistoryPart& a, const HistoryPart& b) { return *a.start < *b.start; });
  // The live file goes last with no start, which PartAt and PartsFor read as "after every
  // segment".
  if (std::filesystem::exists(live, ec)) h.parts_.push_back(HistoryPart{live, false, true, std::nullopt});
  return h;
}

ArchiveHistory ArchiveHistory::OfPath(const std::filesystem::path& folder_or_file) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder_or_file, ec)) {
    std::filesystem::path folder = folder_or_file;
    if (!folder.has_filename()) folder = folder.parent_path();  // "data/P/Unit1/"
    std::filesystem::path live = folder;
    live += kPlainExtension;
    ArchiveHistory h = OfArchive(live);
    // Messages name what the user gave, not the derived live path.
    h.name_ = folder_or_file;
    return h;
  }
  ArchiveHistory h;
  h.name_ = folder_or_file;
  // A lone file is never marked live, even when it is the live archive.
  h.parts_.push_back(
      HistoryPart{folder_or_file, folder_or_file.filename().string().ends_with(".zst"), false, std::nullopt});
  return h;
}

// Example with segment starts 10 and 20 then the live file: t=25 passes both starts and reaches
// the live file (2), t=15 stops at 20 (0), and t=5 stops at once (0).
std::size_t ArchiveHistory::PartAt(CivilSeconds t) const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const auto& start = parts_[i].start;
    if (start && *start > t) break;
    at = i;
  }
  return at;
}

std::pair<std::size_t, std::size_t> ArchiveHistory::PartsFor(std::optional<CivilSeconds> from,
                                                             std::optional<CivilSeconds> to) const {
  // first is the last segment starting at or before from; last is the first segment starting at or
  // after to, exclusive. With starts 10, 20, 30 and then live, from=25 and to=30 give [1, 2).
  std::size_t first = 0;
  std::size_t last = parts_.size();
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const auto& start = parts_[i].start;
    if (!start) break;  // the live file: its rows follow every segment's
    if (from && *start <= *from) first = i;
    if (to && *start >= *to) {
      last = i;
      break;
    }
  }
  // The max keeps the range from being inverted.
  return {first, std::max(first, last)};
}

ArchiveHeader ArchiveHistory::Header() const {
  // Tried from newest to oldest. A part that throws ArchiveError or has no valid header passes the
  // look-up to the next older one.
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
    try {
      if (it->compressed) {
        SegmentReader r(it->file);
        if (r.header().valid()) return r.header();
      } else if (const auto line = ReadFirstLine(it->file)) {
        ArchiveHeader header(*line);
        if (header.valid()) return header;
      }
    } catch (const ArchiveError&) {
      // the next older part may read
    }
  }
  return {};
}

// ---- HistoryScan ----

HistoryScan::HistoryScan(const ArchiveHistory& history, std::optional<CivilSeconds> from,
                         std::optional<CivilSeconds> to)
    : history_(history), from_(from), to_(to) {
  // A single plain file is opened here, so its errors surface from the constructor. Setting both
  // indices to 1 stops Advance from opening anything else.
  if (history.plainFile()) {
    // One file: its own header, report and errors, as ArchiveScan gives them.
    scan_.emplace(history.parts()[0].file);
    header_ = scan_->header();
    next_part_ = end_part_ = 1;
    return;
  }
  // Other histories open no part until the first NextRow or NextLine.
  std::tie(next_part_, end_part_) = history.PartsFor(from, to);
  header_ = history.Header();
}

void HistoryScan::Want(std::vector<int> columns) {
  wanted_ = std::move(columns);
  // With a part already open the new columns apply at once; otherwise OpenPart and Advance apply
  // them.
  if (scan_) ApplyWant();
}

std::vector<int> HistoryScan::PartColumns(const ArchiveHeader& part) const {
  std::vector<int> columns;
  // For NextLine under a different header, every history column is picked so the line can be
  // rebuilt whole.
  if (lines_ && !same_header_) {
    columns.resize(static_cast<std::size_t>(header_.size()));
    for (int c = 1; c <= header_.size(); ++c) columns[static_cast<std::size_t>(c - 1)] = c;
  } else {
    columns = wanted_;
  }
  // Cells by name: this part's column of each of the history's columns.
  if (!same_header_)
    for (int& c : columns) c = c > 0 && c <= header_.size() ? part.Find(header_.name(c)) : 0;
  return columns;
}

void HistoryScan::ApplyWant() { scan_->Want(PartColumns(scan_->header())); }

void HistoryScan::OpenPart(const HistoryPart& part) {
  where_ = part.file.filename().string();
  try {
    if (!part.compressed) {
      sparse_ = false;
      scan_.emplace(part.file);
      same_header_ = scan_->header().line() == header_.line();
      ApplyWant();
      return;
    }
    segment_.emplace(part.file);
  } catch (const ArchiveError& e) {
    report_.damage.push_back(e.what());
    return;
  }
  // Damage found while opening the segment is reported once here. seen_damage_ marks it so Advance
  // adds only later damage.
  report_.damage.insert(report_.damage.end(), segment_->damage().begin(), segment_->damage().end());
  report_.lostRows += segment_->lostRows();
  seen_damage_ = segment_->damage().size();
  same_header_ = segment_->header().line() == header_.line();
  next_frame_ = 0;
  end_frame_ = segment_->frames().size();
  // Frames are narrowed only when the segment's rows are in order. The trailing frames whose first
  // time is at or after to are dropped, but at least one frame is kept.
  if (segment_->rowsInOrder()) {
    if (from_) {
      const std::size_t at = segment_->FrameFor(*from_);
      if (at < end_frame_) next_frame_ = at;
    }
    if (to_)
      while (end_frame_ > next_frame_ + 1 && segment_->frames()[end_frame_ - 1].firstTime >= *to_)
        --end_frame_;
  }
}

bool HistoryScan::Advance() {
  for (;;) {
    if (segment_ && next_frame_ < end_frame_) {
      const std::size_t i = next_frame_++;
      // Rows wanted cell by cell need only the groups of columns holding those cells.
      sparse_ = !lines_ && !wanted_.empty();
      const std::string_view text =
          segment_->Frame(i, sparse_ ? PartColumns(segment_->header()) : std::vector<int>{});
      // New damage from this frame means its rows are counted as lost and the frame is skipped.
      if (segment_->damage().size() > seen_damage_) {
        report_.damage.insert(report_.damage.end(),
                              segment_->damage().begin() + static_cast<std::ptrdiff_t>(seen_damage_),
                              segment_->damage().end());
        report_.lostRows += segment_->frames()[i].rows;
        seen_damage_ = segment_->damage().size();
        continue;
      }
      scan_.emplace(segment_->header(), LineReader::FromText(text));
      // Frames are numbered from 1 in reports.
      where_ = fmt::format("{} frame {}", segment_->path().filename().string(), i + 1);
      ApplyWant();
      return true;
    }
    segment_.reset();
    if (next_part_ >= end_part_) return false;
    OpenPart(history_.parts()[next_part_++]);
    // A plain part opens a scan directly. A compressed part loops back to its frames, and a failed
    // part to the next part.
    if (scan_) return true;
  }
}

void HistoryScan::CloseScan() {
  // Line numbers stay those of each part; reasons are named by part except for a lone plain file.
  AddPart(report_, scan_->report(), history_.plainFile() ? std::string_view() : where_, 0);
  scan_.reset();
}

bool HistoryScan::NextRow(CivilSeconds& time, std::span<const std::string_view>& cells) {
  for (;;) {
    if (!scan_ && !Advance()) return false;
    if (scan_->NextRow(time, cells)) return true;
    CloseScan();
  }
}

bool HistoryScan::NextLine(CivilSeconds& time, std::string_view& line) {
  if (!lines_) {
    // A sparse frame lacks the other cells, so whole lines cannot follow cells.
    if (scan_ && sparse_) throw std::logic_error("HistoryScan: whole lines asked for after cells");
    lines_ = true;
    // Reapplied so a differing-header part hands out every column.
    if (scan_) ApplyWant();
  }
  for (;;) {
    if (!scan_ && !Advance()) return false;
    if (same_header_) {
      if (scan_->NextLine(time, line)) return true;
    } else if (std::span<const std::string_view> cells; scan_->NextRow(time, cells)) {
      line_.clear();
      for (std::string_view cell : cells) {
        line_ += cell;
        line_ += ';';
      }
      line = line_;
      return true;
    }
    CloseScan();
  }
}

const ArchiveReadReport& HistoryScan::report() {
  // Includes the open scan's report so far without closing that scan; the reference is only good
  // until the next call.
  merged_ = report_;
  if (scan_) AddPart(merged_, scan_->report(), history_.plainFile() ? std::string_view() : where_, 0);
  return merged_;
}

}  // namespace velmora
