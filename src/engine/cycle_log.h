// Writing the engine's error messages to the audit log without ever leaving the tick.
#pragma once

#include <string>

#include "engine/station.h"

namespace velmora {

// Logs text as a system message of type 255 ("Other"). Called while an exception is handled, it
// also traces text followed by the exception's own text. A failure of the log file is reported
// through the notifier's trace; the event itself is already in the event list.
void LogCycleError(Station& st, const std::string& text);

}  // namespace velmora
