// Per-call cost of formula evaluation through the binding layer and of a kind-2 cell step.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "control/expression.h"
#include "control/model_cell.h"
#include "control/named_formula.h"

namespace velmora {
namespace {

// A processor's variables as a plain table: name, Order and the values formulas read.
class BenchVars final : public VarLookup {
 public:
  struct Var {
    std::string name;
    double corr;
  };
  std::vector<Var> vars;

  int Count() const override { return static_cast<int>(vars.size()); }
  // Scans every entry and keeps the last match, so a duplicate name resolves to the later one.
  // Only the first 30 characters of the requested name are compared. The result is the 1-based
  // position, or 0 when nothing matches; for example "TI102" sits at index 1 and gives 2.
  int NumberByName(std::string_view name) const override {
    int found = 0;
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (vars[i].name == name.substr(0, 30)) found = static_cast<int>(i) + 1;
    return found;
  }
  // Order and number coincide here: order k maps to number k when 1 <= k <= Count, otherwise to 0.
  int NumberByOrder(std::int32_t order) const override { return order >= 1 && order <= Count() ? order : 0; }
  std::int32_t OrderOf(int number) const override { return number; }
  // Every ValueKind reads the same stored value, and an out-of-range number, including a 0 from a
  // failed lookup, reads as 0.
  double Value(int number, ValueKind) const override {
    return number >= 1 && number <= Count() ? vars[static_cast<std::size_t>(number) - 1].corr : 0;
  }
  // Writes are dropped, so every iteration reads the same values.
  void SetValue(int, ValueKind, double) override {}
};

BenchVars InferentialVars() {
  BenchVars v;
  // kFormula references ten of these eleven names; TI111 is not referenced. Each variable's number
  // and Order equal its position, so FIC101 is 1 and AI110 is 10.
  v.vars = {{"FIC101", 152.37},  {"TI102", 87.125},    {"PI103", -0.4375}, {"FI104", 63.2},
            {"TI105", -12.5},    {"TI106", 311.0625},  {"TI107", 298.4},   {"FI108", 0.000031},
            {"TI109", 245.9},    {"AI110", 1.0e-9},    {"TI111", 20}};
  return v;
}

// A typical inferential measurement with ten references.
constexpr const char* kFormula =
    "(FIC101*0.35+TI102*1.2-PI103/2.5)*ABS(FI104)+SQRT(ABS(TI105))+0.01*(TI106-TI107)^2"
    "+LN(FI108+1)-EXP(-TI109/100)+AI110*0.5";

void BM_ExpressionValue10Refs(benchmark::State& state) {
  BenchVars vars = InferentialVars();
  TExpression e;
  e.source = kFormula;
  // A formula that fails the check is never timed: the run is skipped unless CheckExpression
  // returns exactly this text and records ten references.
  if (CheckExpression(e, vars) != "Проверка OK!" || e.referenceCount != 10) {
    state.SkipWithError("formula does not check");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ExpressionValue(e, vars));
}
BENCHMARK(BM_ExpressionValue10Refs);

void BM_EvaluateTextSameFormulaWithNumbers(benchmark::State& state) {
  // This is kFormula with each reference replaced by its literal value, negative values in
  // parentheses, so EvaluateText does no lookups. AI110's value is written as 0.
  const std::string text =
      "(152.37*0.35+87.125*1.2-(-0.4375)/2.5)*ABS(63.2)+SQRT(ABS((-12.5)))+0.01*(311.0625-298.4)^2"
      "+LN(0.000031+1)-EXP(-245.9/100)+0*0.5";
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateText(text));
}
BENCHMARK(BM_EvaluateTextSameFormulaWithNumbers);

void BM_CheckExpression10Refs(benchmark::State& state) {
  BenchVars vars = InferentialVars();
  TExpression e;
  e.source = kFormula;
  // Each iteration checks the same unchanged expression.
  for (auto _ : state) benchmark::DoNotOptimize(CheckExpression(e, vars));
}
BENCHMARK(BM_CheckExpression10Refs);

void BM_StepCellKind2DeadTime60(benchmark::State& state) {
  BenchVars vars = InferentialVars();
  TTransferFunction cell;
  cell.typ = kCellTransfer;
  cell.inputOrder = 1;
  // With Order equal to number, input order 1 and output order 2 are FIC101 and TI102.
  cell.OutputOrder = 2;
  cell.k = 2;
  cell.num = "1";
  cell.denum = "10 1";
  cell.timeDelay = 60;
  SetUpCell(cell, true, 1.0, vars);
  // The run is skipped unless SetUpCell, given 1.0, made 60 dead-time slots for the delay of 60.
  if (cell.deadTime.slots != 60) {
    state.SkipWithError("expected 60 dead-time slots");
    return;
  }
  double x = 0;
  for (auto _ : state) {
    // The input rises 0.001 per step, so each step feeds the cell a new value.
    x += 0.001;
    benchmark::DoNotOptimize(StepCell(cell, x, vars));
  }
}
BENCHMARK(BM_StepCellKind2DeadTime60);

}  // namespace
}  // namespace velmora
