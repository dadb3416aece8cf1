// The cycle steps as the running station performs them, against the other subsystems.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/lab_ports.h"
#include "control/opt_log.h"
#include "engine/archive_lab_values.h"
#include "engine/cycle_steps.h"
#include "engine/mode_switching.h"
#include "engine/status_determination.h"
#include "io/opc_backends.h"
#include "io/opc_objects.h"
#include "io/sim_backend.h"
#include "model/ports.h"

namespace velmora {

// What the steps reach beyond the records they are given.
struct PlantPorts {
  TContext& ctx;  // the applications (a processor's project folder) and the console's processor
  const Clock& clock;
  Notifier& notifier;
  LabArchive* labs = nullptr;  // the archive lab values are checked against; the process archive when null
};

class LiveCycleSteps : public CycleSteps {
 public:
  // Mode-rule messages go to the notifier.
  explicit LiveCycleSteps(PlantPorts ports);
  LiveCycleSteps(const LiveCycleSteps&) = delete;
  LiveCycleSteps& operator=(const LiveCycleSteps&) = delete;

  void SwitchApplicationModes(TContext& ctx) override;
  void SwitchProcessorModes(TContext& ctx, TApp& app, TProcessor& proc) override;
  void RefreshOpc(TProcessor& proc) override;
  void ReadGroup(TProcessor& proc, int server) override;
  void ProcessLinks(TApp& app, TProcessor& proc) override;
  void WriteGroup(TProcessor& proc, int server) override;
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
  void SampleTrendPage(TProcessor& proc, int page) override;
  void RefreshConsole(TContext& ctx) override;

  // Mode switching's messages and the stale tree icons, which the console redraws and clears.
  ModeSwitching switching;
  // The status stage's cycle counters of every processor, by the processor's identity.
  StatusCounters statusCounters;
  // Drops what the steps keep for a processor that is being removed.
  void Forget(const TProcessor& proc) { statusCounters.Forget(proc); }
  // The value column of the console's link list, as the last write stage left it.
  const std::vector<std::string>& LinkValues() const { return link_values_; }
  // The plants the "sim:" servers of this station run.
  SimPlantCache& plants() { return plants_; }
  // Whether servers on the network connect off the tick (the default) or hold it until connected, as
  // a run on a simulated clock wants: its ticks take no real time, so a connect must land in a known tick.
  void ConnectOffTick(bool on) { opc_.connects = on ? &connects_ : nullptr; }

  // Where the optimiser writes its run log (a file); none when null.
  OptLog* optlog = nullptr;
  // The console's panel: the optimiser's log of the last run of one processor, by identity (0 for
  // none). Only that processor's log is kept: the long lines of a run cost more than the run.
  void WatchOptLog(std::uint64_t processor) {
    if (processor == watched_) return;
    watched_ = processor;
    watched_log_.clear();
  }
  const std::string& WatchedOptLog() const { return watched_log_; }

 private:
  // The folder of the project file that holds the processor ("." when it has none).
  std::string ProjectFolder(const TProcessor& proc) const;

  PlantPorts ports_;
  ArchiveLabValues archive_lab_values_;
  SimPlantCache plants_;
  BackendOpcAccess access_;
  OpcConnects connects_{access_};  // after access_: its threads are joined before access_ goes
  OpcEnv opc_;
  std::vector<std::string> link_values_;
  std::uint64_t watched_ = 0;
  std::string watched_log_;
};

}  // namespace velmora
