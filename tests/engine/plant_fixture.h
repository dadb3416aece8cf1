// Test builder of an application with one processor, and a station running it with LiveCycleSteps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/live_cycle_steps.h"
#include "engine/mode_switching.h"
#include "engine/station_fixture.h"
#include "engine/tick.h"
#include "model/coded_values.h"
#include "model/processor_builder.h"

namespace velmora::testing {

// Application "A" (Active) with processor "P" (Active); everything added is Active unless said.
// Built in its own context, or in a station's.
class Plant {
 private:
  struct Owned {
    TContext ctx;
    RecordingNotifier notifier;
  };
  std::unique_ptr<Owned> owned_;

 public:
  Plant() : owned_(std::make_unique<Owned>()), ctx(owned_->ctx), notifier(owned_->notifier) { Build(); }
  Plant(TContext& context, RecordingNotifier& messages) : ctx(context), notifier(messages) { Build(); }
  Plant(const Plant&) = delete;
  Plant& operator=(const Plant&) = delete;

  void Build() {
    CreateApplication(ctx);
    app = &ctx.apps[1];
    app->name = "A";
    app->ActMode = app->ReqMode = kModeActive;
    proc = &AddProcessor(*app, 1);
    proc->name = "P";
    proc->ActMode = proc->ReqMode = kModeActive;
  }

  int Var(uint8_t role, uint8_t mode = kModeActive) {
    const int n = AddVariable(*proc);
    TVar& v = proc->var(n);
    v.role = role;
    v.ActMode = v.ReqMode = mode;
    return n;
  }
  TVar& V(int n) { return proc->var(n); }

  // A set of the given members (essential ones listed apart); role lists are rebuilt.
  int Set(const std::vector<int>& members, uint8_t mode = kModeActive,
          const std::vector<int>& essential = {}) {
    TVarSet& set = AddVarSet(*proc, proc->VSN() + 1);
    set.order = proc->VSN();
    set.ActMode = set.ReqMode = mode;
    for (int m : members)
      AddMember(set, m, proc->var(m).Order, std::count(essential.begin(), essential.end(), m) > 0);
    InitProcessorRecords(*proc);
    return proc->VSN();
  }
  TVarSet& S(int n) { return proc->varsets[n]; }

  // A model of set s with the given row and column variables and no links yet.
  TTuning& Model(int s, const std::vector<int>& rows, const std::vector<int>& cols) {
    TTuning& m = testing_support::BuildModel(*proc, rows, cols, testing_support::ModelRefs::Numbers);
    m.AssociatedVSID = s;
    return m;
  }
  static void Link(TTuning& m, int row, int col, uint8_t ctrl = 1, int32_t typ = kCellLinear) {
    testing_support::LinkCell(m, row, col, ctrl, typ);
  }

  int Messages(const std::string& text) const {
    return static_cast<int>(std::count(notifier.messages.begin(), notifier.messages.end(), text));
  }

  TContext& ctx;
  RecordingNotifier& notifier;
  ModeSwitching sw{notifier};
  TApp* app = nullptr;
  TProcessor* proc = nullptr;
};

// A station with LiveCycleSteps in a fresh folder, made before the records it runs.
class PlantStation {
 protected:
  PlantStation() : clock_(TimePoint{}), station(StationSetup{clock_, station_notifier_, prompt_, dir_}) {}

  test::ScratchDir scratch_{"station"};
  const std::filesystem::path dir_ = scratch_.path();
  ManualClock clock_;
  RecordingNotifier station_notifier_;
  FixedPrompt prompt_;

 public:
  Station station;
};

// The plant run by a station with LiveCycleSteps: one tick is one processor cycle (period 1 tick). The
// records are built in the station's context; the station's messages are the plant's notifier's.
class StationPlant : public PlantStation, public Plant {
 public:
  StationPlant() : Plant(station.ctx, station_notifier_), steps(*station.Plant()) {
    ctx.FirstCalc = false;
    Select(ctx, kSelProcessor, 1, 1, 1);
  }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) station.Tick();
  }
  TUserLog& AuditLog() { return station.log; }
  std::vector<std::string> Logged() const {
    std::vector<std::string> out;
    for (const auto& row : station.log.Rows()) out.insert(out.begin(), row.message);
    return out;
  }

  LiveCycleSteps& steps;
};

}  // namespace velmora::testing
