// Timing diagnostics: monotonic stopwatches per part, whole milliseconds, one series point per cycle
// (the latest kMaxDiagPoints kept per part).
#include "history/stage_timing.h"

#include "model/text_codec.h"

namespace velmora {
namespace {

// Names compare case-insensitively and the first match wins; 0 means no part, which ValidPart
// rejects, so the name overloads then do nothing.
int PartByName(const TTimeDiag& diag, std::string_view name) {
  const std::string wanted = LowerUtf8(name);
  for (int i = 1; i <= diag.numOfParts; ++i)
    if (LowerUtf8(diag.NameList[i - 1]) == wanted) return i;
  return 0;
}

bool ValidPart(const TTimeDiag& diag, int part) { return part >= 1 && part <= diag.numOfParts; }

}  // namespace

void setStartTime(TTimeDiag& diag, TimePoint now) { diag.start = now; }

void setStartPartTime(TTimeDiag& diag, int part) {
  // The stopwatch uses the monotonic clock, so changes of the station clock do not bend durations.
  if (ValidPart(diag, part)) diag.SW[part - 1] = std::chrono::steady_clock::now();
}

void setStartPartTime(TTimeDiag& diag, std::string_view name) {
  setStartPartTime(diag, PartByName(diag, name));
}

void setPartTime(TTimeDiag& diag, int part) {
  if (!ValidPart(diag, part)) return;
  const auto elapsed = std::chrono::steady_clock::now() - diag.SW[part - 1];
  // The duration is truncated to whole milliseconds: 1.9 ms is stored as 1.
  diag.TimeList[part - 1] =
      static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void setPartTime(TTimeDiag& diag, std::string_view name) { setPartTime(diag, PartByName(diag, name)); }

void writeSeries(TTimeDiag& diag) { writeSeries(diag, std::chrono::seconds::zero()); }

void writeSeries(TTimeDiag& diag, std::chrono::seconds window) {
  if (diag.mode != 2) return;
  // No window (zero): nothing is too old.
  const TimePoint oldest = window > std::chrono::seconds::zero() ? diag.start - window : TimePoint::min();
  for (int i = 0; i < diag.numOfParts; ++i) {
    auto& series = diag.SeriesList[i];
    series.push_back({diag.start, diag.TimeList[i]});
    while (series.size() > kMaxDiagPoints || series.front().time < oldest) series.pop_front();
  }
  // Set only when points were written, that is in mode 2.
  diag.hasseries = true;
}

}  // namespace velmora
