// PlantSteps: each step calls the subsystem that owns it. Steps whose subsystem is not part of
// this build yet (mode switching, status, controller, archive, trends) leave the records as
// they are, so a project can be loaded and cycled without effect on them.
#include "engine/plant_steps.h"

#include <filesystem>

#include "io/links.h"
#include "io/opcUnit.h"
#include "io/opcValues.h"

namespace velmora {

PlantSteps::PlantSteps(PlantPorts ports)
    : ports_(ports),
      access_(OpcBackendContext{ports.clock, ports.notifier, plants_, "."}),
      opc_{access_, ports.notifier} {}

std::string PlantSteps::ProjectFolder(const TProcessor& proc) const {
  for (const TApp& app : ports_.ctx.apps)
    for (const TProcessor& p : app.processors)
      if (&p == &proc) {
        const std::filesystem::path folder = std::filesystem::path(app.FilePath).parent_path();
        return folder.empty() ? std::string(".") : folder.string();
      }
  return ".";
}

void PlantSteps::SwitchApplicationModes(TContext&) {}
void PlantSteps::SwitchProcessorModes(TContext&, TApp&, TProcessor&) {}

void PlantSteps::RefreshOpc(TProcessor& proc) {
  access_.context().folder = ProjectFolder(proc);
  velmora::RefreshOpc(proc, opc_);
}

void PlantSteps::ReadGroup(TProcessor& proc, int server) { ReadServerGroup(proc, server, opc_); }
void PlantSteps::ProcessLinks(TApp& app, TProcessor& proc) { velmora::ProcessLinks(app, proc); }
void PlantSteps::WriteGroup(TProcessor& proc, int server) { WriteServerGroup(proc, server, opc_); }
void PlantSteps::WriteAliveOnly(TProcessor& proc, int server) { WriteServerAliveOnly(proc, server, opc_); }

// The link list shows the console's processor, whichever processor's cycle has just written.
void PlantSteps::RefreshLinkValues(TProcessor&) {
  const TProcessor* shown = ports_.ctx.CurProcessor;
  link_values_ = shown ? velmora::RefreshLinkValues(*shown) : std::vector<std::string>{};
}

void PlantSteps::DetermineStatus(TContext&, TProcessor&) {}
void PlantSteps::StepModel(TContext&, TProcessor&, TTuning&) {}
void PlantSteps::EvaluateEF(TContext&, TProcessor&, TEF&) {}
void PlantSteps::CalculateVariable(TContext&, TProcessor&, int) {}
void PlantSteps::Calibrate(TContext&, TProcessor&, int) {}
void PlantSteps::Optimise(TContext& ctx, TProcessor&) { ctx.FirstCalc = false; }
void PlantSteps::InitialiseProcessor(TContext&, TProcessor&) {}
void PlantSteps::ResetVariable(TContext&, TProcessor&, int) {}
void PlantSteps::ResetModel(TContext&, TProcessor&, TTuning&) {}
void PlantSteps::WriteArchive(TProcessor&) {}
void PlantSteps::SampleTrendPage(TProcessor&, int) {}
void PlantSteps::RefreshConsole(TContext&) {}

}  // namespace velmora
