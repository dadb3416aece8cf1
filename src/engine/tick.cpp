// The tick, the application cycle, application initialisation and the reset to initial values.
#include "engine/tick.h"

#include "engine/archive_upkeep.h"
#include "engine/cycle_log.h"
#include "engine/processor_cycle.h"
#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// Clears the tick flag however the tick ends.
struct TickGuard {
  // Holds a reference, so the flag must outlive the guard; setting it in the constructor and
  // clearing it in the destructor keeps it right even when an exception leaves the tick.
  bool& flag;
  explicit TickGuard(bool& f) : flag(f) { flag = true; }
  ~TickGuard() { flag = false; }
};

// Hides the label when no processor is current (CurProc below 1 or a null CurProcessor); otherwise
// the label tells the seconds left before data exchange, taken from StepCountdown through
// RealToText.
void UpdateCountdown(Station& st) {
  TContext& ctx = st.ctx;
  if (ctx.CurProc < 1 || ctx.CurProcessor == nullptr) {
    st.countdownVisible = false;
    return;
  }
  st.countdownText = "До обмена данными осталось " + RealToText(ctx.CurProcessor->StepCountdown) + " сек.";
  st.countdownVisible = true;
}

// A throwing optimiser is logged with its application and processor and swallowed, so the caller
// goes on to the next processor.
void OptimiseGuarded(Station& st, TApp& app, TProcessor& proc) {
  try {
    st.steps.Optimise(st.ctx, proc);
  } catch (...) {
    LogCycleError(st, StageMessage("Ошибка просчета процессора:", app, proc));
  }
}

// Each stage has its own try block, so a failing stage is logged and the later ones still run;
// applications are numbered 1..AppN, and an Inactive one is skipped without touching CycleApp.
void RunTick(Station& st) {
  TContext& ctx = st.ctx;
  try {
    UpdateCountdown(st);
  } catch (...) {
    LogCycleError(st, "Ошибка обработка времени просчета процессора!");
  }
  try {
    st.steps.SwitchApplicationModes(ctx);
  } catch (...) {
    LogCycleError(st, "Ошибка переключения режимов приложения!");
  }
  for (int a = 1; a <= ctx.AppN(); ++a) {
    TApp& app = ctx.apps[a];
    if (app.ActMode == kModeInactive) continue;
    ctx.CycleApp = a;
    try {
      RunApplicationCycle(st, a);
    } catch (...) {
      LogCycleError(st, "Ошибка запуска приложения:" + app.name);
    }
  }
  try {
    st.steps.RefreshConsole(ctx);
  } catch (...) {
    LogCycleError(st, "Ошибка обновления параметров!");
  }
  try {
    ArchiveUpkeepAfterTick(st);
  } catch (...) {
    LogCycleError(st, "Ошибка обслуживания архивов!");
  }
}

}  // namespace

void StartUp(Station& st) {
  TContext& ctx = st.ctx;
  ctx.apps.Clear();
  ClearSelection(ctx);
  ctx.CycleApp = ctx.CycleProc = 0;
  ctx.CycleProcessor = nullptr;
  ctx.FirstCalc = true;
  ctx.ReOptimiseRequest = 0;
  st.countdownVisible = false;
}

void Tick(Station& st) {
  // A call made while inTick is set returns before a guard exists, so only the outermost call ever
  // clears the flag.
  if (st.inTick) return;
  TickGuard guard(st.inTick);
  // The guard is already built, so this early return also clears inTick.
  if (st.ctx.AppN() == 0 || st.ctx.CurrentApp() == nullptr) return;
  try {
    RunTick(st);
  } catch (...) {
    LogCycleError(st, "Критическая ошибка!");
  }
}

void RunApplicationCycle(Station& st, int app_number) {
  TContext& ctx = st.ctx;
  TApp& app = ctx.apps[app_number];
  if (app.NeedsInit) InitialiseApplication(st, app);

  // FirstCalc lives in the shared context: the first application to reach this point optimises
  // each of its processors and clears it, so applications cycled later skip this block.
  if (ctx.FirstCalc) {
    for (auto& proc : app.processors) {
      proc.self = &proc;
      OptimiseGuarded(st, app, proc);
    }
    ctx.FirstCalc = false;
  }

  app.CurTime += app.timeStep;

  if (app.ActMode == kModeInactive) return;
  for (int p = 1; p <= app.ProcN(); ++p) {
    TProcessor& proc = app.proc(p);
    ctx.CycleProc = p;
    ctx.CycleProcessor = &proc;
    const bool due = RunProcessorCycle(st, app_number, p);
    // The steady-state program (ControlMode 2) and the move plan (3) plan at every cycle of an
    // Active processor; the search runs on request only.
    const bool every_cycle =
        due && (proc.ControlMode == 2 || proc.ControlMode == 3) && proc.ActMode == kModeActive;
    // A positive ReOptimiseRequest optimises every processor whatever its mode or due flag; this
    // function only reads the request.
    if (ctx.ReOptimiseRequest > 0 || every_cycle) OptimiseGuarded(st, app, proc);
  }
}

void InitialiseApplication(Station& st, TApp& app) {
  TContext& ctx = st.ctx;
  try {
    ctx.ModelTimeStep = app.timeStep;
    for (auto& proc : app.processors) {
      proc.self = &proc;
      InitProcessorRecords(proc);
      st.steps.InitialiseProcessor(ctx, proc);
      // The first pass raises OrderN to the largest Order already set; the second numbers each
      // processor still at 0 after it, e.g. Orders 2, 0, 5 with OrderN 0 become 2, 6, 5 and OrderN
      // 6.
      if (proc.Order > app.OrderN) app.OrderN = proc.Order;
    }
    for (auto& proc : app.processors)
      if (proc.Order == 0) proc.Order = ++app.OrderN;
    app.NeedsInit = false;
  } catch (...) {
    LogCycleError(st, "Ошибка инициализации приложения:" + app.name);
  }
}

void ResetProcessorToInitial(Station& st, TProcessor& proc) {
  TContext& ctx = st.ctx;
  // Nothing resets without a positive VSID and at least one set; a VSID not found skips the
  // variables, yet the models are still reset.
  if (proc.VSID > 0 && proc.VSN() > 0) {
    if (TVarSet* set = proc.varsets.find(proc.VSID))
      for (int m = 0; m < set->VarN(); ++m) st.steps.ResetVariable(ctx, proc, set->VarID[m]);
    for (auto& model : proc.models) st.steps.ResetModel(ctx, proc, model);
  }
}

}  // namespace velmora
