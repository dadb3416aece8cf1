// PlantSteps: each step calls the subsystem that owns it. Steps whose subsystem is not part of
// this build yet (mode switching, status, OPC, optimiser, archive, trends) leave the records as
// they are, so a project can be loaded and cycled without effect on them.
#include "engine/plant_steps.h"

#include "control/U1calib.h"
#include "control/u1ef.h"
#include "control/u1tune.h"
#include "io/links.h"

namespace velmora {

void PlantSteps::SwitchApplicationModes(TContext&) {}
void PlantSteps::SwitchProcessorModes(TContext&, TApp&, TProcessor&) {}
void PlantSteps::RefreshOpc(TProcessor& proc) { proc.OpcRefreshRequest = false; }
void PlantSteps::ReadGroup(TProcessor&, int) {}
void PlantSteps::ProcessLinks(TApp& app, TProcessor& proc) { velmora::ProcessLinks(app, proc); }
void PlantSteps::WriteGroup(TProcessor&, int) {}
void PlantSteps::WriteAliveOnly(TProcessor&, int) {}
void PlantSteps::RefreshLinkValues(TProcessor&) {}
void PlantSteps::DetermineStatus(TContext&, TProcessor&) {}

void PlantSteps::StepModel(TContext& ctx, TProcessor& proc, TTuning& model) {
  velmora::StepModel(model, proc, ctx.ModelTimeStep);
}

void PlantSteps::EvaluateEF(TContext&, TProcessor& proc, TEF& ef) {
  velmora::EvaluateEF(proc, ef, LabPorts{controller_.notifier, controller_.labs});
}

void PlantSteps::CalculateVariable(TContext& ctx, TProcessor& proc, int var) {
  if (TVar* v = proc.vars.find(var)) velmora::CalculateVariable(*v, ctx.ReOptimiseRequest);
}

// A function without an output variable (number 0) has nothing to calibrate.
void PlantSteps::Calibrate(TContext&, TProcessor& proc, int var) {
  if (TVar* v = proc.vars.find(var)) velmora::Calibrate(*v);
}

void PlantSteps::Optimise(TContext& ctx, TProcessor&) { ctx.FirstCalc = false; }

// Functions get their references from the Orders and their formulas checked; models are
// configured with their cells' states. A model whose cells cannot all be set up is still
// configured (those cells inert) and the problem goes to the message list, so one bad cell does
// not hold back the application's initialisation.
void PlantSteps::InitialiseProcessor(TContext& ctx, TProcessor& proc) {
  for (TVar& v : proc.vars) InitUnsavedState(v);
  for (TEF& ef : proc.efs) {
    ReconcileEFReferences(proc, ef);
    CheckEFExpression(proc, ef);
  }
  for (TTuning& model : proc.models) {
    try {
      ConfigureModel(model, proc, true, ctx.ModelTimeStep);
    } catch (const ModelSetUpError& e) {
      if (controller_.notifier) controller_.notifier->MessageList(e.what());
    }
  }
}

void PlantSteps::ResetVariable(TContext&, TProcessor& proc, int var) {
  if (TVar* v = proc.vars.find(var)) velmora::ResetVariable(*v);
}

void PlantSteps::ResetModel(TContext&, TProcessor& proc, TTuning& model) { velmora::ResetModel(model, proc); }

void PlantSteps::WriteArchive(TProcessor&) {}
void PlantSteps::SampleTrendPage(TProcessor&, int) {}
void PlantSteps::RefreshConsole(TContext&) {}

}  // namespace velmora
