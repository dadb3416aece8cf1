// The diagnostics chart of the processor page: its captions, series colours and the points it takes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/history_records.h"
#include "views/snapshot.h"

namespace velmora::views {

inline constexpr std::string_view kDiagChartTitle = "График времени выполнения функций процессора";
inline constexpr std::string_view kDiagValueAxis = "Время выполнения (мс.)";
inline constexpr std::string_view kDiagTimeAxis = "Время просчета процессора";
inline constexpr int kDiagPenWidth = 2;

// Series colour of part 1..10: red, green, black, maroon, navy, aqua, grey, blue, fuchsia, yellow.
Colour DiagPartColour(int part);

// What the chart of the page in front already holds: whose series and up to which point. Every part
// gets its point of a cycle at once, at the cycle's start time, so the first series stands for all.
struct DiagCursor {
  uint64_t processor = 0;  // ElementId value of the processor; 0 for none
  int parts = 0;
  TimePoint last{};        // time of the newest point taken
  std::size_t atLast = 0;  // how many points taken carry that time
};

// The chart's points of a processor's diagnostics. Without a cursor, when the cursor belongs to
// another processor or another set of parts, or when the series went back before the cursor's time
// (a clock set back), the chart starts again from every point kept (reset); otherwise it takes the
// points written since. The cursor is advanced to what the chart now holds.
ChartDelta TakeDiagnostics(const TTimeDiag& diag, uint64_t processor, DiagCursor* cursor);

}  // namespace velmora::views
