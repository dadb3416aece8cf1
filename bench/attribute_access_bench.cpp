// Cost of attribute access by key, as the OPC passes and trend sampling use it every cycle.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/number_text.h"
#include "model/variable_record.h"

namespace velmora {
namespace {

// Times the attribute routines on a TVar set up by InitVarDefaults: numeric reads cycle through
// ten fixed keys, writes parse a comma-decimal real and a mode name, and two more cases time
// number-to-text conversion and the default set-up itself.
const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys{"Value",     "ProcValue", "LimitMin",  "ActMode",  "ReqMode",
                                             "varStatus", "SSvalue",   "CalcValue", "WDStatus", "Kalman"};
  return keys;
}

void BM_GetAttrNum(benchmark::State& state) {
  TVar v;
  InitVarDefaults(v);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetAttrNum(v, Keys()[i]));
    // Wraps back to 0 after index 9, so the ten keys are read in turn.
    i = (i + 1) % Keys().size();
  }
}
BENCHMARK(BM_GetAttrNum);

void BM_SetAttrNumReal(benchmark::State& state) {
  TVar v;
  InitVarDefaults(v);
  for (auto _ : state) {
    SetAttrNum(v, "ProcValue", "123,456");
    benchmark::DoNotOptimize(v.ProcValue);
  }
}
BENCHMARK(BM_SetAttrNumReal);

void BM_SetAttrTextCode(benchmark::State& state) {
  TVar v;
  InitVarDefaults(v);
  for (auto _ : state) {
    SetAttrText(v, "ReqMode", "Standby");
    benchmark::DoNotOptimize(v.ReqMode);
  }
}
BENCHMARK(BM_SetAttrTextCode);

void BM_RealToText(benchmark::State& state) {
  double x = 123.456;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RealToText(x));
    // Stepping by 0.001 gives each call a different number to convert.
    x += 0.001;
  }
}
BENCHMARK(BM_RealToText);

void BM_InitVarDefaults(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop, so each iteration times building a fresh TVar as well as filling
    // its defaults.
    TVar v;
    InitVarDefaults(v);
    benchmark::DoNotOptimize(v.LimitMax);
  }
}
BENCHMARK(BM_InitVarDefaults);

}  // namespace
}  // namespace velmora
