// What an engine test's station runs on: a fresh folder holding the audit log, a manual clock, a
// recording notifier, a fixed prompt and the station itself, whose context and log the tests reach.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cycle_steps.h"
#include "engine/station.h"
#include "history/audit_log.h"
#include "model/application_record.h"
#include "model/ports.h"
#include "support/scratch_dir.h"

namespace velmora::testing {

// Cycle steps that pass every call on to steps chosen after the station is made, so that a
// fixture's steps can be built on the station's context.
class ForwardingSteps final : public CycleSteps {
 public:
  void Use(CycleSteps& steps) { to_ = &steps; }

  void SwitchApplicationModes(TContext& ctx) override { To().SwitchApplicationModes(ctx); }
  void SwitchProcessorModes(TContext& ctx, TApp& app, TProcessor& proc) override {
    To().SwitchProcessorModes(ctx, app, proc);
  }
  void RefreshOpc(TProcessor& proc) override { To().RefreshOpc(proc); }
  void ReadGroup(TProcessor& proc, int server) override { To().ReadGroup(proc, server); }
  void ProcessLinks(TApp& app, TProcessor& proc) override { To().ProcessLinks(app, proc); }
  void WriteGroup(TProcessor& proc, int server) override { To().WriteGroup(proc, server); }
  void WriteAliveOnly(TProcessor& proc, int server) override { To().WriteAliveOnly(proc, server); }
  void RefreshLinkValues(TProcessor& proc) override { To().RefreshLinkValues(proc); }
  void DetermineStatus(TContext& ctx, TProcessor& proc) override { To().DetermineStatus(ctx, proc); }
  void StepModel(TContext& ctx, TProcessor& proc, TTuning& model) override { To().StepModel(ctx, proc, model); }
  void EvaluateEF(TContext& ctx, TProcessor& proc, TEF& ef) override { To().EvaluateEF(ctx, proc, ef); }
  void CalculateVariable(TContext& ctx, TProcessor& proc, int var) override {
    To().CalculateVariable(ctx, proc, var);
  }
  void Calibrate(TContext& ctx, TProcessor& proc, int var) override { To().Calibrate(ctx, proc, var); }
  void Optimise(TContext& ctx, TProcessor& proc) override { To().Optimise(ctx, proc); }
  void InitialiseProcessor(TContext& ctx, TProcessor& proc) override { To().InitialiseProcessor(ctx, proc); }
  void ResetVariable(TContext& ctx, TProcessor& proc, int var) override { To().ResetVariable(ctx, proc, var); }
  void ResetModel(TContext& ctx, TProcessor& proc, TTuning& model) override { To().ResetModel(ctx, proc, model); }
  void WriteArchive(TProcessor& proc) override { To().WriteArchive(proc); }
  void SampleTrendPage(TProcessor& proc, int page) override { To().SampleTrendPage(proc, page); }
  void RefreshConsole(TContext& ctx) override { To().RefreshConsole(ctx); }

 private:
  CycleSteps& To() {
    if (to_ == nullptr) throw std::logic_error("the test station runs no steps yet");
    return *to_;
  }
  CycleSteps* to_ = nullptr;
};

class StationPorts {
 protected:
  // The folder is a scratch folder velmora-<kind>-XXXXXX under the temporary folder.
  explicit StationPorts(const std::string& kind, TimePoint start = TimePoint{})
      : scratch_(kind),
        dir_(scratch_.path()),
        clock_(start),
        station_(StationSetup{clock_, notifier_, prompt_, dir_}, forward_),
        ctx_(station_.ctx),
        log_(station_.log) {}
  StationPorts(const StationPorts&) = delete;
  StationPorts& operator=(const StationPorts&) = delete;

  // The station, from now on running `steps` (built on ctx_ by the fixture).
  Station& StationWith(CycleSteps& steps) {
    forward_.Use(steps);
    return station_;
  }

  // The audit log's messages, oldest first.
  std::vector<std::string> LoggedMessages() const {
    std::vector<std::string> out;
    for (const auto& row : log_.Rows()) out.insert(out.begin(), row.message);
    return out;
  }

  test::ScratchDir scratch_;
  const std::filesystem::path dir_;
  ManualClock clock_;
  RecordingNotifier notifier_;
  FixedPrompt prompt_;

 private:
  ForwardingSteps forward_;
  Station station_;

 protected:
  TContext& ctx_;
  TUserLog& log_;
};

}  // namespace velmora::testing
