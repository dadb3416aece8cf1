// One processor cycle's controller work: model step, economic functions, variable calculation, calibration.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "control/controller_model.h"
#include "control/economic_function.h"
#include "control/variable_calculation.h"
#include "engine/live_cycle_steps.h"

namespace velmora {
namespace {

constexpr int kMVs = 10, kCVs = 20, kDVs = 5, kVars = 100, kEFs = 10;

// 100 variables (10 MV, 20 CV, 5 DV, the rest POV), a 10 x 20 model of second-order cells with dead
// times up to 60 steps, and 10 economic functions of 5 terms each into POVs.
struct BenchProcessor {
  TContext ctx;
  TApp* app = nullptr;
  TProcessor* proc = nullptr;

  explicit BenchProcessor(bool expressions) {
    CreateApplication(ctx);
    app = &ctx.apps[1];
    proc = &AddProcessor(*app, 1);
    ctx.ModelTimeStep = 1;
    for (int i = 1; i <= kVars; ++i) {
      const int n = CreateVariable(*proc);
      TVar& v = proc->var(n);
      v.name = fmt::format("V{}", n);
      v.role = i <= kMVs ? kMV : i <= kMVs + kCVs ? kCV : i <= kMVs + kCVs + kDVs ? kDV : kPOV;
      v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = v.InitValue = 10 + i % 7;
      if (v.role == kMV) {
        v.MoveControl = true;
        v.MaxMoveUp = v.MaxMoveDown = 0.5;
        v.SSvalue += 3;  // a plan to move towards
      }
    }
    TTuning& m = AddModel(*proc, 1);
    ResizeModel(m, kMVs, kCVs);
    m.AssociatedVSOrder = 1;
    for (int r = 1; r <= kMVs; ++r) m.HVOrder[r - 1] = proc->var(r).Order;
    for (int c = 1; c <= kCVs; ++c) m.VVOrder[c - 1] = proc->var(kMVs + c).Order;
    for (int r = 1; r <= kMVs; ++r)
      for (int c = 1; c <= kCVs; ++c) {
        TTransferFunction& cell = m.cells.at(r, c);
        cell.typ = kCellTransfer;
        cell.k = 0.1 * ((r + c) % 5 + 1);
        cell.num = "1";
        cell.denum = fmt::format("{} {} 1", (r % 3 + 1) * 4, (c % 4 + 2) * 3);
        cell.timeDelay = (r * kCVs + c) % 61;
        cell.inputOrder = m.HVOrder[r - 1];
        cell.OutputOrder = m.VVOrder[c - 1];
        m.Ctrl.at(r, c) = 1;
      }
    m.CorrectorOn = true;
    ConfigureModel(m, *proc, true, 1);
    ResetModel(m, *proc);

    for (int e = 1; e <= kEFs; ++e) {
      TEF& ef = AddEF(*proc, e);
      ResizeTerms(ef, 5);
      std::string formula;
      for (int t = 0; t < 5; ++t) {
        const int x = (e * 7 + t * 13) % (kMVs + kCVs + kDVs) + 1;
        ef.PVID[t] = x;
        ef.PVorder[t] = proc->var(x).Order;
        ef.K[t] = 0.5 + t;
        formula += fmt::format("{}{}*V{}", t ? "+" : "", ef.K[t], x);
      }
      ef.outputID = kMVs + kCVs + kDVs + e;
      ef.OutputOrder = proc->var(ef.outputID).Order;
      ef.ActMode = kModeActive;
      if (expressions) {
        ef.typ = kEFExpression;
        ef.expression.source = formula;
        CheckEFExpression(*proc, ef);
      }
    }
  }
};

// The execute stage of the processor cycle, as the engine runs it.
void Cycle(LiveCycleSteps& steps, TContext& ctx, TProcessor& proc) {
  for (TTuning& model : proc.models) steps.StepModel(ctx, proc, model);
  for (TEF& ef : proc.efs)
    if (ef.ActMode == kModeActive) steps.EvaluateEF(ctx, proc, ef);
  ctx.ReOptimiseRequest = 0;
  for (int v = 1; v <= proc.PVN(); ++v) steps.CalculateVariable(ctx, proc, v);
  for (TEF& ef : proc.efs)
    if (ef.ActMode == kModeActive) steps.Calibrate(ctx, proc, ef.outputID);
}

void BM_ProcessorCycle(benchmark::State& state) {
  BenchProcessor b(state.range(0) != 0);
  ManualClock clock{TimePoint{}};
  RecordingNotifier notifier;
  LiveCycleSteps steps(PlantPorts{b.ctx, clock, notifier});
  for (auto _ : state) {
    Cycle(steps, b.ctx, *b.proc);
    benchmark::DoNotOptimize(b.proc->var(kMVs + 1).CorrValue);
  }
}
BENCHMARK(BM_ProcessorCycle)->ArgName("expression_efs")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same while a CV's steady state stays outside its range in ControlMode 1: the model
// reconfigures (cells not reinitialised) every cycle.
void BM_ProcessorCycleReconfiguring(benchmark::State& state) {
  BenchProcessor b(false);
  b.proc->ControlMode = 1;
  b.proc->var(kMVs + 1).ControlMax = -1e6;
  b.proc->var(kMVs + 1).limited = false;  // no re-optimisation request, only the model's check
  ManualClock clock{TimePoint{}};
  RecordingNotifier notifier;
  LiveCycleSteps steps(PlantPorts{b.ctx, clock, notifier});
  for (auto _ : state) {
    Cycle(steps, b.ctx, *b.proc);
    benchmark::DoNotOptimize(b.proc->var(kMVs + 1).CorrValue);
  }
}
BENCHMARK(BM_ProcessorCycleReconfiguring)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
