// The diagnostics chart's series: every kept point once, then only the new ones.
#include "views/diagnostics_chart.h"

#include <algorithm>
#include <chrono>

namespace velmora::views {
namespace {

// Converts a time point to seconds since its clock's epoch at millisecond resolution, keeping
// fractions: 1500 ms after the epoch gives 1.5.
double Seconds(TimePoint t) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count()) /
         1000.0;
}

}  // namespace

Colour DiagPartColour(int part) {
  static constexpr Colour kColours[kMaxDiagParts] = {
      Colour::Rgb(255, 0, 0),   Colour::Rgb(0, 128, 0),   Colour::Rgb(0, 0, 0),     Colour::Rgb(128, 0, 0),
      Colour::Rgb(0, 0, 128),   Colour::Rgb(0, 255, 255), Colour::Rgb(128, 128, 128), Colour::Rgb(0, 0, 255),
      Colour::Rgb(255, 0, 255), Colour::Rgb(255, 255, 0)};
  // Any part outside 1..kMaxDiagParts, such as part 0, gets black instead of reading outside the
  // table.
  return part >= 1 && part <= kMaxDiagParts ? kColours[part - 1] : Colour::Rgb(0, 0, 0);
}

ChartDelta TakeDiagnostics(const TTimeDiag& diag, uint64_t processor, DiagCursor* cursor) {
  // A negative part count gives no series, and a count above kMaxDiagParts is cut to it. The
  // clamped count is what the cursor records, so a change in it forces a reset.
  const int parts = std::clamp(diag.numOfParts, 0, kMaxDiagParts);
  const auto& first = diag.SeriesList[0];
  ChartDelta delta;
  delta.reset = !cursor || cursor->processor != processor || cursor->parts != parts ||
                (!first.empty() && first.back().time < cursor->last);
  // On a reset every point of the first series counts as fresh, so each part takes its whole
  // series.
  std::size_t fresh = first.size();
  if (!delta.reset) {
    // Newer than the cursor, then those at its time beyond the ones already taken.
    auto it = first.rbegin();
    std::size_t newer = 0, same = 0;
    for (; it != first.rend() && it->time > cursor->last; ++it) ++newer;
    for (; it != first.rend() && it->time == cursor->last; ++it) ++same;
    // Example: the cursor holds time T with atLast 2, and the first series ends T, T, T, T+1, T+2.
    // Then newer is 2, same is 3 and fresh is 2 + 1 = 3. When same is not above atLast, only the
    // newer points count.
    fresh = newer + (same > cursor->atLast ? same - cursor->atLast : 0);
  }
  delta.series.resize(static_cast<std::size_t>(parts));
  for (int p = 0; p < parts; ++p) {
    ChartSeries& s = delta.series[static_cast<std::size_t>(p)];
    s.title = diag.NameList[static_cast<std::size_t>(p)];
    s.colour = DiagPartColour(p + 1);
    const auto& points = diag.SeriesList[static_cast<std::size_t>(p)];
    // Each part takes the same count from its own end, capped at its size, so a shorter series
    // gives all it has.
    const std::size_t take = std::min(fresh, points.size());
    s.points.reserve(take);
    for (auto it = points.end() - static_cast<std::ptrdiff_t>(take); it != points.end(); ++it)
      s.points.push_back({Seconds(it->time), static_cast<double>(it->ms)});
  }
  if (cursor) {
    // The next cursor is taken from the first series as it stands now, not from the points just
    // handed over.
    DiagCursor next{processor, parts, {}, 0};
    if (!first.empty()) {
      next.last = first.back().time;
      for (auto it = first.rbegin(); it != first.rend() && it->time == next.last; ++it) ++next.atLast;
    } else if (!delta.reset) {
      next.last = cursor->last;
      next.atLast = cursor->atLast;
    }
    *cursor = next;
  }
  return delta;
}

}  // namespace velmora::views
