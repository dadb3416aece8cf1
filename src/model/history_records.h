// Per-processor history records: timing diagnostics and the process archive's state.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/ports.h"

namespace velmora {

struct TProcessor;

// How far back the live series (trends, timing series) and the event list reach in memory; the
// files keep everything. A station setting (StationSetup::liveWindow).
inline constexpr std::chrono::seconds kDefaultLiveWindow = std::chrono::hours(24);

inline constexpr int kMaxDiagParts = 10;
// A station runs for months: each timing series keeps only its latest points.
inline constexpr std::size_t kMaxDiagPoints = 100000;

// One point of a timing series: when, and how many milliseconds a part took.
struct DiagPoint {
  TimePoint time;
  int32_t ms = 0;
};

// Timing diagnostics of the cycle stages of one processor.
struct TTimeDiag {
  std::array<std::chrono::steady_clock::time_point, kMaxDiagParts> SW{};  // stopwatch starts
  uint8_t mode = 2;  // 2 records the measurements into the series, 0 records nothing
  bool hasseries = false;
  TimePoint start{};
  std::array<std::deque<DiagPoint>, kMaxDiagParts> SeriesList;  // at most kMaxDiagPoints each
  int32_t numOfParts = 3;
  std::array<std::string, kMaxDiagParts> NameList{"Part1", "Part2", "Part3", "Part4", "Part5",
                                                   "Part6", "Part7", "Part8", "Part9", "Part10"};
  std::array<int32_t, kMaxDiagParts> TimeList{};
};

// The processor's diagnostics as a processor sets them up: four named stages, recording.
TTimeDiag ProcessorTimeDiag();

// The process archive of one processor: where its file is and what it was set up with.
struct TProcArchive {
  std::string archName;  // full path of the archive file
  std::string procName;  // processor name given at set-up; names the file and prefixes columns
  bool inited = false;
  bool writed = false;
  std::string oldArchFileName;  // another archive file being read
  TProcessor* p = nullptr;
  // What the writer knows of its file, so that a row costs no header read-back: the header line
  // (Windows-1251) built for `layout` (the structure it describes), and the file's size after the
  // last write (-1: unknown, read the header back before appending).
  std::string header;
  std::vector<int32_t> layout;
  int64_t knownSize = -1;
  // What is known of the order of the rows' times, so that a look-up by time may bisect: the first
  // `orderedSize` bytes of the file (-1: nothing checked yet) hold rows whose times never go back,
  // the last of them at `lastRowTime` (seconds; none when `hasRows` is false). `outOfOrder` once a
  // row earlier than the one before it was seen (a clock set back): look-ups then read row by row.
  // `linesInOrder` while every line whose first cell is a time (bad rows too) has kept to the order,
  // the last at `lastLineTime`: the bisection's probes may then read a line's first cell only.
  // Kept up to date by the writer and by the look-ups, which is why it may change in a const archive.
  struct RowOrder {
    int64_t orderedSize = -1;
    int64_t lastRowTime = 0;
    bool hasRows = false;
    bool outOfOrder = false;
    int64_t lastLineTime = INT64_MIN;
    bool linesInOrder = true;
  };
  mutable RowOrder order;
  // Set while appending rows fails (disk full, write refused), so that the failure is reported
  // once and its end once.
  bool writeFailing = false;
  // When the live file is closed and moved into the segment folder: at the first row of a new day,
  // and once the file has this many bytes (0: never). Off in the record; the station sets them from
  // its settings (StationSettings) when it binds the archive.
  bool rolloverDaily = false;
  int64_t rolloverBytes = 0;
  // Rollovers done so far, so that the station knows when to look at the segments' retention.
  int64_t rollovers = 0;
};

}  // namespace velmora
