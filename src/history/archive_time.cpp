// Civil date-time arithmetic (proleptic Gregorian calendar) and the archive's date and time texts.
#include "history/archive_time.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace velmora {
namespace {

// Days from 1970-01-01 to a civil date (Howard Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, so a leap day is the last
  // day of its shifted year.
  y -= m <= 2;
  // Floor division into 400-year cycles of 146097 days, so negative years land in the right cycle.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The day of the shifted year counted from March 1. Example: March 1 gives 0, January 1 gives
  // (153*10+2)/5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The final offset makes 1970-01-01 day 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

// The inverse of DaysFromCivil: z is split into 400-year cycles, then year of cycle, day of year
// from March 1, and month.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Months counted from March (mp 0..11) go back to 1..12; January and February then belong to the
  // next year, hence the m <= 2 added to the year.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Days from 1970-01-01 back to the chart's day zero, 30.12.1899.
constexpr int64_t kDayZeroFromUnix = -25569;

bool LeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12; ParseArchiveDate checks the month before calling this.
unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Trailing carriage returns are trimmed as well as blanks, so a text cut from a CRLF line still
// parses.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads 1..max_digits decimal digits at s[pos]; advances pos.
bool ReadNumber(std::string_view s, std::size_t& pos, int max_digits, int64_t& value) {
  const std::size_t start = pos;
  value = 0;
  // At most max_digits digits are read.
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && static_cast<int>(pos - start) < max_digits)
    value = value * 10 + (s[pos++] - '0');
  // Fails when no digit was read or a further digit follows. Example: "2026" with 4 digits passes;
  // "12026" fails instead of being cut after four digits.
  return pos > start && (pos == s.size() || s[pos] < '0' || s[pos] > '9');
}

// Moves the count from the Unix day to the chart's day zero. Example: day 0 of the Unix count
// gives 25569 * 86400 = 2209161600 seconds.
CivilSeconds SecondsFromCivilDays(int64_t days_since_unix) {
  return (days_since_unix - kDayZeroFromUnix) * kSecondsPerDay;
}

}  // namespace

std::optional<CivilSeconds> ParseArchiveDate(std::string_view text) {
  const std::string_view s = Trim(text);
  std::size_t pos = 0;
  int64_t day = 0, month = 0, year = 0;
  if (!ReadNumber(s, pos, 2, day)) return std::nullopt;
  // "." and "-" are both allowed, but the second separator must match the first, so "12.12-2026"
  // is refused.
  if (pos >= s.size() || (s[pos] != '.' && s[pos] != '-')) return std::nullopt;
  const char sep = s[pos++];
  if (!ReadNumber(s, pos, 2, month)) return std::nullopt;
  if (pos >= s.size() || s[pos] != sep) return std::nullopt;
  ++pos;
  const std::size_t year_start = pos;
  if (!ReadNumber(s, pos, 4, year) || pos != s.size()) return std::nullopt;
  // Only a year of one or two digits is widened. Example: "26" gives 2026, "75" gives 1975, "5"
  // gives 2005; a three-digit year stays as written.
  if (pos - year_start <= 2) year += year < 50 ? 2000 : 1900;
  if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
  // Refuses days past the month's end, so "29.02.2025" gives nothing.
  if (day > DaysInMonth(year, static_cast<unsigned>(month))) return std::nullopt;
  return SecondsFromCivilDays(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
}

std::optional<CivilSeconds> ParseArchiveTimeOfDay(std::string_view text) {
  const std::string_view s = Trim(text);
  std::size_t pos = 0;
  int64_t h = 0, m = 0, sec = 0;
  if (!ReadNumber(s, pos, 2, h)) return std::nullopt;
  if (pos >= s.size() || s[pos] != ':') return std::nullopt;
  ++pos;
  // Minutes are required and seconds optional. Since one digit suffices, "9:5" is read as 9:05.
  if (!ReadNumber(s, pos, 2, m)) return std::nullopt;
  if (pos < s.size()) {
    if (s[pos] != ':') return std::nullopt;
    ++pos;
    if (!ReadNumber(s, pos, 2, sec)) return std::nullopt;
    if (pos < s.size()) return std::nullopt;
  }
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  return h * 3600 + m * 60 + sec;
}

std::optional<CivilSeconds> ParseRowTime(std::string_view cell) {
  // The first "/" splits the cell; each part is trimmed by its own parser.
  const std::size_t slash = cell.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto date = ParseArchiveDate(cell.substr(0, slash));
  const auto time = ParseArchiveTimeOfDay(cell.substr(slash + 1));
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

std::optional<CivilSeconds> ParseDateTime(std::string_view text) {
  const std::string_view s = Trim(text);
  // The first blank or tab splits the date from the time; the time's parser trims any further
  // blanks.
  const std::size_t blank = s.find_first_of(" \t");
  if (blank == std::string_view::npos) return ParseArchiveDate(s);
  const auto date = ParseArchiveDate(s.substr(0, blank));
  const auto time = ParseArchiveTimeOfDay(s.substr(blank + 1));
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

CivilSeconds LocalCivilSeconds(TimePoint t) {
  // floor rounds moments before the epoch down, so the milliseconds are always dropped toward the
  // past.
  const auto secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  const auto tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  // If the local conversion fails, UTC is tried, then an all-zero tm is used.
  if (localtime_r(&tt, &tm) == nullptr && gmtime_r(&tt, &tm) == nullptr) tm = std::tm{};
  const int64_t days = DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                     static_cast<unsigned>(tm.tm_mday));
  return SecondsFromCivilDays(days) + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

TimePoint LocalTimePoint(CivilSeconds t) {
  // Floor division, so times before day zero still get a time of day in 0..86399.
  const int64_t days = (t >= 0 ? t / kSecondsPerDay : (t - kSecondsPerDay + 1) / kSecondsPerDay);
  const int64_t rest = t - days * kSecondsPerDay;
  const Civil c = CivilFromDays(days + kDayZeroFromUnix);
  std::tm tm{};
  tm.tm_year = static_cast<int>(c.y - 1900);
  tm.tm_mon = static_cast<int>(c.m) - 1;
  tm.tm_mday = static_cast<int>(c.d);
  tm.tm_hour = static_cast<int>(rest / 3600);
  tm.tm_min = static_cast<int>(rest / 60 % 60);
  tm.tm_sec = static_cast<int>(rest % 60);
  // -1 lets mktime work out whether daylight saving applies to that local time.
  tm.tm_isdst = -1;
  return std::chrono::time_point_cast<TimePoint::duration>(
      std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

double DateTimeValue(CivilSeconds t) {
  // The fraction is always the time of day, 0 or more. Example: 129600 seconds gives 1.5; one
  // second before day zero gives -1 + 86399/86400.
  const int64_t days = t >= 0 ? t / kSecondsPerDay : -((-t + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t rest = t - days * kSecondsPerDay;
  return static_cast<double>(days) + static_cast<double>(rest) / kSecondsPerDay;
}

namespace {

std::string DateAndTime(CivilSeconds t, char between, const FormatSettings& fs) {
  const int64_t days = t >= 0 ? t / kSecondsPerDay : -((-t + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t rest = t - days * kSecondsPerDay;
  const Civil c = CivilFromDays(days + kDayZeroFromUnix);
  // Day, month, hour, minute and second are padded to two digits and the year to four. Example: a
  // time of day of 32707 seconds prints as "09:05:07".
  return fmt::format("{:02}{}{:02}{}{:04}{}{}{}{:02}{}{:02}", c.d, fs.DateSeparator, c.m, fs.DateSeparator,
                     c.y, between, rest / 3600, fs.TimeSeparator, rest / 60 % 60, fs.TimeSeparator,
                     rest % 60);
}

}  // namespace

std::string FormatCivil(CivilSeconds t, const FormatSettings& fs) { return DateAndTime(t, ' ', fs); }

// ParseRowTime reads this text back only when the settings' date separator is "." or "-" and the
// time separator is ":".
std::string RowTimeText(CivilSeconds t, const FormatSettings& fs) { return DateAndTime(t, '/', fs); }

}  // namespace velmora
