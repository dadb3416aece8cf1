// The variable list of a processor seen through VarLookup, for formulas and model cells.
#pragma once

#include "model/processor_record.h"
#include "model/var_lookup.h"

namespace velmora {

class ProcessorVars final : public VarLookup {
 public:
  explicit ProcessorVars(TProcessor& proc) : proc_(proc) {}

  int Count() const override { return proc_.PVN(); }
  int NumberByName(std::string_view name) const override { return VarNumberByName(proc_, name); }
  int NumberByOrder(std::int32_t order) const override { return VarNumberByOrder(proc_, order); }
  std::int32_t OrderOf(int number) const override { return VarOrderByNumber(proc_, number); }
  double Value(int number, ValueKind kind) const override;
  void SetValue(int number, ValueKind kind, double value) override;

 private:
  TProcessor& proc_;
};

}  // namespace velmora
