// Moments as the archive writes them: local civil time in whole seconds, their texts and chart values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/format_settings.h"
#include "model/ports.h"

namespace velmora {

// Local civil time in whole seconds since 30.12.1899 0:00:00, the chart's day zero. Archive
// rows, lab times and export periods are compared in this form: whole date-times, never the
// date and the time of day apart.
using CivilSeconds = int64_t;

inline constexpr CivilSeconds kSecondsPerDay = 86400;

// "12.12.2026" (day, month, year; "." or "-" between them; a two-digit year is taken as 1950..2049)
// as the start of that day. Nothing for a text that is not a valid date.
std::optional<CivilSeconds> ParseArchiveDate(std::string_view text);
// "9:05:07" or "9:05" as seconds since midnight. Nothing for a text that is not a valid time.
std::optional<CivilSeconds> ParseArchiveTimeOfDay(std::string_view text);
// A row's first cell, date "/" time: "12.12.2026/9:05:07".
std::optional<CivilSeconds> ParseRowTime(std::string_view cell);
// Date, blanks, time: "12.12.2026 9:05:07" (the lab times and the tool's periods). A date alone is
// its midnight.
std::optional<CivilSeconds> ParseDateTime(std::string_view text);

// The local civil time of a moment, its milliseconds dropped.
CivilSeconds LocalCivilSeconds(TimePoint t);
// The moment of a local civil time (where a clock change repeats an hour, the C library picks one).
TimePoint LocalTimePoint(CivilSeconds t);
// The chart's date-time value: days since 30.12.1899, the time of day as the fraction.
double DateTimeValue(CivilSeconds t);

// "12.12.2026 9:05:07" in the system's short date and long time formats.
std::string FormatCivil(CivilSeconds t, const FormatSettings& fs = DefaultFormat());
// The first cell of a row written at t: "12.12.2026/9:05:07".
std::string RowTimeText(CivilSeconds t, const FormatSettings& fs = DefaultFormat());

}  // namespace velmora
