// Archive segments of a processor: the live file moved aside at a rollover point (midnight, a size)
// into the processor's segment folder, compressed there off the tick, and the job finished at the
// next start when a crash stopped it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/archive_segment.h"
#include "history/archive_time.h"
#include "model/history_records.h"

namespace velmora {

// The folder of a processor's segments: its archive's path without ".arc" (data/P/Unit1.arc ->
// data/P/Unit1/).
std::filesystem::path SegmentFolder(const std::filesystem::path& archive);
// Creates the segment folder of a live archive when it is not there; throws ArchiveError when it
// cannot be made. Returns the folder.
std::filesystem::path CreateSegmentFolder(const std::filesystem::path& live);
// Good rows of a plain archive, counted in one pass (the count a compressed segment must reach).
int64_t PlainArchiveRows(const std::filesystem::path& plain);

// A segment's name from its first row's time: "2026-12-12_09-00-00" (sorts as the times do).
std::string SegmentStem(CivilSeconds first);
// The time a segment's name gives; nothing for a name of another form.
std::optional<CivilSeconds> SegmentStemTime(std::string_view stem);

// The civil date of a moment as days since day zero (the day a daily rollover or a split cuts at).
int64_t CivilDay(CivilSeconds t);
// Flushes a folder so that a rename in it survives a crash (failures ignored).
void FlushFolder(const std::filesystem::path& folder);

// Whether a row at t starts a new segment: the live file has rows and either t falls on another day
// than its last row (rolloverDaily) or the file has reached rolloverBytes. Only while the writer
// knows the file's rows to be in order (it then knows its last row's time).
bool RollOverDue(const TProcArchive& a, CivilSeconds t);

// Closes the live file: moves it into the segment folder as "<first row's time>.arc" (a rename;
// the folder flushed), asks for its compression off the tick, and starts the live file anew with
// its header; the compressions that failed before are asked for again. Counts `a.rollovers`.
// Throws ArchiveError; the live file then stays as it was.
void RollOver(TProcArchive& a);

// Finishes what a crash left in a segment folder: removes temporary files of unfinished
// compressions, deletes a plain segment whose compressed one reads whole, and asks for the
// compression of every other plain segment; first finishes or undoes a split a crash stopped
// (FinishSplit of the folder's live file). Nothing else when the folder does not exist.
void FinishSegments(const std::filesystem::path& folder, const SegmentCompression& how = {});

// The compressions run off the tick, one after another on a thread of their own. A compression
// that fails (disk full) leaves the plain segment and is asked for again at the next rollover.
namespace segment_jobs {
void Request(const std::filesystem::path& plain, const SegmentCompression& how = {});
// Runs other file work of the archives on the same thread, after what waits; a task whose key waits
// already takes the waiting one's place. What it returns, when not empty, is a failure as
// TakeFailures gives.
void Post(const std::string& key, std::function<std::string()> task);
// Waits until no compression is waiting or running (tests, orderly shutdown).
void WaitIdle();
// What went wrong since the last call, one line per failed compression, for the audit log.
std::vector<std::string> TakeFailures();
}  // namespace segment_jobs

}  // namespace velmora
