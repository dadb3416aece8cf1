// libFuzzer target: the evaluator and the check with evaluation of the checked record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/expression.h"
#include "control/named_formula.h"

namespace {

using namespace velmora;

// Four variables; "b" has a negative value and "c" one below the substitution threshold.
class Vars final : public VarLookup {
 public:
  int Count() const override { return 4; }
  int NumberByName(std::string_view name) const override {
    static constexpr std::string_view kNames[] = {"a", "b", "c", "FIC101"};
    // Names are compared by their first 30 characters against the four names; an unknown name
    // gives 0.
    for (int i = 4; i >= 1; --i)
      if (kNames[i - 1] == name.substr(0, 30)) return i;
    return 0;
  }
  // Numbers and orders coincide for 1..4; anything else maps to 0.
  int NumberByOrder(std::int32_t order) const override { return order >= 1 && order <= 4 ? order : 0; }
  std::int32_t OrderOf(int number) const override { return number >= 1 && number <= 4 ? number : 0; }
  double Value(int number, ValueKind kind) const override {
    static constexpr double kValues[] = {2.5, -1e6, 3e-9, 1e300};
    if (number < 1 || number > 4) return 0;
    // SSvalue gives the negated value: "b" is -1e6 live and 1e6 steady. The 1e300 of FIC101 lets
    // sums and products overflow.
    return kind == ValueKind::SSvalue ? -kValues[number - 1] : kValues[number - 1];
  }
  void SetValue(int, ValueKind, double) override {}
};

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckOutcome(const Evaluation& r) {
  // A successful evaluation must be finite; a failed one must leave value 0.
  Require(r.ok ? std::isfinite(r.value) : r.value == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckOutcome(EvaluateText(text));
  CheckOutcome(EvaluateCompiled(text));

  Vars vars;
  TExpression e;
  e.source = text;
  const std::string message = CheckExpression(e, vars);
  // CheckExpression must return a message for every text, accepted or not.
  Require(!message.empty());
  Require(e.referenceCount >= 0 && e.referenceCount <= kMaxExpressionReferences);
  Require(e.compiled.size() <= 255 * 2);
  // Every evaluation of the checked record, derivatives included, must stay finite despite the
  // huge and tiny variable values.
  for (double v : {ExpressionValue(e, vars), ExpressionSteadyValue(e, vars), ExpressionValueAtZero(e),
                   ExpressionDerivative(e, 0, vars), ExpressionDerivative(e, 2, vars)})
    Require(std::isfinite(v));
  return 0;
}
