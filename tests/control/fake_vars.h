// A small table of variables standing in for a processor in the control tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/var_lookup.h"

namespace velmora::testing_support {

// One variable's record; the five values are the ones Value and SetValue reach through ValueKind.
struct FakeVar {
  std::string name;
  std::int32_t order = 0;
  double CorrValue = 0;
  double SSvalue = 0;
  double CalcValue = 0;
  double ProcValue = 0;
  double InitValue = 0;
};

class FakeVars final : public VarLookup {
 public:
  std::vector<FakeVar> vars;  // variable number n is vars[n - 1]

  // Adds a variable with the next Order and the given CorrValue; returns its number.
  int Add(std::string name, double corr = 0, double ss = 0) {
    FakeVar v;
    v.name = std::move(name);
    // The order is taken before push_back, so the first variable gets 11, the second 12, and so
    // on; cells in the tests refer to variables by these orders.
    v.order = static_cast<std::int32_t>(vars.size()) + 11;
    v.CorrValue = corr;
    v.SSvalue = ss;
    vars.push_back(v);
    // The returned number is 1-based, matching vars[n - 1].
    return static_cast<int>(vars.size());
  }
  // Unchecked: number must lie in 1..Count().
  FakeVar& operator[](int number) { return vars[static_cast<std::size_t>(number) - 1]; }

  int Count() const override { return static_cast<int>(vars.size()); }
  int NumberByName(std::string_view name) const override {
    int found = 0;
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (vars[i].name == name.substr(0, 30)) found = static_cast<int>(i) + 1;
    return found;
  }
  int NumberByOrder(std::int32_t order) const override {
    int found = 0;
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (vars[i].order == order) found = static_cast<int>(i) + 1;
    return found;
  }
  std::int32_t OrderOf(int number) const override { return Valid(number) ? At(number).order : 0; }
  double Value(int number, ValueKind kind) const override {
    if (!Valid(number)) return 0;
    const FakeVar& v = At(number);
    switch (kind) {
      case ValueKind::ProcValue: return v.ProcValue;
      case ValueKind::CalcValue: return v.CalcValue;
      case ValueKind::CorrValue: return v.CorrValue;
      case ValueKind::SSvalue: return v.SSvalue;
      case ValueKind::InitValue: return v.InitValue;
    }
    // Reached only for a kind value outside the enumerators.
    return 0;
  }
  void SetValue(int number, ValueKind kind, double value) override {
    // Numbers outside 1..Count() are ignored, just as Value returns 0 for them.
    if (!Valid(number)) return;
    FakeVar& v = vars[static_cast<std::size_t>(number) - 1];
    switch (kind) {
      case ValueKind::ProcValue: v.ProcValue = value; break;
      case ValueKind::CalcValue: v.CalcValue = value; break;
      case ValueKind::CorrValue: v.CorrValue = value; break;
      case ValueKind::SSvalue: v.SSvalue = value; break;
      case ValueKind::InitValue: v.InitValue = value; break;
    }
  }

 private:
  bool Valid(int number) const { return number >= 1 && number <= Count(); }
  const FakeVar& At(int number) const { return vars[static_cast<std::size_t>(number) - 1]; }
};

}  // namespace velmora::testing_support
