// Date and time texts in local time, through localtime_r.
#include "model/date_text.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace velmora {
namespace {

// Broken-down local time of a time point (whole seconds, rounded down).
std::tm LocalTm(TimePoint t) {
  // Floors to whole seconds, so 9:05:07.999 prints as 9:05:07. Before the epoch, floor moves to
  // the earlier second instead of toward zero.
  const auto secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  const auto tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  // If local conversion fails, UTC is tried. If that fails too, the zeroed tm prints as
  // "00.01.1900 0:00:00".
  if (localtime_r(&tt, &tm) == nullptr && gmtime_r(&tt, &tm) == nullptr) tm = std::tm{};
  return tm;
}

std::string DateOf(const std::tm& tm, const FormatSettings& fs) {
  return fmt::format("{:02}{}{:02}{}{:04}", tm.tm_mday, fs.DateSeparator, tm.tm_mon + 1, fs.DateSeparator,
                     tm.tm_year + 1900);
}

// The hour has no width, so 9 prints as "9"; minutes and seconds are padded to two digits.
std::string TimeOf(const std::tm& tm, const FormatSettings& fs) {
  return fmt::format("{}{}{:02}{}{:02}", tm.tm_hour, fs.TimeSeparator, tm.tm_min, fs.TimeSeparator,
                     tm.tm_sec);
}

}  // namespace

std::string FormatDate(TimePoint t, const FormatSettings& fs) { return DateOf(LocalTm(t), fs); }

std::string FormatTime(TimePoint t, const FormatSettings& fs) { return TimeOf(LocalTm(t), fs); }

// Both texts come from one conversion, so the date and the time describe the same second.
std::string FormatDateTime(TimePoint t, const FormatSettings& fs) {
  const std::tm tm = LocalTm(t);
  return DateOf(tm, fs) + " " + TimeOf(tm, fs);
}

}  // namespace velmora
