// The cycle steps as the running station performs them, against the other subsystems.
#pragma once

#include "engine/cycle_steps.h"
#include "model/ports.h"

namespace velmora {

// The CycleSteps used by the running station. Most steps are empty. RefreshOpc clears the refresh
// request, Optimise clears FirstCalc, ProcessLinks forwards to the link subsystem, and the archive
// and trend steps stamp their samples with the clock.
class PlantSteps : public CycleSteps {
 public:
  // The station's clock stamps the archive rows and the trend samples.
  explicit PlantSteps(const Clock& clock) : clock_(clock) {}

  void SwitchApplicationModes(TContext& ctx) override;
  void SwitchProcessorModes(TContext& ctx, TApp& app, TProcessor& proc) override;
  void RefreshOpc(TProcessor& proc) override;
  // The cycle passes server numbers from 1 to ServerN.
  void ReadGroup(TProcessor& proc, int server) override;
  void ProcessLinks(TApp& app, TProcessor& proc) override;
  void WriteGroup(TProcessor& proc, int server) override;
  // Called in place of WriteGroup while the processor is in Standby.
  void WriteAliveOnly(TProcessor& proc, int server) override;
  void RefreshLinkValues(TProcessor& proc) override;
  void DetermineStatus(TContext& ctx, TProcessor& proc) override;
  void StepModel(TContext& ctx, TProcessor& proc, TTuning& model) override;
  void EvaluateEF(TContext& ctx, TProcessor& proc, TEF& ef) override;
  void CalculateVariable(TContext& ctx, TProcessor& proc, int var) override;
  void Calibrate(TContext& ctx, TProcessor& proc, int var) override;
  void Optimise(TContext& ctx, TProcessor& proc) override;
  void InitialiseProcessor(TContext& ctx, TProcessor& proc) override;
  void ResetVariable(TContext& ctx, TProcessor& proc, int var) override;
  void ResetModel(TContext& ctx, TProcessor& proc, TTuning& model) override;
  void WriteArchive(TProcessor& proc) override;
  // Pages outside 1 to kTrendPages are ignored.
  void SampleTrendPage(TProcessor& proc, int page) override;
  void RefreshConsole(TContext& ctx) override;

 private:
  // Held by reference, so the clock must outlive this object.
  const Clock& clock_;
};

}  // namespace velmora
