// Reading numbers from text: the strict integer, the tolerant real and their lists, and the check
// that a text is a plain real.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "model/errors.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// Parses and checks number text for the model. TextToInt is strict and throws ConversionError,
// while TextToReal never fails: it gathers a mantissa and an exponent from whatever characters it
// finds, and hands them to std::from_chars as "mantissa e exponent". LeadingExponent decides
// whether an out-of-range result overflowed or underflowed. The list readers split on blanks, feed
// each piece to TextToReal, and the integer list rounds and clamps the reals. IsPlainRealText
// tells whether TextToReal would read a text without skipping any character.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Largest exponent kept while reading; far beyond any double, small enough never to overflow.
constexpr long long kExponentCap = 999'999'999;

// Decimal exponent of the first significant digit of a collected mantissa ("123.4" -> 2,
// "0.05" -> -2), before the power of ten is applied.
long long LeadingExponent(std::string_view digits) {
  // Example: "0.05" has an integer part "0" that is all zeros, so the fraction is scanned; e is -1
  // at the first '0' and -2 at the '5', giving -2.
  const std::size_t dot = digits.find('.');
  const std::size_t int_end = dot == std::string_view::npos ? digits.size() : dot;
  for (std::size_t i = 0; i < int_end; ++i)
    if (digits[i] != '0') return static_cast<long long>(int_end - i) - 1;
  long long e = -1;
  for (std::size_t i = int_end + 1; i < digits.size(); ++i, --e)
    if (digits[i] != '0') return e;
  // Only a mantissa with no nonzero digit gets here, and its value is 0 whatever the scale.
  return 0;
}

}  // namespace

int32_t TextToInt(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  // Both "" and a lone "-" throw. A leading '+' also throws later, because it is not a digit.
  if (i >= text.size()) throw ConversionError(std::string(text));
  long long magnitude = 0;
  // The negative limit is one larger so that "-2147483648" still fits int32_t. Checking after
  // every digit keeps the long long from ever overflowing.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) throw ConversionError(std::string(text));
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) throw ConversionError(std::string(text));
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool IsPlainRealText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // An empty or blank-only text counts as plain. Since it is non-empty past this point, text[0] on
  // the next lines is in range.
  if (text.empty() || text == "NaN" || text == "INF" || text == "-INF") return true;
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (text[i] == '-' || text[i] == '+') ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
    ++i;
    mantissa += digits();
  }
  // A text with no digits, such as ".", "-" or "E5", is not plain.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (digits() == 0) return false;
  }
  // Any trailing character makes the text not plain: "7O" stops at 'O' with i=1 of 2.
  return i == text.size();
}

double TextToReal(std::string_view text) {
  std::string mantissa;  // digits with at most one "."
  bool negative = false;
  bool collected = false;
  bool has_mark = false;
  bool has_digit = false;
  bool in_exponent = false;
  bool exponent_negative = false;
  long long exponent = 0;

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Once inside the exponent, each later digit extends it and everything else is skipped, so
    // "1E2x3" reads as 1E23. The cap keeps the value bounded.
    if (in_exponent) {
      if (IsDigit(c) && exponent < kExponentCap) exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
      continue;
    }
    if (IsDigit(c)) {
      mantissa += c;
      has_digit = collected = true;
    } else if (c == ',' || c == '.') {
      if (!has_mark) {
        mantissa += '.';
        has_mark = collected = true;
      }
    } else if (c == '-') {
      // A '-' counts as the sign only before any digit or mark. A later '-' is dropped.
      if (!collected) negative = collected = true;
    } else if (c == 'E' || c == 'e') {
      // 'E' starts an exponent only when a digit follows it, directly or after one '-'. Otherwise
      // the 'E' is dropped.
      const std::size_t d = i + 1 < text.size() && text[i + 1] == '-' ? i + 2 : i + 1;
      if (d < text.size() && IsDigit(text[d])) {
        in_exponent = true;
        exponent_negative = d == i + 2;
        i = d - 1;
      }
    }
  }
  if (!has_digit) return 0.0;

  // Example: "12,5e-3" collects mantissa "12.5" and scale -3, giving the text "12.5e-3".
  const long long scale = exponent_negative ? -exponent : exponent;
  std::string number;
  if (mantissa[0] == '.') number += '0';
  number += mantissa;
  number += 'e';
  number += std::to_string(scale);
  double value = 0.0;
  const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // std::from_chars reports a range error without giving a result. The magnitude's leading power
    // decides it: "123.4" with scale 400 gives 2+400 > 0, so the largest double; "0.05" with scale
    // -400 gives 0.
    if (LeadingExponent(mantissa) + scale > 0)
      value = std::numeric_limits<double>::max();
    else
      value = 0.0;
  } else if (res.ec != std::errc()) {
    value = 0.0;
  }
  if (value == 0.0) return 0.0;  // never "-0"
  return negative ? -value : value;
}

std::vector<double> TextToRealList(std::string_view text) {
  std::vector<double> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view piece = text.substr(start, end - start);
    // Consecutive blanks give empty pieces, and these are skipped. A lone "-" adds nothing, but a
    // piece without digits such as "x" still adds a 0.
    if (!piece.empty() && piece != "-") out.push_back(TextToReal(piece));
    start = end + 1;
  }
  return out;
}

std::vector<int32_t> TextToIntList(std::string_view text) {
  const std::vector<double> reals = TextToRealList(text);
  std::vector<int32_t> out;
  out.reserve(reals.size());
  for (double r : reals) {
    // std::round rounds halves away from zero (2.5 becomes 3, -2.5 becomes -3). Values beyond the
    // int32_t range clamp to its ends, so 1e10 gives 2147483647.
    const double rounded = std::round(r);
    if (rounded >= 2147483647.0)
      out.push_back(std::numeric_limits<int32_t>::max());
    else if (rounded <= -2147483648.0)
      out.push_back(std::numeric_limits<int32_t>::min());
    else
      out.push_back(static_cast<int32_t>(rounded));
  }
  return out;
}

}  // namespace velmora
