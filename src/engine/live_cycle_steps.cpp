// LiveCycleSteps: each step calls the subsystem that owns it. Steps whose subsystem is not part of
// this build (the console refresh) leave the records as they are.
#include "engine/live_cycle_steps.h"

#include <filesystem>
#include <stdexcept>

#include "control/controller_model.h"
#include "control/economic_function.h"
#include "control/optimiser.h"
#include "control/variable_calculation.h"
#include "history/archive_writer.h"
#include "io/links.h"
#include "io/opc_objects.h"
#include "io/opc_passes.h"
#include "model/coded_values.h"
#include "trends/trend_page_ops.h"

namespace velmora {
namespace {

struct ProcessorPlace {
  TApp* app = nullptr;
  int a = 0;
  int p = 0;
};

// Application and numbers of proc: the cycle's own when they match, else found by identity.
ProcessorPlace Locate(TContext& ctx, const TProcessor& proc) {
  if (TApp* app = ctx.apps.find(ctx.CycleApp))
    if (const TProcessor* p = app->processors.find(ctx.CycleProc); p == &proc)
      return {app, ctx.CycleApp, ctx.CycleProc};
  for (int a = 1; a <= ctx.AppN(); ++a)
    for (int p = 1; p <= ctx.apps[a].ProcN(); ++p)
      if (&ctx.apps[a].proc(p) == &proc) return {&ctx.apps[a], a, p};
  throw std::invalid_argument("processor " + proc.name + " belongs to no loaded application");
}

}  // namespace

void LiveCycleSteps::SwitchApplicationModes(TContext& ctx) { SwitchApplications(ctx, switching); }

void LiveCycleSteps::SwitchProcessorModes(TContext&, TApp& app, TProcessor& proc) {
  const uint8_t before = proc.ActMode;
  SwitchProcessorAndContents(app, proc, switching);
  // The counters count consecutive cycles of an Active processor: a processor that was not Active
  // (whose status stage did not count) starts afresh.
  if (before != kModeActive || proc.ActMode != kModeActive) statusCounters.Reset(proc);
}

LiveCycleSteps::LiveCycleSteps(PlantPorts ports)
    : switching{ports.notifier},
      ports_(ports),
      archive_lab_values_(&ports.notifier),
      access_(OpcBackendContext{ports.clock, ports.notifier, plants_, "."}),
      opc_{access_, ports.notifier, &connects_} {}

std::string LiveCycleSteps::ProjectFolder(const TProcessor& proc) const {
  for (const TApp& app : ports_.ctx.apps)
    for (const TProcessor& p : app.processors)
      if (&p == &proc) {
        const std::filesystem::path folder = std::filesystem::path(app.FilePath).parent_path();
        return folder.empty() ? std::string(".") : folder.string();
      }
  return ".";
}

void LiveCycleSteps::RefreshOpc(TProcessor& proc) {
  access_.context().folder = ProjectFolder(proc);
  velmora::RefreshOpc(proc, opc_);
}

void LiveCycleSteps::ReadGroup(TProcessor& proc, int server) { ReadServerGroup(proc, server, opc_); }
void LiveCycleSteps::ProcessLinks(TApp& app, TProcessor& proc) { velmora::ProcessLinks(app, proc); }
void LiveCycleSteps::WriteGroup(TProcessor& proc, int server) { WriteServerGroup(proc, server, opc_); }
void LiveCycleSteps::WriteAliveOnly(TProcessor& proc, int server) {
  WriteServerAliveOnly(proc, server, opc_);
}

// The link list shows the console's processor, whichever processor's cycle has just written.
void LiveCycleSteps::RefreshLinkValues(TProcessor&) {
  const TProcessor* shown = ports_.ctx.CurProcessor;
  link_values_ = shown ? velmora::RefreshLinkValues(*shown) : std::vector<std::string>{};
}

void LiveCycleSteps::DetermineStatus(TContext& ctx, TProcessor& proc) {
  const ProcessorPlace place = Locate(ctx, proc);
  velmora::DetermineStatus(*place.app, proc, statusCounters.At(proc), switching);
}
void LiveCycleSteps::StepModel(TContext& ctx, TProcessor& proc, TTuning& model) {
  velmora::StepModel(model, proc, ctx.ModelTimeStep);
}
void LiveCycleSteps::EvaluateEF(TContext&, TProcessor& proc, TEF& ef) {
  velmora::EvaluateEF(proc, ef, LabPorts{&ports_.notifier, ports_.labs ? ports_.labs : &archive_lab_values_});
}
void LiveCycleSteps::CalculateVariable(TContext& ctx, TProcessor& proc, int var) {
  if (TVar* v = proc.vars.find(var)) velmora::CalculateVariable(*v, ctx.ReOptimiseRequest);
}
// A function without an output variable (number 0) has nothing to calibrate.
void LiveCycleSteps::Calibrate(TContext&, TProcessor& proc, int var) {
  if (TVar* v = proc.vars.find(var)) velmora::Calibrate(*v);
}
void LiveCycleSteps::Optimise(TContext& ctx, TProcessor& proc) {
  double cur_time = 0;
  for (const TApp& app : ctx.apps)
    for (const TProcessor& p : app.processors)
      if (&p == &proc) cur_time = app.CurTime;
  NullOptLog none;
  OptLog& file = optlog ? *optlog : none;
  const auto evaluate = [&](TEF& ef) { EvaluateEF(ctx, proc, ef); };
  if (watched_ == 0 || proc.id.value() != watched_) {
    velmora::Optimise(ctx, proc, cur_time, file, evaluate);
    return;
  }
  StringOptLog panel;
  TeeOptLog both(file, panel);
  velmora::Optimise(ctx, proc, cur_time, both, evaluate);
  // A cycle in which the optimiser wrote nothing keeps the last run on the panel.
  if (!panel.Text().empty()) watched_log_ = panel.Text();
}
// Functions get their references from the Orders and their formulas checked; models are
// configured with their cells' states. A model whose cells cannot all be set up is still
// configured (those cells inert) and the problem goes to the message list, so one bad cell does
// not hold back the application's initialisation.
void LiveCycleSteps::InitialiseProcessor(TContext& ctx, TProcessor& proc) {
  for (TVar& v : proc.vars) InitUnsavedState(v);
  for (TEF& ef : proc.efs) {
    ReconcileEFReferences(proc, ef);
    CheckEFExpression(proc, ef);
  }
  for (TTuning& model : proc.models) {
    try {
      ConfigureModel(model, proc, true, ctx.ModelTimeStep);
    } catch (const ModelSetUpError& e) {
      ports_.notifier.MessageList(e.what());
    }
  }
}
void LiveCycleSteps::ResetVariable(TContext&, TProcessor& proc, int var) {
  if (TVar* v = proc.vars.find(var)) velmora::ResetVariable(*v);
}
void LiveCycleSteps::ResetModel(TContext&, TProcessor& proc, TTuning& model) {
  velmora::ResetModel(model, proc);
}
void LiveCycleSteps::WriteArchive(TProcessor& proc) { saveParam(proc.archive, ports_.clock.now()); }
void LiveCycleSteps::SampleTrendPage(TProcessor& proc, int page) {
  if (page >= 1 && page <= kTrendPages) getValueNow(proc.trends.pages[page], ports_.clock.now());
}
void LiveCycleSteps::RefreshConsole(TContext&) {}

}  // namespace velmora
