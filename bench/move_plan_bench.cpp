// Cost of one ControlMode 3 cycle (the prediction and the plan's solve apart) beside ControlMode 2's
// steady-state program, on controllers of first-order cells with dead times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/controller_model.h"
#include "control/horizon_prediction.h"
#include "control/move_plan.h"
#include "control/move_plan_run.h"
#include "control/steady_state_lp.h"
#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// `mvs` MVs and `cvs` CVs, every pair linked by a first-order cell (time constants 5 to 24 cycles,
// dead times 0 to 4); the first MV maximised, every CV within a band it starts in. Horizon and
// blocks as given.
struct Controller {
  TProcessor proc;
  TContext ctx;
  std::vector<int> mvs, cvs;
  int tick = 0;

  Controller(int m_count, int c_count, int horizon, int blocks) {
    proc.ControlMode = 3;
    proc.PlanHorizon = horizon;
    proc.PlanBlocks = blocks;
    TTuning& model = AddModel(proc, 1);
    ResizeModel(model, m_count, c_count);
    model.AssociatedVSOrder = 1;
    for (int r = 1; r <= m_count; ++r) {
      const int n = AddVariable(proc);
      TVar& v = proc.var(n);
      v.role = kMV;
      v.ControlMin = -1;
      v.ControlMax = 1;
      v.MoveControl = true;
      v.MaxMoveUp = v.MaxMoveDown = 0.05;
      v.OptimizationDirect = r == 1 ? kOptMax : kOptNone;
      model.HVID[r - 1] = n;
      model.HVOrder[r - 1] = v.Order;
      mvs.push_back(n);
    }
    for (int c = 1; c <= c_count; ++c) {
      const int n = AddVariable(proc);
      TVar& v = proc.var(n);
      v.role = kCV;
      v.ControlMin = -0.5 - 0.01 * c;
      v.ControlMax = 0.5 + 0.01 * c;
      v.Penalty = 100;
      v.io = kKindCalc;
      model.VVID[c - 1] = n;
      model.VVOrder[c - 1] = v.Order;
      cvs.push_back(n);
    }
    for (int r = 1; r <= m_count; ++r)
      for (int c = 1; c <= c_count; ++c) {
        TTransferFunction& cell = model.cells.at(r, c);
        cell.typ = kCellTransfer;
        cell.k = std::cos(1.3 * c + 0.7 * r) * (r == c ? 1 : 0.3);
        cell.num.assign(1, '1');
        cell.denum = RealToText(5 + (r * 7 + c * 3) % 20);
        cell.denum += " 1";
        cell.timeDelay = (r + c) % 5;
        cell.inputOrder = model.HVOrder[r - 1];
        cell.OutputOrder = model.VVOrder[c - 1];
        model.Ctrl.at(r, c) = 1;
      }
    ConfigureModel(model, proc, true, 1);
  }

  // One cycle of the model with its plan applied, as the processor cycle runs it.
  void Step() {
    ++tick;
    StepModel(proc.models[1], proc, 1);
    for (int n : mvs) proc.var(n).OldCalcValue = proc.var(n).CorrValue = proc.var(n).CalcValue;
  }
};

const std::vector<int64_t> kSizes[] = {{10, 20, 120, 8}, {20, 40, 120, 8}};

// Prediction: every CV's free response and step responses over the horizon.
void BM_Prediction(benchmark::State& state) {
  Controller k(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  HorizonPrediction out;
  std::string reason;
  for (auto _ : state) {
    PredictHorizon(k.proc, k.cvs, k.mvs, k.proc.PlanHorizon, out, reason);
    benchmark::DoNotOptimize(out.free.data());
  }
}

// The plan's solve alone, cycle after cycle: the prediction changes a little, the kept solver starts
// from the last basis.
void BM_PlanSolve(benchmark::State& state) {
  Controller k(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  NullOptLog none;
  OptimiseMovePlan(k.proc, 0, 1, none);  // targets
  PlanInput in;
  in.blocks = k.proc.PlanBlocks;
  std::string reason;
  PredictHorizon(k.proc, k.cvs, k.mvs, k.proc.PlanHorizon, in.prediction, reason);
  for (int n : k.mvs) {
    const TVar& v = k.proc.var(n);
    in.mvs.push_back(PlanMV{n, v.name, v.CorrValue, v.SSvalue, v.ControlMin, v.ControlMax, 0.05, 0.05, 1});
  }
  for (int n : k.cvs) {
    const TVar& v = k.proc.var(n);
    in.cvs.push_back(PlanCV{n, v.name, v.SSvalue, v.ControlMin, v.ControlMax, 100 / v.ControlMax});
  }
  PlanSolver solver;
  int cycle = 0;
  int warm = 0, iterations = 0, runs = 0;
  for (auto _ : state) {
    ++cycle;
    for (std::size_t j = 0; j < in.prediction.free.size(); ++j)
      in.prediction.free[j] += 0.002 * std::sin(0.3 * cycle + static_cast<double>(j % 7));
    const PlanResult r = SolveMovePlan(in, &solver);
    warm += r.warm ? 1 : 0;
    iterations += r.iterations;
    ++runs;
    benchmark::DoNotOptimize(r.moves.data());
  }
  state.counters["warm"] = static_cast<double>(warm) / runs;
  state.counters["iterations"] = static_cast<double>(iterations) / runs;
}

// A whole ControlMode 3 run per cycle (targets, prediction, plan, the kept plan), the model stepped
// between runs as the cycle does.
void BM_ModeThreeCycle(benchmark::State& state) {
  Controller k(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  NullOptLog none;
  for (auto _ : state) {
    k.Step();
    OptimiseMovePlan(k.proc, k.tick, 1, none);
    benchmark::DoNotOptimize(k.proc.plan.next.data());
  }
  state.counters["applied"] = k.proc.plan.state == PlanState::Apply ? 1 : 0;
}

// ControlMode 2's program on the same controller, for comparison.
void BM_ModeTwoProgram(benchmark::State& state) {
  Controller k(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  k.proc.ControlMode = 2;
  NullOptLog none;
  for (auto _ : state) {
    k.Step();
    OptimiseSteadyState(k.proc, k.tick, none);
    benchmark::DoNotOptimize(k.proc.var(1).SSvalue);
  }
}

#define VELMORA_SIZES(b)                           \
  b->ArgNames({"mvs", "cvs", "horizon", "blocks"}) \
      ->Args(kSizes[0])                            \
      ->Args(kSizes[1])                            \
      ->Unit(benchmark::kMillisecond)
VELMORA_SIZES(BENCHMARK(BM_Prediction));
VELMORA_SIZES(BENCHMARK(BM_PlanSolve));
VELMORA_SIZES(BENCHMARK(BM_ModeThreeCycle));
VELMORA_SIZES(BENCHMARK(BM_ModeTwoProgram));

}  // namespace
}  // namespace velmora
