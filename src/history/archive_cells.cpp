// Archive cells: 15-digit reals, booleans, lists with final commas, safe texts; reading a cell's number.
#include "history/archive_cells.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "model/number_text.h"
#include "model/text_codec.h"

namespace velmora {

ArchiveError::ArchiveError(const std::filesystem::path& path, const std::string& what)
    : std::runtime_error(what), path_(path) {}

// Characters are replaced one for one, so the length is kept: "a;b\r\n" becomes "a,b  ".
std::string SafeCellText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ';')
      c = ',';
    else if (c == '\r' || c == '\n')
      c = ' ';
  }
  return out;
}

// Text of bytes below 0x80 with no ';', CR or LF is copied unchanged; any other text is made safe
// and converted to Windows-1251.
void AppendTextCell(std::string& out, std::string_view utf8) {
  bool plain = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80 || c == ';' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  if (plain)
    out += utf8;
  else
    out += Utf8ToCp1251(SafeCellText(utf8));
  out += ';';
}

void AppendIntCell(std::string& out, long long value) {
  char buf[24];
  // 24 bytes hold any long long in decimal (at most 20 characters with the sign), so to_chars
  // cannot run short.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
  out += ';';
}

void AppendBoolCell(std::string& out, bool value) { out += value ? "True;" : "False;"; }

void AppendRealCell(std::string& out, double value, char decimal) {
  AppendArchiveReal(out, value, decimal);
  out += ';';
}

// An empty list writes `slots` zeros; a non-empty one writes exactly its own elements whatever
// slots is, e.g. {3, -1} gives "3,-1,;". The 16-byte buffer holds any int32_t.
void AppendIntListCell(std::string& out, std::span<const int32_t> values, int slots) {
  char buf[16];
  if (values.empty()) {
    for (int i = 0; i < slots; ++i) out += "0,";
  }
  for (int32_t v : values) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    out += ',';
  }
  out += ';';
}

void AppendRealListCell(std::string& out, std::span<const double> values, int slots) {
  if (values.empty()) {
    for (int i = 0; i < slots; ++i) out += "0,";
  }
  // The elements are separated by ",", so a decimal comma would make "1,5,2,5," unreadable:
  // reals inside lists always take the "." mark.
  for (double v : values) {
    AppendArchiveReal(out, v, '.');
    out += ',';
  }
  out += ';';
}

// std::to_string takes the uint8_t as a number, so code 7 is written "7", not as a character.
void AppendCodeListCell(std::string& out, std::span<const uint8_t> values, int slots) {
  if (values.empty()) {
    for (int i = 0; i < slots; ++i) out += "0,";
  }
  for (uint8_t v : values) {
    out += std::to_string(v);
    out += ',';
  }
  out += ';';
}

namespace {

// A decimal "[-]digits[.digits][e[+-]digits]" of at most 15 significant digits and a power of ten
// within 1e22 is m * 10^e or m / 10^e of two exact doubles: one correctly rounded operation.
std::optional<double> ExactDecimal(std::string_view s) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  uint64_t mantissa = 0;
  int digits = 0;
  int exponent = 0;
  bool fraction = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros add no significant digit, but after the mark each still lowers the exponent:
      // "0.005" gives mantissa 5 and exponent -3.
      if (mantissa == 0 && c == '0') {
        if (fraction) --exponent;
        continue;
      }
      // Up to 15 digits stay below 2^53, so the mantissa is an exact double; a sixteenth hands the
      // case to from_chars.
      if (++digits > 15) return std::nullopt;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (fraction) --exponent;
    } else if (c == '.' && !fraction) {
      fraction = true;
    } else {
      break;
    }
  }
  if (i < s.size()) {
    // Only an 'e' with at least one character after it may follow the digits; the caller has
    // already turned E into e.
    if (s[i] != 'e' || i + 1 >= s.size()) return std::nullopt;
    ++i;
    bool exp_negative = false;
    if (s[i] == '-' || s[i] == '+') exp_negative = s[i++] == '-';
    int e = 0;
    for (; i < s.size(); ++i) {
      // Further digits once e passes 1000 give up before the int can overflow.
      if (s[i] < '0' || s[i] > '9' || e > 1000) return std::nullopt;
      e = e * 10 + (s[i] - '0');
    }
    exponent += exp_negative ? -e : e;
  }
  // Zero needs no range check, so "0e500" and "-0.0" give signed zero.
  if (mantissa == 0) return negative ? -0.0 : 0.0;
  // Powers of ten beyond 1e22 are not exact doubles, so these cases fall back to from_chars.
  if (exponent < -22 || exponent > 22) return std::nullopt;
  double v = static_cast<double>(mantissa);
  v = exponent < 0 ? v / kPow10[-exponent] : v * kPow10[exponent];
  return negative ? -v : v;
}

// Every form CellNumber takes, through a normalised copy and from_chars.
std::optional<double> SlowCellNumber(std::string_view cell) {
  while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  // Blanks at both ends are dropped first, so " 12,5 " reads as 12.5.
  if (cell.empty()) return std::nullopt;
  // Strict real: [-]digits[(,|.)digits][(E|e)[+|-]digits]; the mark is turned into "." for from_chars.
  char buf[64];
  // A cell of 64 bytes or more skips the real parse and, being too long for True/False as well,
  // gives nothing.
  if (cell.size() < sizeof buf) {
    std::size_t i = 0, n = 0;
    bool digit = false;
    if (cell[i] == '-')
      buf[n++] = cell[i++];
    else if (cell[i] == '+')
      ++i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') buf[n++] = cell[i++], digit = true;
    if (i < cell.size() && (cell[i] == ',' || cell[i] == '.')) {
      buf[n++] = '.';
      ++i;
      while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') buf[n++] = cell[i++], digit = true;
    }
    // An exponent needs digits before it and at least one after its sign: "1E" and "1E+" clear
    // digit and are no number.
    if (digit && i < cell.size() && (cell[i] == 'E' || cell[i] == 'e')) {
      buf[n++] = 'e';
      ++i;
      if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) buf[n++] = cell[i++];
      bool exp_digit = false;
      while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') buf[n++] = cell[i++], exp_digit = true;
      if (!exp_digit) digit = false;
    }
    // The whole cell must be consumed, so "12,5x" is no number; the exact path is tried before
    // from_chars rounds the rest.
    if (digit && i == cell.size()) {
      if (const auto fast = ExactDecimal(std::string_view(buf, n))) return fast;
      double v = 0;
      const auto r = std::from_chars(buf, buf + n, v);
      if (r.ec == std::errc() && std::isfinite(v)) return v;
      // An overflow such as "1e400" gives nothing; other failures fall through to the True/False
      // check.
      if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    }
  }
  // Only four- or five-character cells can be True/False, in any letter case: "TRUE" gives 1.
  if (cell.size() == 4 || cell.size() == 5) {
    const std::string lower = LowerAscii(cell);
    if (lower == "true") return 1.0;
    if (lower == "false") return 0.0;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Eight ASCII digits in a little-endian word, and their value (the SWAR method of fast_float).
bool EightDigits(uint64_t x) {
  // Called on a word copied with memcpy from unaligned text; true only when all eight bytes are
  // '0' to '9'.
  return (((x & 0xF0F0F0F0F0F0F0F0) | (((x + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
          0x3333333333333333);
}

// The first byte becomes the most significant digit: "12345678" gives 12345678.
uint32_t EightDigitValue(uint64_t x) {
  x -= 0x3030303030303030;
  x = (x * 10) + (x >> 8);
  x = (((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
      32;
  return static_cast<uint32_t>(x);
}

}  // namespace

// A cell the fast pass cannot settle, such as one with blanks, '+', "True" or more than 19 digits,
// is parsed again from its start by SlowCellNumber.
bool ReadCellNumber(std::string_view cell, double& out) {
  // The forms the writer produces ("-12,5", "1,5E-7") in one pass when the value is exact: at most
  // 19 digits whose number is within 2^53 and a power of ten within 1e22 (one rounding).
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = cell.data();
  const char* const end = p + cell.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int digits = 0;
  int exponent = 0;
  bool exact = true;
  auto digit_run = [&]() {
    const char* start = p;
    uint64_t word = 0;
    // Eight digits are taken per step while eight bytes remain; the rest go one by one.
    while (end - p >= 8 && (std::memcpy(&word, p, 8), EightDigits(word))) {
      // Nineteen digits always fit uint64_t and twenty may not, so a longer run leaves the fast
      // pass.
      if (digits + 8 > 19) return exact = false, 0;
      mantissa = mantissa * 100000000 + EightDigitValue(word);
      digits += 8;
      p += 8;
    }
    for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p) {
      if (++digits > 19) return exact = false, 0;
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    return static_cast<int>(p - start);
  };
  digit_run();
  // Fraction digits lower the exponent by their count: "-12,5" gives mantissa 125, exponent -1 and
  // -12.5.
  if (exact && p != end && (*p == ',' || *p == '.')) {
    ++p;
    exponent -= digit_run();
  }
  // end - p >= 2 requires at least one character after the E before the exponent is read.
  if (exact && digits > 0 && p != end && (*p == 'E' || *p == 'e') && end - p >= 2) {
    ++p;
    const bool exp_negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int e = 0;
    const char* start = p;
    // The loop stops once e reaches 1000; a longer exponent then leaves p short of end and the
    // slow path decides.
    for (; p != end && static_cast<unsigned>(*p - '0') < 10 && e < 1000; ++p) e = e * 10 + (*p - '0');
    if (p == start) exact = false;
    exponent += exp_negative ? -e : e;
  }
  // A mantissa above 2^53 may not be exact, so it goes the slow way; "1,5E-7" is 15 / 1e8, one
  // rounding.
  if (exact && digits > 0 && p == end && mantissa <= (uint64_t{1} << 53)) {
    if (mantissa == 0) {
      out = negative ? -0.0 : 0.0;
      return true;
    }
    if (exponent >= -22 && exponent <= 22) {
      double v = static_cast<double>(mantissa);
      v = exponent < 0 ? v / kPow10[-exponent] : v * kPow10[exponent];
      out = negative ? -v : v;
      return true;
    }
  }
  const auto slow = SlowCellNumber(cell);
  if (slow) out = *slow;
  return slow.has_value();
}

std::optional<double> CellNumber(std::string_view cell) {
  double v = 0;
  if (ReadCellNumber(cell, v)) return v;
  return std::nullopt;
}

// Bytes 0xC0..0xDF move up 32 and 0xA8 becomes 0xB8; every other byte is kept, so the length is
// unchanged.
std::string Lower1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z')
      c = static_cast<char>(b + 32);
    else if (b >= 0xC0 && b <= 0xDF)
      c = static_cast<char>(b + 32);  // А..Я
    else if (b == 0xA8)
      c = static_cast<char>(0xB8);  // Ё
  }
  return out;
}

}  // namespace velmora
