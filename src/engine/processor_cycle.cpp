// The processor cycle: every stage guarded on its own, its failure logged with the names.
#include "engine/processor_cycle.h"

#include <algorithm>

#include "engine/cycle_log.h"
#include "history/stage_timing.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

enum : int { kPartRead = 1, kPartStatus = 2, kPartExecute = 3, kPartWrite = 4 };

// Runs body; on any exception logs the stage message with the names and returns false.
template <class Body>
bool Guarded(Station& st, const char* message, const TApp& app, const TProcessor& proc, Body&& body) {
  try {
    body();
    return true;
  } catch (...) {
    LogCycleError(st, StageMessage(message, app, proc));
    return false;
  }
}

void ReadStage(Station& st, TApp& app, TProcessor& proc) {
  for (int s = 1; s <= proc.ServerN(); ++s) st.steps.ReadGroup(proc, s);
  st.steps.ProcessLinks(app, proc);
}

void ExecuteStage(Station& st, TApp& app, TProcessor& proc) {
  TContext& ctx = st.ctx;
  Guarded(st, "Ошибка при запуске конфигурации процессора:", app, proc, [&] {
    for (auto& model : proc.models) st.steps.StepModel(ctx, proc, model);
  });
  Guarded(st, "Ошибка при просчете EF процессора:", app, proc, [&] {
    for (auto& ef : proc.efs)
      if (ef.ActMode == kModeActive) st.steps.EvaluateEF(ctx, proc, ef);
  });
  ctx.ReOptimiseRequest = 0;
  Guarded(st, "Ошибка при просчете PV процессора:", app, proc, [&] {
    for (int v = 1; v <= proc.PVN(); ++v) st.steps.CalculateVariable(ctx, proc, v);
  });
  Guarded(st, "Ошибка при калибровке EF процессора:", app, proc, [&] {
    for (auto& ef : proc.efs)
      if (ef.ActMode == kModeActive) st.steps.Calibrate(ctx, proc, ef.outputID);
  });
}

void WriteStage(Station& st, TProcessor& proc) {
  setStartPartTime(proc.diag, kPartWrite);
  if (proc.ActMode != kModeInactive) {
    for (int s = 1; s <= proc.ServerN(); ++s) {
      if (proc.ActMode == kModeActive)
        st.steps.WriteGroup(proc, s);
      else if (proc.ActMode == kModeStandby)
        st.steps.WriteAliveOnly(proc, s);
    }
  }
  st.steps.RefreshLinkValues(proc);
  setPartTime(proc.diag, kPartWrite);
}

// The archive row. While rows cannot be written (disk full, write refused) the tick goes on, the file
// keeps only whole rows, and the failure is reported once per processor, in the audit log and the
// message list; when a row is written again, that is reported once too. Later failures in between
// go only to the debug trace.
void ArchiveStage(Station& st, const TApp& app, TProcessor& proc) {
  bool& failing = proc.archive.writeFailing;
  try {
    st.steps.WriteArchive(proc);
  } catch (...) {
    const std::string message = StageMessage("Ошибка записи в архив процессора:", app, proc);
    if (failing) {
      LogCycleError(st, message, CycleErrorTo::TraceOnly);
      return;
    }
    failing = true;
    LogCycleError(st, message);
    return;
  }
  if (!failing) return;
  failing = false;
  LogCycleError(st, StageMessage(kArchiveWritingResumed.data(), app, proc));
}

// Steps 2 to 13 of the cycle.
void RunDueCycle(Station& st, TApp& app, TProcessor& proc) {
  TContext& ctx = st.ctx;
  Guarded(st, "Ошибка переключения режимов процессора:", app, proc,
          [&] { st.steps.SwitchProcessorModes(ctx, app, proc); });

  if (proc.ActMode == kModeInactive) {
    if (proc.status != 2) proc.status = 0;
    ctx.ReOptimiseRequest = 0;
    for (auto& set : proc.varsets) set.KPIVS = 0;
    proc.KPIPr = 0;
    return;
  }

  proc.status = 1;
  if (proc.OpcRefreshRequest)
    Guarded(st, "Ошибка подключения OPC процессора:", app, proc, [&] { st.steps.RefreshOpc(proc); });

  setStartTime(proc.diag, st.clock.now());
  setStartPartTime(proc.diag, kPartRead);
  Guarded(st, "Ошибка чтения по OPC процессора:", app, proc, [&] { ReadStage(st, app, proc); });
  setPartTime(proc.diag, kPartRead);

  setStartPartTime(proc.diag, kPartStatus);
  Guarded(st, "Ошибка при проверке параметров процессора:", app, proc,
          [&] { st.steps.DetermineStatus(ctx, proc); });
  setPartTime(proc.diag, kPartStatus);

  setStartPartTime(proc.diag, kPartExecute);
  ExecuteStage(st, app, proc);
  setPartTime(proc.diag, kPartExecute);

  ComputeIndicators(proc);

  Guarded(st, "Ошибка записи по OPC процессора:", app, proc, [&] { WriteStage(st, proc); });

  if (proc.diag.mode != 0) writeSeries(proc.diag, st.liveWindow);

  ArchiveStage(st, app, proc);

  Guarded(st, "Ошибка при загрузке значений графика процессора:", app, proc, [&] {
    for (int page = 1; page <= kTrendPages; ++page) st.steps.SampleTrendPage(proc, page);
  });
}

}  // namespace

std::string StageMessage(const char* message, const TApp& app, const TProcessor& proc) {
  return std::string(message) + app.name + "/" + proc.name + "!";
}

void ComputeIndicators(TProcessor& proc) {
  for (auto& set : proc.varsets) {
    int active = 0;
    for (int m = 0; m < set.VarN(); ++m) {
      const TVar* v = proc.vars.find(set.VarID[m]);
      if (v && v->ActMode == kModeActive) ++active;
    }
    set.KPIVS = set.VarN() == 0 ? 0 : 100.0 * active / set.VarN();
  }
  int active = 0;
  for (const auto& v : proc.vars)
    if (v.ActMode == kModeActive) ++active;
  proc.KPIPr = proc.PVN() == 0 ? 0 : 100.0 * active / proc.PVN();
}

bool RunProcessorCycle(Station& st, int app_number, int proc_number) {
  TApp& app = st.ctx.apps[app_number];
  TProcessor& proc = app.proc(proc_number);
  if (--proc.StepCountdown > 0) return false;
  proc.StepCountdown = std::max(1, proc.ProcPeriodSteps);  // a period below one tick runs every tick
  Guarded(st, "Ошибка запуска процессора:", app, proc, [&] { RunDueCycle(st, app, proc); });
  return true;
}

}  // namespace velmora
