// Cells of the page grids: text forms of values and the look of a row by mode.
#include "views/cells.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmora::views {
namespace {

constexpr int kSignificant = 10;

// The shortest decimal form of |v| > 0 as digits d1 d2 ... with d1 at 10^exp.
struct Decimal {
  std::string digits;
  int exp = 0;
};

Decimal Shortest(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = s.find('e');
  Decimal d;
  for (char c : s.substr(0, e))
    if (c != '.') d.digits += c;
  d.exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  return d;
}

// Keeps `keep` significant digits, halves away from zero; a carry past the first digit raises exp.
void RoundTo(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  for (; i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9'; --i)
    d.digits[static_cast<std::size_t>(i)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<std::size_t>(i)];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    ++d.exp;
  }
}

bool AllZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

}  // namespace

std::string FixedText(double v, int decimals, const FormatSettings& fs) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  const std::string zero =
      decimals > 0 ? "0" + std::string(1, fs.DecimalSeparator) + std::string(decimals, '0') : "0";
  if (v == 0) return zero;

  Decimal d = Shortest(v);
  const std::string sign = v < 0 ? "-" : "";
  if (d.exp + 1 <= kSignificant) RoundTo(d, std::min(kSignificant, d.exp + 1 + decimals));
  if (AllZero(d.digits)) return zero;

  if (d.exp + 1 > kSignificant) {
    RoundTo(d, kSignificant);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    std::string out = sign + d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += fs.DecimalSeparator + d.digits.substr(1);
    return out + "E" + std::to_string(d.exp);
  }

  std::string int_part, frac;
  if (d.exp >= 0) {
    const auto n = static_cast<std::size_t>(d.exp + 1);
    int_part = d.digits.substr(0, n);
    int_part.append(n - int_part.size(), '0');
    if (d.digits.size() > n) frac = d.digits.substr(n);
  } else {
    int_part = "0";
    frac = std::string(static_cast<std::size_t>(-d.exp - 1), '0') + d.digits;
  }
  frac.resize(static_cast<std::size_t>(decimals), '0');
  std::string out = sign + int_part;
  if (decimals > 0) out += fs.DecimalSeparator + frac;
  return out;
}

std::string YesNoText(bool value) { return value ? "Да" : "Нет"; }

void PaintElementRow(std::vector<Cell>& row, bool colour_mode, std::uint8_t mode) {
  const Colour background = colour_mode ? ModeColour(mode) : Colour{};
  if (background.none) return;
  for (Cell& c : row) {
    c.background = background;
    c.foreground = kBlack;
  }
}

}  // namespace velmora::views
