// Writing numbers as text: every form of a real the system writes, from one decimal decomposition
// and one general notation, and integers and lists.
#include "model/number_text.h"

#include <charconv>
#include <cmath>

namespace velmora {
namespace {

// The decimal digits of a finite |v| > 0: d[0] d[1] ... d[n-1] with d[0] at 10^exp.
struct Digits {
  char d[32];
  int n = 0;
  int exp = 0;
};

// The shortest digits that read back to v (precision 0), or `precision` significant digits
// rounded from v's exact binary value.
Digits DecimalDigits(double v, int precision = 0) {
  char buf[48];
  const double a = std::fabs(v);
  const auto r = precision > 0
                     ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision - 1)
                     : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  Digits x;
  const char* p = buf;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') x.d[x.n++] = *p;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, x.exp);
  return x;
}

// Keeps at most `keep` digits, the rest rounded half away from zero on these decimal digits; a carry
// out of the first digit leaves "1" one power of ten up. Nothing is kept for a negative `keep`.
void RoundDigits(Digits& x, int keep) {
  if (keep >= x.n) return;
  if (keep < 0) {
    x.n = 0;
    return;
  }
  const bool up = x.d[keep] >= '5';
  x.n = keep;
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && x.d[i] == '9') x.d[i--] = '0';
  if (i >= 0) {
    ++x.d[i];
    return;
  }
  x.d[0] = '1';
  x.n = 1;
  ++x.exp;
}

void DropTrailingZeros(Digits& x) {
  while (x.n > 1 && x.d[x.n - 1] == '0') --x.n;
}

bool AllZero(const Digits& x) {
  for (int i = 0; i < x.n; ++i)
    if (x.d[i] != '0') return false;
  return true;
}

// The general notation the forms share: fixed while lowest <= exp < below ("123,45", "0,00012"),
// otherwise one digit, the rest after the decimal mark, "E" and the exponent with at least
// `exp_width` digits ("1,5E-06" with 2, "1,5E-6" with 1).
struct Notation {
  int lowest = -5;
  int below = 4;
  char decimal = ',';
  int expWidth = 2;
};

void AppendGeneral(std::string& out, bool negative, const Digits& x, const Notation& how) {
  if (negative) out += '-';
  if (x.exp >= how.lowest && x.exp < how.below) {
    if (x.exp >= 0) {
      for (int i = 0; i <= x.exp; ++i) out += i < x.n ? x.d[i] : '0';
      if (x.n > x.exp + 1) {
        out += how.decimal;
        out.append(x.d + x.exp + 1, x.d + x.n);
      }
    } else {
      out += '0';
      out += how.decimal;
      out.append(static_cast<std::size_t>(-x.exp - 1), '0');
      out.append(x.d, x.d + x.n);
    }
    return;
  }
  out += x.d[0];
  if (x.n > 1) {
    out += how.decimal;
    out.append(x.d + 1, x.d + x.n);
  }
  out += 'E';
  if (x.exp < 0) out += '-';
  char buf[12];
  const auto r = std::to_chars(buf, buf + sizeof buf, x.exp < 0 ? -x.exp : x.exp);
  for (auto width = r.ptr - buf; width < how.expWidth; ++width) out += '0';
  out.append(buf, r.ptr);
}

// "NaN", "INF" or "-INF" for a value that is not finite; false for a finite one.
bool AppendNonFinite(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

// The screen and file forms: the shortest digits rounded to max_digits, "E04" exponents.
std::string GeneralText(double v, int max_digits, const FormatSettings& fs) {
  std::string out;
  if (AppendNonFinite(out, v)) return out;
  if (v == 0) return "0";
  Digits x = DecimalDigits(v);
  RoundDigits(x, max_digits);
  DropTrailingZeros(x);
  AppendGeneral(out, v < 0, x, {-5, 4, fs.DecimalSeparator, 2});
  return out;
}

constexpr int kFixedSignificant = 10;  // FixedText's most significant digits

}  // namespace

std::string RealToText(double v, const FormatSettings& fs) { return GeneralText(v, 4, fs); }

std::string RealToExactText(double v, const FormatSettings& fs) { return GeneralText(v, 17, fs); }

std::string RealToDigitsText(double v, int digits, const FormatSettings& fs) {
  return GeneralText(v, digits < 1 ? 1 : digits > 17 ? 17 : digits, fs);
}

void AppendArchiveReal(std::string& out, double v, char decimal) {
  if (AppendNonFinite(out, v)) return;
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
  // Shortest round-trip digits; when they need more than 15, the value rounded to 15 digits. A
  // shortest form of at most 15 digits is that rounding already.
  Digits x = DecimalDigits(v);
  if (x.n > 15) x = DecimalDigits(v, 15);
  DropTrailingZeros(x);
  AppendGeneral(out, v < 0, x, {-5, 15, decimal, 1});
}

std::string ArchiveRealText(double v, char decimal) {
  std::string out;
  AppendArchiveReal(out, v, decimal);
  return out;
}

std::string NumberCellText(double v) {
  std::string out;
  if (AppendNonFinite(out, v)) return out;
  if (v == 0) return "0";
  AppendGeneral(out, v < 0, DecimalDigits(v), {-5, 15, ',', 1});
  return out;
}

std::string SimRealText(double v) {
  std::string out;
  if (AppendNonFinite(out, v)) return out;
  if (v == 0) return "0";
  Digits x = DecimalDigits(v, 15);
  DropTrailingZeros(x);
  AppendGeneral(out, v < 0, x, {-4, 15, ',', 2});
  return out;
}

std::string FixedText(double v, int decimals, const FormatSettings& fs) {
  std::string out;
  if (AppendNonFinite(out, v)) return out;
  const std::string zero = decimals > 0 ? "0" + std::string(1, fs.DecimalSeparator) +
                                              std::string(static_cast<std::size_t>(decimals), '0')
                                        : "0";
  if (v == 0) return zero;
  Digits x = DecimalDigits(v);
  if (x.exp + 1 <= kFixedSignificant) RoundDigits(x, std::min(kFixedSignificant, x.exp + 1 + decimals));
  if (AllZero(x)) return zero;
  if (x.exp + 1 > kFixedSignificant) {
    RoundDigits(x, kFixedSignificant);
    DropTrailingZeros(x);
    AppendGeneral(out, v < 0, x, {0, 0, fs.DecimalSeparator, 1});
    return out;
  }
  if (v < 0) out += '-';
  if (x.exp >= 0) {
    for (int i = 0; i <= x.exp; ++i) out += i < x.n ? x.d[i] : '0';
  } else {
    out += '0';
  }
  if (decimals <= 0) return out;
  out += fs.DecimalSeparator;
  // The fraction's digits: zeros up to the first digit of a value below 1, then the digits after
  // the integer part, cut or padded to `decimals`.
  int written = 0;
  for (int place = -1; written < decimals; --place, ++written) {
    const int i = x.exp - place;  // index of the digit at 10^place
    out += i >= 0 && i < x.n ? x.d[i] : '0';
  }
  return out;
}

std::string IntToText(long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string RealListToText(std::span<const double> values, const FormatSettings& fs) {
  std::string out;
  for (double v : values) {
    out += RealToText(v, fs);
    out += ' ';
  }
  return out;
}

std::string RealListToExactText(std::span<const double> values, const FormatSettings& fs) {
  std::string out;
  for (double v : values) {
    out += RealToExactText(v, fs);
    out += ' ';
  }
  return out;
}

std::string IntListToText(std::span<const int32_t> values) {
  std::string out;
  for (int32_t v : values) {
    out += IntToText(v);
    out += ' ';
  }
  return out;
}

}  // namespace velmora
