// Benchmark of the project file: writing and reading a large project (20 processors) in memory.
#include <benchmark/benchmark.h>

#include "model/coded_values.h"
#include "model/project_file.h"

namespace velmora {
namespace {

// 20 processors, each with 100 variables, a set of all of them and one 20 x 40 model of transfer functions.
std::unique_ptr<TApp> LargeProject() {
  auto app = std::make_unique<TApp>();
  app->name = "Большой проект";
  for (int n = 1; n <= 20; ++n) {
    TProcessor& p = AddProcessor(*app, n);
    p.name = "Процессор " + std::to_string(n);
    TVarSet& set = AddVarSet(p, 1);
    for (int v = 1; v <= 100; ++v) {
      TVar& var = p.var(AddVariable(p));
      var.name = "Переменная " + std::to_string(v);
      var.unitstr = "т/ч";
      var.role = v <= 20 ? kMV : v <= 60 ? kCV : kDV;
      var.ProcValue = 12.345 * v;
      var.LimitMax = 1000 + v;
      AddMember(set, v, var.Order, v % 3 == 0);
    }
    TTuning& m = AddModel(p, 1);
    ResizeModel(m, 20, 40);
    for (int r = 1; r <= 20; ++r)
      for (int c = 1; c <= 40; ++c) {
        TTransferFunction& cell = m.cells.at(r, c);
        cell.typ = kCellTransfer;
        cell.inputID = r;
        cell.outputID = 20 + c;
        cell.k = 0.01 * (r - c);
        cell.timeDelay = r % 5;
        // Built as std::string: assigning the literal trips a false -Wrestrict warning of GCC 12 at -O2.
        cell.num = std::string("1");
        cell.denum = std::string("12,5 1");
        m.Ctrl.at(r, c) = 1;
        m.Kmodel.at(r, c) = cell.k;
      }
  }
  return app;
}

void BM_WriteProject(benchmark::State& state) {
  const auto app = LargeProject();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = WriteProjectText(*app);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state) {
  const std::string text = WriteProjectText(*LargeProject());
  for (auto _ : state) {
    auto app = ReadProjectText(text, "large.flt");
    benchmark::DoNotOptimize(app.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
