// Writing the engine's error messages to the audit log without ever leaving the tick.
#pragma once

#include <string>
#include <string_view>

#include "engine/station.h"

namespace velmora {

// Logs text as a system message of type 255 ("Other") and puts it in the message list. Called while
// an exception is handled, it also traces text followed by the exception's own text, and the message
// list's line carries that text too. A failure of the log file is reported through the notifier's
// trace; the event itself is already in the event list.
// With TraceOnly only the trace line is written (a failure already reported).
enum class CycleErrorTo { AuditLog, TraceOnly };
void LogCycleError(Station& st, const std::string& text, CycleErrorTo to = CycleErrorTo::AuditLog);

// The message that follows an archive write failure once rows are written again (then the
// application and processor names and "!").
inline constexpr std::string_view kArchiveWritingResumed = "Запись в архив процессора возобновлена:";

}  // namespace velmora
