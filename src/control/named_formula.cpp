// Expression binding: compiles names into "$" references and evaluates against variable values.
#include "control/named_formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "control/expression.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// Only this many characters of a name are used to look it up; the compiled text gets a '$'
// whatever the name's length.
constexpr std::size_t kMaxNameLength = 30;
constexpr std::size_t kMaxCompiledLength = 255;

// Names that stay words in the compiled text; every other name is a variable reference.
bool IsKeyword(std::string_view name) {
  // Matches regardless of case by upper-casing the name's ASCII letters, so sqrt and Sqrt are
  // keywords too.
  static constexpr std::string_view kWords[] = {"SIN", "COS", "EXP", "SQR", "SQRT", "ABS",
                                                "LN",  "LOG", "AND", "OR",  "NOT",  "XOR"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](std::string_view w) {
    return w.size() == name.size() && std::equal(w.begin(), w.end(), name.begin(), [](char a, char b) {
             return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b);
           });
  });
}

// '.' and ',' are not separators: CheckExpression treats them as decimal marks inside numbers.
bool IsSeparator(char c) { return std::string_view(" !&()*+-/;<>^|=").find(c) != std::string_view::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Replaces the k-th "$" by value_of(k) and evaluates; 0 on any failure.
template <typename ValueOf>
double Evaluate(const TExpression& expr, ValueOf value_of) {
  if (!expr.valid) return 0;
  std::string text;
  text.reserve(expr.compiled.size() + 16 * static_cast<std::size_t>(std::max(expr.referenceCount, 0)));
  int k = 0;
  // The k-th '$' in the compiled text takes the value of reference k, counted from 1 in order of
  // appearance.
  for (char c : expr.compiled) {
    if (c == '$') {
      // More '$' than recorded references gives 0 rather than reading past the table.
      if (++k > std::min(expr.referenceCount, kMaxExpressionReferences)) return 0;
      const double v = value_of(k);
      if (!std::isfinite(v)) return 0;  // a variable without a number gives no value
      AppendSubstitutedValue(text, v);
    } else {
      // A comma, such as a decimal mark written from FormatSettings, becomes '.' for the
      // evaluator.
      text += c == ',' ? '.' : c;
    }
  }
  const Evaluation r = EvaluateCompiled(text);
  if (!r.ok) return 0;
  const double v = static_cast<double>(r.value);
  return std::isfinite(v) ? v : 0;  // beyond the range of a double
}

double Reference(const TExpression& expr, int k, const VarLookup& vars, ValueKind kind) {
  // Slot 0 of references is unused. A 0 entry is a name that was not found and reads as 0.
  const int number = expr.references[static_cast<std::size_t>(k)];
  return number > 0 ? vars.Value(number, kind) : 0;
}

}  // namespace

void AppendSubstitutedValue(std::string& out, double value) {
  // The negated comparison also sends NaN to '0'. The cut-off keeps exponents at -8 or above,
  // which bounds the fixed precision below at 22 decimals, well within the buffer.
  if (!(std::fabs(value) >= 1e-8)) {
    out += '0';
    return;
  }
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::general, 15).ptr;
  std::string_view general(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = general.find('e');
  char fixed[128];
  std::string_view digits = general;
  std::string_view exponent;
  if (e != std::string_view::npos) {
    // The exponent as to_chars wrote it ("e-09", "e+10"); the buffer has no terminating zero.
    const char* first = general.data() + e + 1;
    const char* last = general.data() + general.size();
    if (first < last && *first == '+') ++first;
    int exp = 0;
    // With '+' skipped, from_chars reads e-09 as -9.
    std::from_chars(first, last, exp);
    if (exp < 0) {
      // Small values are written without an exponent: the evaluator would split at its "-".
      end = std::to_chars(fixed, fixed + sizeof fixed, std::fabs(value), std::chars_format::fixed, 14 - exp)
                .ptr;
      digits = std::string_view(fixed, static_cast<std::size_t>(end - fixed));
      if (digits.find('.') != std::string_view::npos) {
        while (digits.back() == '0') digits.remove_suffix(1);
        if (digits.back() == '.') digits.remove_suffix(1);
      }
    } else {
      // A positive exponent stays: 1.5e+20 becomes 1.5E20.
      digits = general.substr(0, e);
      exponent = general.substr(e + 1);
      if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    }
  }
  // Negative values go in parentheses, so -3 becomes (-3).
  if (value < 0) out += "(-";
  out += digits;
  if (!exponent.empty()) {
    out += 'E';
    out += exponent;
  }
  if (value < 0) out += ')';
}

std::string CheckExpression(TExpression& expr, const VarLookup& vars, const FormatSettings& format) {
  // An empty source returns before the tables are reset, leaving the record as it was.
  if (expr.source.empty()) return "Нет выражения";
  enum class Token { None, Number, Name };
  Token kind = Token::None;
  bool has_mark = false;
  std::string token, out, missing;
  int count = 0;
  expr.references.fill(0);
  expr.referenceOrders.fill(0);

  // Ends the current token. A name that is not a keyword becomes '$' and takes the next reference
  // number, one per occurrence, so a name used twice fills two slots.
  const auto end_token = [&] {
    if (kind == Token::Name && !IsKeyword(token)) {
      out += '$';
      ++count;
      const int number = vars.NumberByName(std::string_view(token).substr(0, kMaxNameLength));
      // Beyond kMaxExpressionReferences the count still grows, for the refusal below, but the
      // tables are not written.
      if (count <= kMaxExpressionReferences) {
        expr.references[static_cast<std::size_t>(count)] = number;
        expr.referenceOrders[static_cast<std::size_t>(count)] = number > 0 ? vars.OrderOf(number) : 0;
      }
      // Each occurrence of an unknown name is listed again.
      if (number == 0) missing += token + ", ";
    } else {
      out += token;
    }
    token.clear();
    kind = Token::None;
  };

  // The first character outside ASCII, which the language cannot hold: named in the refusal, since
  // dropping it would change the formula without a word.
  std::string foreign;
  std::size_t foreign_at = 0;
  std::size_t position = 0;  // in characters, 1-based
  const std::string_view source = expr.source;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // Continuation bytes of UTF-8 do not advance the position: in a+Ё the Ё stands at 3.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++position;
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Only the first non-ASCII character is recorded. Every byte of 0x80 or above is left out of
      // the compiled text.
      if (foreign.empty() && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        std::size_t end = i + 1;
        while (end < source.size() && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80) ++end;
        foreign = source.substr(i, end - i);
        foreign_at = position;
      }
      continue;
    }
    if (IsSeparator(c)) {
      end_token();
      out += c;
    } else if (c == '.' || c == ',') {
      if (kind == Token::Number && !has_mark) {
        token += format.DecimalSeparator;
        has_mark = true;
      }
    } else if (IsDigit(c)) {
      if (kind == Token::None) {
        kind = Token::Number;
        has_mark = false;
      }
      token += c;
    } else if (IsLetter(c)) {
      if (kind == Token::None) kind = Token::Name;
      token += c;
    }
    // every other character is dropped
  }
  // Flushes the token that ends the source.
  end_token();

  expr.compiled = CutUtf8(PreprocessExpression(out), kMaxCompiledLength);
  expr.referenceCount = std::min(count, kMaxExpressionReferences);
  // Refusals are checked in this order: too many references, a foreign character, then unknown
  // names. The compiled text and tables are kept even when the record is invalid.
  if (count > kMaxExpressionReferences) {
    expr.valid = false;
    return "Слишком много ссылок на переменные: " + std::to_string(count) + " (допустимо не более " +
           std::to_string(kMaxExpressionReferences) + ")";
  }
  if (!foreign.empty()) {
    expr.valid = false;
    return "Недопустимый символ «" + foreign + "» в позиции " + std::to_string(foreign_at);
  }
  if (!missing.empty()) {
    expr.valid = false;
    return "Не найдены переменные: " + missing;
  }
  expr.valid = true;
  return "Проверка OK!";
}

double ExpressionValue(const TExpression& expr, const VarLookup& vars) {
  return Evaluate(expr, [&](int k) { return Reference(expr, k, vars, ValueKind::CorrValue); });
}

double ExpressionSteadyValue(const TExpression& expr, const VarLookup& vars) {
  return Evaluate(expr, [&](int k) { return Reference(expr, k, vars, ValueKind::SSvalue); });
}

double ExpressionValueAtZero(const TExpression& expr) {
  return Evaluate(expr, [](int) { return 0.0; });
}

double ExpressionDerivative(const TExpression& expr, int variable, const VarLookup& vars) {
  if (!expr.valid) return 0;
  if (variable == 0) {
    if (expr.referenceCount <= 0) return 0;
    variable = expr.references[1];
  }
  const double x = vars.Value(variable, ValueKind::CorrValue);
  // The step is absolute. At x = 1e13 the spacing of doubles exceeds 0.0001, so stepped equals x
  // and the slope is reported as 0.
  const double stepped = x + 0.0001;
  if (stepped == x) return 0;  // too large for the step to register
  const double a = ExpressionValue(expr, vars);
  // Only references to the chosen variable take the stepped value. A variable that is not
  // referenced gives d equal to a and a slope of 0.
  const double d = Evaluate(expr, [&](int k) {
    return expr.references[static_cast<std::size_t>(k)] == variable
               ? stepped
               : Reference(expr, k, vars, ValueKind::CorrValue);
  });
  // Dividing by x - stepped rather than by 0.0001 uses the step as it is actually represented.
  const double slope = (a - d) / (x - stepped);
  return std::isfinite(slope) ? slope : 0;
}

}  // namespace velmora
