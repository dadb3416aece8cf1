// Benchmark of the console's page builders: the variable-set page at its full 100 variables (goal
// under 2 ms), the processor page with 20 sets and 10 economic functions (goal under 1 ms), the
// applications overview and the application page at 20 elements each, and the property page that is
// built again for every frame while it is in front.
#include <benchmark/benchmark.h>

#include <string>

#include "full_station.h"
#include "history/stage_timing.h"
#include "views/application_page.h"
#include "views/overview_page.h"
#include "views/processor_page.h"
#include "views/property_page_live.h"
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

// A processor with 20 sets, 10 economic functions (half of them with a Lab output), 5 MV watchdogs
// and an hour of timing points.
struct BusyProcessor {
  BusyProcessor() {
    CreateApplication(ctx);
    proc = &AddProcessor(ctx.apps[1], 1);
    proc->name = "Колонна К-1";
    for (int i = 1; i <= kMaxVarSets; ++i) {
      TVarSet& set = AddVarSet(*proc, i);
      set.name = "Набор " + std::to_string(i);
      set.comment = "Верхняя часть колонны, контур качества";
      set.status = static_cast<uint8_t>(i % 3);
      set.ActMode = static_cast<uint8_t>(i % 3);
      set.KPIVS = 7.77 * i;
    }
    for (int i = 1; i <= 10; ++i) {
      const int out = AddVariable(*proc);
      proc->var(out).io = i % 2 ? kKindLab : kKindEF;
      TEF& ef = AddEF(*proc, i);
      ef.name = "EF" + std::to_string(i);
      ef.outputID = out;
      ef.OptimizationDirect = static_cast<uint8_t>(i % 3);
    }
    for (int i = 1; i <= 5; ++i) {
      TWDLink& wd = AddWDLink(*proc, i);
      wd.VarID = i;
      wd.Tag = "Column.MV" + std::to_string(i) + ".WD";
      wd.TagReqMode = "Column.MV" + std::to_string(i) + ".REQ";
    }
    TimePoint t{};
    for (int s = 0; s < 3600; ++s) {
      proc->diag.start = t += std::chrono::seconds(1);
      writeSeries(proc->diag);
    }
  }
  TContext ctx;
  TProcessor* proc = nullptr;
};

// Each refresh: the page with the chart's one new point per part (the cursor kept, as the console
// keeps it); with arg 1 the page as it first opens, taking every kept point.
void BM_ProcessorPage(benchmark::State& state) {
  static BusyProcessor busy;
  views::DiagCursor cursor;
  views::BuildProcessorPage(*busy.proc, true, &cursor);
  const bool opening = state.range(0) != 0;
  for (auto _ : state) {
    busy.proc->diag.start += std::chrono::seconds(1);
    writeSeries(busy.proc->diag);
    if (opening) cursor = {};
    benchmark::DoNotOptimize(views::BuildProcessorPage(*busy.proc, true, &cursor));
  }
}
BENCHMARK(BM_ProcessorPage)->ArgName("opening")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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

// The property page in front, built again for every frame: a CV of the full set, found by identity
// among 400 processors as the frame finds it.
void BM_PropertyPage(benchmark::State& state) {
  const bench::FullStation& s = bench::FullSize();
  views::ConsoleView view;
  view.role = views::Role::Administrator;
  view.front = views::Page::PVPropRT;
  const TVar& cv = s.proc->var(21);
  view.property = {s.proc->id.value(), cv.id.value(), cv.name};
  for (auto _ : state) benchmark::DoNotOptimize(views::BuildOpenPropertyPage(s.ctx, view));
}
BENCHMARK(BM_PropertyPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
