// Number, date and time texts of table cells and the cleaning of cell texts.
#include "import/cell_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "model/number_text.h"

namespace velmora {

namespace {

std::string DateText(std::chrono::year_month_day d) {
  return fmt::format("{:02}.{:02}.{:04}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                     static_cast<int>(d.year()));
}

std::string TimeText(long long seconds_of_day) {
  // Hours are not padded: 3723 seconds give "1:02:03".
  return fmt::format("{}:{:02}:{:02}", seconds_of_day / 3600, seconds_of_day / 60 % 60, seconds_of_day % 60);
}

}  // namespace

std::string SerialCellText(double serial, SerialKind kind, bool date1904) {
  // Negative, non-finite and too large serials fall back to number text.
  if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return NumberCellText(serial);
  using namespace std::chrono;
  long long day = static_cast<long long>(std::floor(serial));
  long long secs = std::llround((serial - static_cast<double>(day)) * 86400.0);
  // Rounding can reach a whole day: a fraction of 0.9999999 rounds to 86400 seconds, which becomes
  // 0:00:00 of the next day.
  if (secs >= 86400) {
    ++day;
    secs -= 86400;
  }
  std::string date;
  if (!date1904 && day == 60) {
    date = "29.02.1900";
  } else {
    // 1900 system: day 1 is 01.01.1900 up to day 59, after which a phantom 29.02.1900 shifts one.
    const sys_days epoch = date1904   ? sys_days{1904y / 1 / 1}
                           : day < 60 ? sys_days{1899y / 12 / 31}
                                      : sys_days{1899y / 12 / 30};
    // Example: serial 61.25 in the 1900 system counts from 30.12.1899 and gives "01.03.1900
    // 6:00:00" for DateTime.
    date = DateText(year_month_day{epoch + days{day}});
  }
  switch (kind) {
    case SerialKind::Date:
      return date;
    case SerialKind::Time:
      return TimeText(secs);
    case SerialKind::DateTime:
      return date + " " + TimeText(secs);
  }
  // Reached only for a kind value outside the enumerators.
  return date;
}

std::string IsoDateTimeCellText(std::string_view iso) {
  // A field must be exactly len characters, all parsed; only the shape and digits are checked, not
  // the ranges of the values.
  auto num = [&](std::size_t at, std::size_t len, int& out) {
    if (at + len > iso.size()) return false;
    const auto r = std::from_chars(iso.data() + at, iso.data() + at + len, out);
    return r.ec == std::errc() && r.ptr == iso.data() + at + len;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  auto time_at = [&](std::size_t at) {
    return iso.size() == at + 8 && iso[at + 2] == ':' && iso[at + 5] == ':' && num(at, 2, h) &&
           num(at + 3, 2, mi) && num(at + 6, 2, s);
  };
  if (iso.size() >= 10 && iso[4] == '-' && iso[7] == '-' && num(0, 4, y) && num(5, 2, mo) && num(8, 2, d)) {
    const std::string date = fmt::format("{:02}.{:02}.{:04}", d, mo, y);
    if (iso.size() == 10) return date;
    // Any other text after a date, such as a "T" separator, falls through and the input is
    // returned unchanged.
    if (iso[10] == ' ' && time_at(11)) return date + " " + fmt::format("{}:{:02}:{:02}", h, mi, s);
  } else if (time_at(0)) {
    return fmt::format("{}:{:02}:{:02}", h, mi, s);
  }
  return std::string(iso);
}

std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length: 0xxxxxxx one, 110xxxxx two, 1110xxxx three, 11110xxx four; any
  // other lead gives 0.
  const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  if (len == 1) return 1;
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  const auto c1 = static_cast<unsigned char>(text[i + 1]);
  // A two-byte form with lead C0 or C1 would encode an ASCII value.
  if (len == 2 && c < 0xC2) return 0;
  // E0 needs a second byte of at least A0; ED with A0 and above would give surrogates.
  if (len == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return 0;
  // F0 below 90 is overlong; F4 from 90 and leads above F4 pass U+10FFFF.
  if (len == 4 && ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90) || c > 0xF4)) return 0;
  return len;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8SequenceAt(text, i);
    // Empty text is valid; one bad sequence fails the whole text.
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string CleanCellText(std::string_view text, std::size_t max_chars) {
  std::string out;
  // At most four bytes per character are kept, hence the bound.
  out.reserve(std::min(text.size(), max_chars * 4));
  std::size_t chars = 0;
  // max_chars counts characters, not bytes: a bad byte counts as one and becomes "?", and control
  // characters and DEL become spaces, so "a\tb" gives "a b".
  for (std::size_t i = 0; i < text.size() && chars < max_chars; ++chars) {
    const std::size_t len = Utf8SequenceAt(text, i);
    if (len == 0) {
      out += '?';
      ++i;
    } else if (len == 1) {
      const auto c = static_cast<unsigned char>(text[i]);
      out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace velmora
