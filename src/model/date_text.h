// Date and time texts in the system's short date (dd.MM.yyyy) and long time (H:mm:ss) formats.
#pragma once

#include <string>

#include "model/format_settings.h"
#include "model/ports.h"

namespace velmora {

// "12.12.2026": day and month with two digits, year with four, in local time.
std::string FormatDate(TimePoint t, const FormatSettings& fs = DefaultFormat());

// "9:05:07": hour without a leading zero, minutes and seconds with two digits, in local time.
std::string FormatTime(TimePoint t, const FormatSettings& fs = DefaultFormat());

// Date, a blank and time: "12.12.2026 9:05:07".
std::string FormatDateTime(TimePoint t, const FormatSettings& fs = DefaultFormat());

}  // namespace velmora
