// PlantSteps: each step calls the subsystem that owns it. Steps whose subsystem is not part of
// this build yet (mode switching, status, OPC, controller, archive, trends) leave the records as
// they are, so a project can be loaded and cycled without effect on them.
#include "engine/plant_steps.h"

#include "control/u1solve.h"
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
void PlantSteps::StepModel(TContext&, TProcessor&, TTuning&) {}
void PlantSteps::EvaluateEF(TContext&, TProcessor&, TEF&) {}
void PlantSteps::CalculateVariable(TContext&, TProcessor&, int) {}
void PlantSteps::Calibrate(TContext&, TProcessor&, int) {}
void PlantSteps::Optimise(TContext& ctx, TProcessor& proc) {
  double cur_time = 0;
  for (const TApp& app : ctx.apps)
    for (const TProcessor& p : app.processors)
      if (&p == &proc) cur_time = app.CurTime;
  NullOptLog none;
  velmora::Optimise(ctx, proc, cur_time, optlog ? *optlog : none, [&](TEF& ef) { EvaluateEF(ctx, proc, ef); });
}
void PlantSteps::InitialiseProcessor(TContext&, TProcessor&) {}
void PlantSteps::ResetVariable(TContext&, TProcessor&, int) {}
void PlantSteps::ResetModel(TContext&, TProcessor&, TTuning&) {}
void PlantSteps::WriteArchive(TProcessor&) {}
void PlantSteps::SampleTrendPage(TProcessor&, int) {}
void PlantSteps::RefreshConsole(TContext&) {}

}  // namespace velmora
