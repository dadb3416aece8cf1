// Cost of one optimiser run on controllers whose every trial fails (the whole search is walked), and of
// the steady-state program (ControlMode 2) on the same controllers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "control/optimiser.h"
#include "control/steady_state_lp.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// A processor of `mvs` free MVs and `cvs` CVs held at setpoints they cannot reach: every MV may
// move only within 0..0.001, so no trial passes and the search tries every plan pair (with 6 and
// 6: 63 x 63 trials; with more than 6 members: 100 x 100). With `maximise` the first CV is
// maximised instead, which takes the optimisation branch.
struct Controller {
  TProcessor proc;
  TContext ctx;
  StringOptLog log;
  std::vector<double> start, start_plan;

  Controller(int mvs, int cvs, bool maximise) {
    proc.ControlMode = 1;
    TTuning& model = AddModel(proc, 1);
    ResizeModel(model, mvs, cvs);
    for (int r = 1; r <= mvs; ++r) {
      const int n = AddVariable(proc);
      TVar& v = proc.var(n);
      v.role = kMV;
      v.ControlMin = 0;
      v.ControlMax = 0.001;
      v.priority = 1 + r % 3;
      model.HVID[r - 1] = n;
    }
    for (int c = 1; c <= cvs; ++c) {
      const int n = AddVariable(proc);
      TVar& v = proc.var(n);
      v.role = kCV;
      v.ControlMin = 0;
      v.ControlMax = 200;
      v.SV = 100 + c;
      v.CalcValue = 50;
      v.OptimizationDirect = maximise && c == 1 ? kOptMax : kOptSV;
      v.priority = 1 + c % 2;
      model.VVID[c - 1] = n;
    }
    for (int r = 1; r <= mvs; ++r)
      for (int c = 1; c <= cvs; ++c) {
        TTransferFunction& cell = model.cells.at(r, c);
        cell.typ = kCellLinear;
        cell.k = 0.5 + ((r * 7 + c * 3) % 11) * 0.25 - (r == c ? 0 : 0.6);
        model.Ctrl.at(r, c) = 1;
        model.Kmodel.at(r, c) = cell.k;
      }
    for (int n = 1; n <= proc.PVN(); ++n) {
      start.push_back(proc.var(n).CalcValue);
      start_plan.push_back(proc.var(n).SSvalue);
    }
  }

  // Every run starts from the same values and plan.
  void Run() {
    for (int n = 1; n <= proc.PVN(); ++n) {
      proc.var(n).CalcValue = start[static_cast<std::size_t>(n) - 1];
      proc.var(n).SSvalue = start_plan[static_cast<std::size_t>(n) - 1];
    }
    proc.OptFirstRun = true;
    Optimise(ctx, proc, 1, log);
  }
};

void BM_Optimise(benchmark::State& state) {
  auto controller = std::make_unique<Controller>(static_cast<int>(state.range(0)),
                                                 static_cast<int>(state.range(1)), state.range(2) != 0);
  for (auto _ : state) {
    controller->Run();
    benchmark::DoNotOptimize(controller->proc.var(1).CalcValue);
  }
  state.counters["log_bytes"] = static_cast<double>(controller->log.Text().size());
  // The same run once more through its parts, to show how many trials it makes.
  controller->Run();
  OptProblem p = SetUpProblem(controller->proc);
  for (int n = 1; n <= controller->proc.PVN(); ++n)
    p.V[n] = controller->start[static_cast<std::size_t>(n) - 1];
  NullOptLog none;
  Search(p, controller->proc, true, 1, none);
  state.counters["trials"] = p.Trials;
}

// The same controllers with ControlMode 2: one linear program instead of the search; with `log` 0
// nothing is kept of the run log, as in a cycle without a log file.
void BM_SteadyStateProgram(benchmark::State& state) {
  auto controller = std::make_unique<Controller>(static_cast<int>(state.range(0)),
                                                 static_cast<int>(state.range(1)), state.range(2) != 0);
  controller->proc.ControlMode = 2;
  NullOptLog none;
  OptLog& log = state.range(3) != 0 ? static_cast<OptLog&>(controller->log) : none;
  for (auto _ : state) {
    for (int n = 1; n <= controller->proc.PVN(); ++n) {
      controller->proc.var(n).CalcValue = controller->start[static_cast<std::size_t>(n) - 1];
      controller->proc.var(n).SSvalue = controller->start_plan[static_cast<std::size_t>(n) - 1];
    }
    OptimiseSteadyState(controller->proc, 1, log);
    benchmark::DoNotOptimize(controller->proc.var(1).CalcValue);
  }
  state.counters["log_bytes"] = static_cast<double>(controller->log.Text().size());
  OptProblem p = SetUpProblemArrays(controller->proc);
  const LpOutcome out = SolveSteadyState(p, controller->proc);
  state.counters["simplex_iterations"] = out.iterations;
  state.counters["optimal"] = out.status == LpStatus::Optimal ? 1 : 0;
}

BENCHMARK(BM_SteadyStateProgram)
    ->ArgNames({"mvs", "cvs", "maximise", "log"})
    ->Args({6, 6, 0, 1})
    ->Args({6, 6, 1, 1})
    ->Args({20, 40, 0, 1})
    ->Args({20, 40, 1, 1})
    ->Args({20, 40, 1, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Optimise)
    ->ArgNames({"mvs", "cvs", "maximise"})
    ->Args({6, 6, 0})
    ->Args({6, 6, 1})
    ->Args({20, 40, 0})
    ->Args({20, 40, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
