// Benchmark of the console's page builders: the variable-set page at its full 100 variables (goal
// under 2 ms), the applications overview and the application page at 20 elements each.
#include <benchmark/benchmark.h>

#include <string>

#include "full_station.h"
#include "views/application_page.h"
#include "views/overview_page.h"
#include "views/varset_page.h"

namespace velmora {
namespace {

void BM_VarSetPage(benchmark::State& state) {
  const bench::FullStation& s = bench::FullSize();
  const std::array<int, 2> group{static_cast<int>(state.range(0)), static_cast<int>(state.range(0))};
  for (auto _ : state)
    benchmark::DoNotOptimize(views::BuildVarSetPage(*s.proc, s.proc->varsets[1], true, group));
}
BENCHMARK(BM_VarSetPage)->ArgName("tuning")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AppOverview(benchmark::State& state) {
  const bench::FullStation& s = bench::FullSize();
  for (auto _ : state) benchmark::DoNotOptimize(views::BuildAppOverview(s.ctx, true));
}
BENCHMARK(BM_AppOverview)->Unit(benchmark::kMicrosecond);

void BM_ApplicationPage(benchmark::State& state) {
  const bench::FullStation& s = bench::FullSize();
  for (auto _ : state) benchmark::DoNotOptimize(views::BuildApplicationPage(s.ctx.apps[1], true));
}
BENCHMARK(BM_ApplicationPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
