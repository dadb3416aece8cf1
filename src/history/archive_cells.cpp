// Archive cells: 15-digit reals, booleans, lists with final commas, safe texts; reading a cell's number.
#include "history/archive_cells.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "model/text_codec.h"

namespace velmora {

ArchiveError::ArchiveError(const std::filesystem::path& path, const std::string& what)
    : std::runtime_error(what), path_(path) {}

std::string SafeCellText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ';') c = ',';
    else if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

void AppendTextCell(std::string& out, std::string_view utf8) {
  bool plain = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80 || c == ';' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  if (plain) out += utf8;
  else out += Utf8ToCp1251(SafeCellText(utf8));
  out += ';';
}

void AppendIntCell(std::string& out, long long value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
  out += ';';
}

void AppendBoolCell(std::string& out, bool value) { out += value ? "True;" : "False;"; }

void AppendArchiveReal(std::string& out, double v, char decimal) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-INF" : "INF";
    return;
  }
  if (v == 0) {
    out += '0';
    return;
  }
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    out.append(buf, r.ptr);
    return;
  }
  // Shortest round-trip digits; when they need more than 15, the value rounded to 15 digits.
  // A shortest form of at most 15 digits is that rounding already.
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  char digits[24];
  int n = 0;
  int exp = 0;
  auto parse = [&](const char* end) {
    n = 0;
    const char* p = buf;
    if (*p == '-') ++p;
    for (; p < end && *p != 'e'; ++p)
      if (*p != '.') digits[n++] = *p;
    exp = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp);
  };
  parse(r.ptr);
  if (n > 15) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    parse(r.ptr);
  }
  while (n > 1 && digits[n - 1] == '0') --n;

  if (v < 0) out += '-';
  if (exp >= -5 && exp < 15) {
    if (exp >= 0) {
      for (int i = 0; i <= exp; ++i) out += i < n ? digits[i] : '0';
      if (n > exp + 1) {
        out += decimal;
        out.append(digits + exp + 1, digits + n);
      }
    } else {
      out += '0';
      out += decimal;
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out.append(digits, digits + n);
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += decimal;
    out.append(digits + 1, digits + n);
  }
  out += 'E';
  char ebuf[8];
  const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, exp);
  out.append(ebuf, er.ptr);
}

void AppendRealCell(std::string& out, double value, char decimal) {
  AppendArchiveReal(out, value, decimal);
  out += ';';
}

std::string ArchiveRealText(double value, char decimal) {
  std::string out;
  AppendArchiveReal(out, value, decimal);
  return out;
}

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

std::optional<double> CellNumber(std::string_view cell) {
  while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  if (cell.empty()) return std::nullopt;
  // Strict real: [-]digits[(,|.)digits][(E|e)[+|-]digits]; the mark is turned into "." for from_chars.
  char buf[64];
  if (cell.size() < sizeof buf) {
    std::size_t i = 0, n = 0;
    bool digit = false;
    if (cell[i] == '-') buf[n++] = cell[i++];
    else if (cell[i] == '+') ++i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') buf[n++] = cell[i++], digit = true;
    if (i < cell.size() && (cell[i] == ',' || cell[i] == '.')) {
      buf[n++] = '.';
      ++i;
      while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') buf[n++] = cell[i++], digit = true;
    }
    if (digit && i < cell.size() && (cell[i] == 'E' || cell[i] == 'e')) {
      buf[n++] = 'e';
      ++i;
      if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) buf[n++] = cell[i++];
      bool exp_digit = false;
      while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') buf[n++] = cell[i++], exp_digit = true;
      if (!exp_digit) digit = false;
    }
    if (digit && i == cell.size()) {
      double v = 0;
      const auto r = std::from_chars(buf, buf + n, v);
      if (r.ec == std::errc() && std::isfinite(v)) return v;
      if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    }
  }
  if (cell.size() == 4 || cell.size() == 5) {
    const std::string lower = LowerAscii(cell);
    if (lower == "true") return 1.0;
    if (lower == "false") return 0.0;
  }
  return std::nullopt;
}

std::string Lower1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b + 32);
    else if (b >= 0xC0 && b <= 0xDF) c = static_cast<char>(b + 32);  // А..Я
    else if (b == 0xA8) c = static_cast<char>(0xB8);                 // Ё
  }
  return out;
}

}  // namespace velmora
