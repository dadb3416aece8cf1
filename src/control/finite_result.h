// Refusal of a non-finite result before it reaches a variable.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace velmora {

// A model, function or calculation produced NaN or inf for a variable; the variable kept its
// previous value. The processor cycle's stage guard logs the stage message for it.
class NonFiniteResult : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Collects the refusals of one pass so the pass can finish the other variables first.
struct Refusals {
  std::string first;  // what was refused first, for the exception text
  int count = 0;

  // Writes value into field when it is finite; otherwise keeps the field and records what.
  bool Store(double& field, double value, const std::string& var_name, const char* attribute) {
    if (std::isfinite(value)) {
      field = value;
      return true;
    }
    if (count++ == 0) first = var_name + "." + attribute + " = " + (std::isnan(value) ? "NaN" : "inf");
    return false;
  }
  // Throws NonFiniteResult naming the first refusal when there was any.
  void ThrowIfAny(const std::string& where) const {
    if (count > 0)
      throw NonFiniteResult(where + ": " + std::to_string(count) + " non-finite result(s) refused, first " +
                            first);
  }
};

}  // namespace velmora
