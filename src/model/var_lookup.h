// What the expression binding and the model cells need from "the processor being worked on".
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora {

// The variable fields that formulas and cells read or write.
enum class ValueKind { ProcValue, CalcValue, CorrValue, SSvalue, InitValue };

// A processor's variable list as seen by the control algorithms. Variables are numbered from 1;
// number 0 means "none". The processor implements it; tests use a small table.
class VarLookup {
 public:
  virtual ~VarLookup() = default;
  // Number of variables.
  virtual int Count() const = 0;
  // Number of the variable whose name equals the first 30 characters of name exactly
  // (case-sensitive); the last one when several match, 0 when none.
  virtual int NumberByName(std::string_view name) const = 0;
  // Number of the variable with this Order; the last one when several match, 0 when none.
  virtual int NumberByOrder(std::int32_t order) const = 0;
  // Order of variable number (0 when the number is 0 or beyond the list).
  virtual std::int32_t OrderOf(int number) const = 0;
  // A value of variable number (0 when the number is 0 or beyond the list).
  virtual double Value(int number, ValueKind kind) const = 0;
  // Sets a value of variable number (ignored when the number is 0 or beyond the list).
  virtual void SetValue(int number, ValueKind kind, double value) = 0;
};

}  // namespace velmora
