// Timing diagnostics of a processor's cycle stages: stopwatches and their series.
#pragma once

#include <chrono>
#include <string_view>

#include "model/history_records.h"
#include "model/ports.h"

namespace velmora {

// Starts the current cycle at `now`.
void setStartTime(TTimeDiag& diag, TimePoint now);
// Resets and starts the stopwatch of a part (1..numOfParts); other numbers do nothing.
void setStartPartTime(TTimeDiag& diag, int part);
// Same, by part name (case-insensitive); an unknown name does nothing.
void setStartPartTime(TTimeDiag& diag, std::string_view name);
// Stops a part's stopwatch and stores its whole milliseconds in TimeList.
void setPartTime(TTimeDiag& diag, int part);
void setPartTime(TTimeDiag& diag, std::string_view name);
// When recording (mode 2), adds (start, duration) to every part's series; a series keeps at most
// kMaxDiagPoints, and with a window only the points of the last `window` before start, dropping the
// oldest.
void writeSeries(TTimeDiag& diag);
void writeSeries(TTimeDiag& diag, std::chrono::seconds window);

}  // namespace velmora
