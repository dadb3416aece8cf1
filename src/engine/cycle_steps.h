// The work a processor cycle delegates to the other subsystems, one call per element.
#pragma once

#include "model/application_record.h"

namespace velmora {

// The engine owns the order of the stages and their guards; each call here is one element's work.
// LiveCycleSteps (live_cycle_steps.h) is the real implementation; tests substitute failing steps.
class CycleSteps {
 public:
  virtual ~CycleSteps() = default;

  // Mode requests of all applications, and of one processor with its elements.
  virtual void SwitchApplicationModes(TContext& ctx) = 0;
  virtual void SwitchProcessorModes(TContext& ctx, TApp& app, TProcessor& proc) = 0;
  // OPC: rebuild and reconnect, read one server group, write one server group (or only the alive counter).
  virtual void RefreshOpc(TProcessor& proc) = 0;
  virtual void ReadGroup(TProcessor& proc, int server) = 0;
  virtual void ProcessLinks(TApp& app, TProcessor& proc) = 0;
  virtual void WriteGroup(TProcessor& proc, int server) = 0;
  virtual void WriteAliveOnly(TProcessor& proc, int server) = 0;
  virtual void RefreshLinkValues(TProcessor& proc) = 0;
  // Status determination with the watchdog codes.
  virtual void DetermineStatus(TContext& ctx, TProcessor& proc) = 0;
  // Controller: model step, economic function, variable calculation, calibration, optimiser.
  virtual void StepModel(TContext& ctx, TProcessor& proc, TTuning& model) = 0;
  virtual void EvaluateEF(TContext& ctx, TProcessor& proc, TEF& ef) = 0;
  virtual void CalculateVariable(TContext& ctx, TProcessor& proc, int var) = 0;
  virtual void Calibrate(TContext& ctx, TProcessor& proc, int var) = 0;
  virtual void Optimise(TContext& ctx, TProcessor& proc) = 0;
  // Initialisation: checks and configurations of one processor, and the reset to initial values.
  virtual void InitialiseProcessor(TContext& ctx, TProcessor& proc) = 0;
  virtual void ResetVariable(TContext& ctx, TProcessor& proc, int var) = 0;
  virtual void ResetModel(TContext& ctx, TProcessor& proc, TTuning& model) = 0;
  // History: archive row and trend sample of one page.
  virtual void WriteArchive(TProcessor& proc) = 0;
  virtual void SampleTrendPage(TProcessor& proc, int page) = 0;
  // Console refresh at the end of a tick.
  virtual void RefreshConsole(TContext& ctx) = 0;
};

}  // namespace velmora
