// Cutting a large old-style archive into daily segments on request: every day but the last becomes a
// segment of the processor's segment folder (compressed as a rollover's are), the live file keeps the
// last day's rows; a crash at any step loses and doubles nothing once FinishSegments has run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "history/archive_segment.h"

namespace velmora {

// What a split did.
struct SplitResult {
  std::vector<std::filesystem::path> segments;  // the plain segments written, in time order
  int64_t liveRows = 0;                         // rows the live file keeps
};

// Splits the live archive `live` (data/P/Unit1.arc) by the days of its rows, in file order; lines that
// are not good rows stay with the rows around them. The steps: the new live file is written beside it
// as "<live>.split", each day's segment as "<stem>.arc.split" in the segment folder (each written
// beside, flushed and renamed), then "<live>.split" is renamed over the live file (the one moment the
// split takes effect) and the segments get their ".arc" names. Nothing happens for an archive whose
// rows all lie on one day. Throws ArchiveError, leaving the live file as it was, when the file cannot
// be read or written, has no header, or its rows go back in time (a clock set back: the days would
// not follow one another). The station must not be writing the archive meanwhile.
SplitResult SplitArchive(const std::filesystem::path& live);

// Finishes or undoes a split a crash stopped, from what it left: "<live>.split" still there means the
// live file was not replaced, so it and the "*.arc.split" segments are removed; without it the
// segments are renamed to ".arc". Called by FinishSegments.
void FinishSplit(const std::filesystem::path& live);

}  // namespace velmora
