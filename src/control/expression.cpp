// Expression evaluator: splits at the lowest-precedence operator outside parentheses, recursively.
#include "control/expression.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmora {
namespace {

// Inside the evaluator the four comparison codes (UTF-8 "П", "Л", "Н", "Р" in the compiled text)
// are single bytes that never occur in UTF-8, so every operator is one byte.
constexpr char kGe = '\xF8';
constexpr char kLe = '\xF9';
constexpr char kNe = '\xFA';
constexpr char kEq = '\xFB';
constexpr char kJunk = '\xFF';

// The operator codes as they stand in preprocessed UTF-8 text (second byte after 0xD0).
constexpr std::string_view kGeText = "П";
constexpr std::string_view kLeText = "Л";
constexpr std::string_view kNeText = "Н";
constexpr std::string_view kEqText = "Р";

// Deep enough for any formula of 255 characters with its references replaced by values.
constexpr int kMaxDepth = 1000;

// The smallest normal extended value; a divisor below it counts as zero.
constexpr Extended kTinyDivisor = LDBL_MAX_EXP > 16000 ? 3.4e-4932L : LDBL_MIN;

// The failure value, with ok false and value 0, is what every fault path returns.
constexpr Evaluation kFail{};

Evaluation Ok(Extended v) {
  if (!std::isfinite(v)) return kFail;  // overflow and invalid operations fail, never inf or nan
  return {true, v};
}

// Control characters count as blanks. Because of the unsigned cast, bytes of 0x80 and above are
// never blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Replaces non-overlapping matches from left to right in one pass, and builds a new string only
// when there is a match.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  bool found = false;
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, start)) {
    if (!found) out.reserve(s.size());
    found = true;
    out.append(s, start, pos - start);
    out.append(to);
    start = pos + from.size();
  }
  if (!found) return;
  out.append(s, start, std::string::npos);
  s = std::move(out);
}

// UTF-8 preprocessed text to the evaluator's one-byte form.
std::string ToInternal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A 0xD0 byte followed by one of the four operator texts becomes that operator's one-byte
    // code.
    if (c == '\xD0' && i + 1 < text.size()) {
      const std::string_view pair = text.substr(i, 2);
      char code = 0;
      if (pair == kGeText)
        code = kGe;
      else if (pair == kLeText)
        code = kLe;
      else if (pair == kNeText)
        code = kNe;
      else if (pair == kEqText)
        code = kEq;
      if (code != 0) {
        out += code;
        ++i;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(c);
    // A stray byte in the code range becomes kJunk, so input text can never forge an operator
    // code.
    out += (b >= 0xF8 && b <= 0xFB) ? kJunk : c;
  }
  return out;
}

// True when preprocessing would change nothing in the text's operands.
bool IsPreprocessed(std::string_view s) {
  // Lower-case letters, or any multi-character operator spelling, mean PreprocessExpression has
  // not run. For example, "a>=b" returns false.
  for (char c : s)
    if (c >= 'a' && c <= 'z') return false;
  for (std::string_view p : {"AND", "OR", ">=", "<=", "<>", "!=", "=="})
    if (s.find(p) != std::string_view::npos) return false;
  return true;
}

// Assumes s starts with "(" and ends with ")". Depth starts at 1 for the first parenthesis;
// reaching 0 before the last character means that parenthesis closes early. For example, "(a)+(b)"
// returns false at index 2, so its outer pair is not stripped.
bool Encloses(std::string_view s) {
  int depth = 1;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '(')
      ++depth;
    else if (s[i] == ')' && --depth == 0)
      return false;
  }
  return true;
}

// Operator level of each byte: 1 "+-|", 2 "*/%&;", 3 "<>^" and the comparison codes, 4 "!".
constexpr std::array<unsigned char, 256> kLevelOf = [] {
  // A zero entry means the byte is not an operator. The comparisons and "^" share level 3.
  std::array<unsigned char, 256> t{};
  for (unsigned char c : std::string_view("+-|")) t[c] = 1;
  for (unsigned char c : std::string_view("*/%&;")) t[c] = 2;
  for (unsigned char c : std::string_view("<>^")) t[c] = 3;
  for (char c : {kGe, kLe, kNe, kEq}) t[static_cast<unsigned char>(c)] = 3;
  t[static_cast<unsigned char>('!')] = 4;
  return t;
}();

// Index of the operator that splits the text: the rightmost one outside parentheses of the
// lowest level present, or npos. One scan from the right serves all four levels.
std::size_t FindSplit(std::string_view s) {
  // Slot 0 is unused; slots 1 to 4 hold the rightmost index found for each level.
  std::array<std::size_t, 5> rightmost;
  rightmost.fill(std::string_view::npos);
  std::ptrdiff_t i = static_cast<std::ptrdiff_t>(s.size()) - 1;
  while (i >= 0) {
    const char c = s[static_cast<std::size_t>(i)];
    // A closing parenthesis starts a leftward skip to its matching opener, so operators inside
    // parentheses never split the text.
    if (c == ')') {
      int depth = 0;
      do {
        const char d = s[static_cast<std::size_t>(i)];
        if (d == ')')
          ++depth;
        else if (d == '(')
          --depth;
        --i;
      } while (i >= 0 && depth > 0);
      continue;
    }
    const unsigned level = kLevelOf[static_cast<unsigned char>(c)];
    if (level != 0 && rightmost[level] == std::string_view::npos) {
      rightmost[level] = static_cast<std::size_t>(i);
      if (level == 1) break;  // nothing ranks lower
    }
    --i;
  }
  // Taking the rightmost operator of the lowest level makes operators of one level group to the
  // left. For example, "8-3-2" splits at the second "-" into (8-3)-2 = 3, and "2*3+4" splits at
  // "+".
  for (std::size_t level = 1; level <= 4; ++level)
    if (rightmost[level] != std::string_view::npos) return rightmost[level];
  return std::string_view::npos;
}

// A truth value is any number above 0.5; logical results are 1 or 0.
bool True(Extended v) { return v > 0.5L; }

Evaluation Fact(Extended x) {
  const Extended n = std::trunc(x);
  if (n != x || n < 0) return kFail;  // "Invalid factorial argument"
  if (n == 0) return {true, 0};
  Extended p = 1;
  // The product is checked after each factor so that an overflow fails instead of returning inf.
  // For example, 5 gives 2*3*4*5 = 120.
  for (Extended i = 2; i <= n; i += 1) {
    p *= i;
    if (!std::isfinite(p)) return kFail;
  }
  return {true, p};
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Anything that is not a digit or an upper-case hex letter gives 99, which every base check
  // rejects.
  return 99;
}

// Sign, integer digits, optionally "." and fraction digits, all of the base.
Evaluation ParseBased(std::string_view t, unsigned base, std::size_t max_len) {
  // max_len bounds the text so its digits fit in 64 bits: 15 hex digits use 60 bits, 21 octal
  // digits 63 and 64 binary digits 64. A sign or point counts toward the length.
  if (t.empty() || t.size() > max_len) return kFail;
  std::size_t i = 0;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    ++i;
  }
  std::uint64_t whole = 0, fraction = 0;
  int digits = 0, fraction_digits = 0;
  for (; i < t.size() && t[i] != '.'; ++i, ++digits) {
    const int d = DigitValue(t[i]);
    if (d >= static_cast<int>(base)) return kFail;
    whole = whole * base + static_cast<unsigned>(d);
  }
  if (i < t.size()) {
    for (++i; i < t.size(); ++i, ++fraction_digits) {
      const int d = DigitValue(t[i]);
      if (d >= static_cast<int>(base)) return kFail;
      fraction = fraction * base + static_cast<unsigned>(d);
    }
  }
  if (digits + fraction_digits == 0) return kFail;
  Extended v = static_cast<Extended>(whole);
  if (fraction_digits > 0)
    v += static_cast<Extended>(fraction) / std::pow(static_cast<Extended>(base), fraction_digits);
  return {true, negative ? -v : v};
}

// Plain digits with an optional point, up to 19 digits: the integer mantissa and the power of ten
// are exact in the extended format, so one division gives the correctly rounded value.
Evaluation ExactDecimal(std::string_view t) {
  bool negative = false;
  if (!t.empty() && t.front() == '-') {
    negative = true;
    t.remove_prefix(1);
  }
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (char c : t) {
    if (c == '.') {
      point = true;
      continue;
    }
    // Any non-digit, including an exponent letter, or a 20th digit sends the literal to the
    // from_chars path. Nineteen digits always stay below 2^64.
    if (c < '0' || c > '9' || ++digits > 19) return kFail;
    mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    if (point) ++fraction;
  }
  // Where long double is the same size as double, a mantissa above 2^53 may not be exact, so it
  // also takes the slow path.
  if (sizeof(Extended) == sizeof(double) && mantissa > (std::uint64_t{1} << 53)) return kFail;
  static constexpr auto kPowers = [] {
    std::array<Extended, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
  }();
  Extended v = static_cast<Extended>(mantissa);
  // For example, "12.5" gives mantissa 125 with one fraction digit, and 125 / 10 = 12.5.
  if (fraction > 0) v /= kPowers[static_cast<std::size_t>(fraction)];
  return {true, negative ? -v : v};
}

// Decimal literal: [sign] digits [. digits] [E [sign] digits], with at least one mantissa digit.
Evaluation ParseDecimal(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);  // from_chars takes no "+"
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  // The grammar is checked first so that from_chars never accepts forms outside it, such as "inf"
  // or "nan", which have no mantissa digit.
  int mantissa = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissa;
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++mantissa;
  if (mantissa == 0) return kFail;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int exponent = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponent;
    if (exponent == 0) return kFail;
  }
  // Any trailing characters make the literal fail.
  if (i != t.size()) return kFail;
  if (const Evaluation fast = ExactDecimal(t); fast.ok) return fast;
  Extended v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // An out-of-range literal fails through ec, and Ok rejects any non-finite result.
  if (ec != std::errc() || end != t.data() + t.size()) return kFail;
  return Ok(v);
}

Evaluation ParseNumber(std::string_view t) {
  // Prefix forms need at least one character after the prefix, so "0X" alone falls through to
  // decimal parsing and fails there.
  const auto starts = [&](std::string_view p) { return t.size() > 2 && t.substr(0, 2) == p; };
  // t must not be empty. Eval only reaches this point with non-empty trimmed text.
  const char first = t.front(), last = t.back();
  // The order of these tests settles ambiguous suffixes. "FFH" is hex 255 because H needs a hex
  // first digit; "$1B" and "0X1B" are hex because their prefixes are tested before the B suffix;
  // "101B" is binary 5.
  if (last == 'H' && DigitValue(first) < 16) return ParseBased(t.substr(0, t.size() - 1), 16, 15);
  if (first == '$') return ParseBased(t.substr(1), 16, 15);
  if (starts("0X")) return ParseBased(t.substr(2), 16, 15);
  // For example, "17O" or "17Q" is octal 15.
  if (last == 'O' || last == 'Q') return ParseBased(t.substr(0, t.size() - 1), 8, 21);
  if (starts("0O") || starts("0Q")) return ParseBased(t.substr(2), 8, 21);
  if (last == 'B') return ParseBased(t.substr(0, t.size() - 1), 2, 64);
  if (starts("0B")) return ParseBased(t.substr(2), 2, 64);
  return ParseDecimal(t);
}

// Names are matched exactly, since preprocessing has already upper-cased the text. An unknown name
// fails.
Evaluation CallFunction(std::string_view name, Extended x) {
  if (name == "SIN") return Ok(std::sin(x));
  if (name == "COS") return Ok(std::cos(x));
  if (name == "SQR") return Ok(x * x);
  // Arguments outside a function's domain fail rather than give NaN.
  if (name == "SQRT") return x < 0 ? kFail : Ok(std::sqrt(x));
  if (name == "ABS") return Ok(std::fabs(x));
  if (name == "FACT") return Fact(x);
  if (name == "LN") return x <= 0 ? kFail : Ok(std::log(x));
  if (name == "EXP") return Ok(std::exp(x));
  if (name == "LOG") return x <= 0 ? kFail : Ok(std::log10(x));
  if (name == "LIMIT") return {true, x < 0 ? 0 : (x > 100 ? 100 : x)};
  if (name == "NOT") return {true, True(x) ? 0.0L : 1.0L};
  return kFail;
}

Evaluation Compare(char op, Extended l, Extended r) {
  // The strict comparisons need a gap of 0.01, while >=, <=, <> and == use 0.0001 on the
  // difference rounded to double. So 1 < 1.005 is 0, 1 <= 1.005 is 1, and 1 == 1.00005 is 1.
  const double diff = static_cast<double>(l - r);
  const bool near = std::fabs(diff) < 0.0001;
  bool v = false;
  switch (op) {
    case '<':
      v = l - r < -0.01L;
      break;
    case '>':
      v = l - r > 0.01L;
      break;
    case kGe:
      v = l > r || near;
      break;
    case kLe:
      v = l < r || near;
      break;
    case kNe:
      v = !near;
      break;
    case kEq:
      v = near;
      break;
    default:
      return kFail;
  }
  return {true, v ? 1.0L : 0.0L};
}

class Evaluator {
 public:
  // raw: the text has not been preprocessed; its operands are, before they are evaluated.
  Evaluation Eval(std::string_view s, bool raw) {
    struct DepthGuard {
      int& d;
      // The guard raises depth_ on entry and lowers it on every return, so kMaxDepth limits
      // nesting depth, not the total number of calls.
      explicit DepthGuard(int& depth) : d(++depth) {}
      ~DepthGuard() { --d; }
    } guard(depth_);
    if (depth_ > kMaxDepth) return kFail;
    // Empty text evaluates to 0, but text that becomes empty only after stripping and trimming
    // fails.
    if (s.empty()) return {true, 0};
    while (!s.empty() && s.front() == '+') s.remove_prefix(1);
    while (s.size() >= 2 && s.front() == '(' && s.back() == ')' && Encloses(s)) s = s.substr(1, s.size() - 2);
    s = Trim(s);
    if (s.empty()) return kFail;
    std::size_t open = 0, close = 0;
    for (char c : s) {
      if (c == '(')
        ++open;
      else if (c == ')')
        ++close;
    }
    // Only the counts of parentheses are compared here; their order is not checked.
    if (open != close) return kFail;

    const std::size_t at = FindSplit(s);
    if (at != std::string_view::npos) {
      const unsigned level = kLevelOf[static_cast<unsigned char>(s[at])];
      return Split(level, s[at], Trim(s.substr(0, at)), Trim(s.substr(at + 1)), raw);
    }

    // PI and E are recognized only when they are the whole remaining operand.
    if (s == "PI") return {true, std::numbers::pi_v<Extended>};
    if (s == "E") return {true, std::numbers::e_v<Extended>};
    const std::size_t paren = s.find('(');
    // A call is a name before the first "(" with an argument up to the final ")". An empty name
    // fails in CallFunction.
    if (paren != std::string_view::npos && paren + 1 != s.size() && s.back() == ')') {
      const std::string_view name = Trim(s.substr(0, paren));
      const std::string_view arg = Trim(s.substr(paren + 1, s.size() - paren - 2));
      if (arg.empty()) return kFail;
      const Evaluation a = Operand(arg, raw);
      if (!a.ok) return kFail;
      return CallFunction(name, a.value);
    }
    // Text with no operator, constant or call must be a number literal.
    return ParseNumber(s);
  }

 private:
  Evaluation Operand(std::string_view s, bool raw) {
    // In raw mode each operand is preprocessed and converted on its own before it is evaluated.
    // The converted string lives until that evaluation returns.
    if (!raw) return Eval(s, false);
    const std::string text = ToInternal(PreprocessExpression(s));
    return Eval(text, false);
  }

  Evaluation Split(unsigned level, char op, std::string_view left, std::string_view right, bool raw) {
    if (level == 1) {
      // A sign with nothing to its left is unary, so "-3" is evaluated as 0 - 3.
      if (right.empty()) return kFail;
      Evaluation l{true, 0};
      if (!left.empty()) l = Operand(left, raw);
      const Evaluation r = Operand(right, raw);
      if (!l.ok || !r.ok) return kFail;
      if (op == '+') return Ok(l.value + r.value);
      if (op == '-') return Ok(l.value - r.value);
      // The remaining level-1 operator is "|", a logical OR giving 1 or 0.
      return {true, (True(l.value) || True(r.value)) ? 1.0L : 0.0L};
    }
    if (level == 4) {
      // Level 4 is the postfix factorial, so "5!" must have nothing after the "!".
      if (!right.empty()) return kFail;
      const Evaluation l = Operand(left, raw);
      return l.ok ? Fact(l.value) : kFail;
    }
    if (left.empty() || right.empty()) return kFail;
    const Evaluation l = Operand(left, raw);
    const Evaluation r = Operand(right, raw);
    if (!l.ok || !r.ok) return kFail;
    const Extended a = l.value, b = r.value;
    switch (op) {
      case '*':
        return Ok(a * b);
      case '/':
        return std::fabs(b) < kTinyDivisor ? kFail : Ok(a / b);
      case '%': {
        if (std::fabs(b) < kTinyDivisor) return kFail;
        const Evaluation q = Ok(a / b);
        // "%" gives the truncated quotient, not a remainder: 7 % 2 gives 3.
        return q.ok ? Evaluation{true, std::trunc(q.value)} : kFail;
      }
      case '&':
        return {true, (True(a) && True(b)) ? 1.0L : 0.0L};
      case ';':
        // ";" is exclusive or: one side above 0.5 and the other below 0.5.
        return {true, ((True(a) && b < 0.5L) || (a < 0.5L && True(b))) ? 1.0L : 0.0L};
      case '^':
        // A negative base raised to a fractional power gives NaN, which Ok turns into a failure.
        return Ok(std::pow(a, b));
      default:
        return Compare(op, a, b);
    }
  }

  int depth_ = 0;
};

Evaluation EvaluateInternal(const std::string& internal, bool raw) {
  // A fresh Evaluator for each call starts its depth at 0, and any failure is normalized so that
  // its value is 0.
  Evaluator e;
  const Evaluation r = e.Eval(internal, raw);
  return r.ok ? r : kFail;
}

}  // namespace

std::string PreprocessExpression(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The order of replacements matters. XOR is replaced before OR, which would otherwise leave
  // "X|", and "!=" is replaced so that its "!" is not read as a factorial.
  ReplaceAll(s, "AND", "&");
  ReplaceAll(s, "XOR", ";");
  ReplaceAll(s, "OR", "|");
  ReplaceAll(s, ">=", kGeText);
  ReplaceAll(s, "<=", kLeText);
  ReplaceAll(s, "<>", kNeText);
  ReplaceAll(s, "!=", kNeText);
  ReplaceAll(s, "==", kEqText);
  return std::string(Trim(s));
}

Evaluation EvaluateText(std::string_view text) {
  // Over-long texts are refused before any copy or recursion happens.
  if (text.size() > kMaxEvaluatedLength) return kFail;
  return EvaluateInternal(ToInternal(PreprocessExpression(text)), false);
}

Evaluation EvaluateCompiled(std::string_view text) {
  if (text.size() > kMaxEvaluatedLength) return kFail;
  const std::string internal = ToInternal(text);
  // A compiled text that still shows lower-case letters or operator spellings is evaluated in raw
  // mode, which preprocesses each operand as it is reached.
  return EvaluateInternal(internal, !IsPreprocessed(internal));
}

}  // namespace velmora
