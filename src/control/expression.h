// Expression evaluator: numbers, operators, parentheses, functions and constants to a value.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The evaluator computes in extended precision (80-bit long double on x86-64).
using Extended = long double;

// Outcome of one evaluation; value is 0 whenever ok is false.
struct Evaluation {
  bool ok = false;
  Extended value = 0;
};

// Upper-cases (ASCII), replaces AND XOR OR >= <= <> != == by their one-character codes
// (& ; | П Л Н Н Р, in that order) and trims blanks at both ends.
std::string PreprocessExpression(std::string_view text);

// Preprocesses the text and evaluates it. Never throws; every fault gives ok = false.
Evaluation EvaluateText(std::string_view text);

// Evaluates a text that has already been preprocessed.
Evaluation EvaluateCompiled(std::string_view text);

// Texts longer than this are refused by both entry points (a formula is at most 255 characters;
// with its references replaced by values it stays well below).
inline constexpr std::size_t kMaxEvaluatedLength = 32768;

}  // namespace velmora
