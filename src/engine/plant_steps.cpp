// PlantSteps: each step calls the subsystem that owns it. Steps whose subsystem is not part of
// this build yet (mode switching, status, OPC, controller) leave the records as they are, so a
// project can be loaded and cycled without effect on them.
#include "engine/plant_steps.h"

#include "history/classArchive.h"
#include "io/links.h"
#include "trends/classPage.h"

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
void PlantSteps::Optimise(TContext& ctx, TProcessor&) { ctx.FirstCalc = false; }
void PlantSteps::InitialiseProcessor(TContext&, TProcessor&) {}
void PlantSteps::ResetVariable(TContext&, TProcessor&, int) {}
void PlantSteps::ResetModel(TContext&, TProcessor&, TTuning&) {}
void PlantSteps::WriteArchive(TProcessor& proc) { saveParam(proc.archive, clock_.now()); }
void PlantSteps::SampleTrendPage(TProcessor& proc, int page) {
  if (page >= 1 && page <= kTrendPages) getValueNow(proc.trends.pages[page], clock_.now());
}
void PlantSteps::RefreshConsole(TContext&) {}

}  // namespace velmora
