// Status determination: the status stage of a processor cycle, its order and its counters.
#pragma once

#include <array>
#include <cstdint>

#include "engine/unitSwitchMode.h"
#include "model/u1app.h"

namespace velmora {

// Consecutive cycles after which a set without an Active MV, or an Active processor without an
// Active set, is switched off.
inline constexpr int kNoMVCycles = 5;
inline constexpr int kNoSetCycles = 5;

// The cycle counters of one processor: its no-set counter and the no-MV counter of each set number.
struct ProcessorStatusCounters {
  uint8_t noSet = 0;
  std::array<uint8_t, kMaxVarSets> noMV{};
};

// The counters of every application and processor number; they live while the station runs and are
// not saved.
class StatusCounters {
 public:
  // Counters of processor p of application a; std::out_of_range outside 1..20.
  ProcessorStatusCounters& At(int app, int proc);
  void Reset(int app, int proc) { At(app, proc) = {}; }

 private:
  std::array<ProcessorStatusCounters, kMaxApplications * kMaxProcessors> counters_{};
};

// The whole stage, in order: sets without MVs, processor without sets, base statuses, MV watchdogs,
// CVs without MVs, processor watchdog, the measurement checks of every set that is not Inactive,
// economic functions.
void DetermineStatus(TApp& app, TProcessor& proc, ProcessorStatusCounters& counters, ModeSwitching& sw);

// The steps, each as the stage runs it.
// Active processor: an Active set without an Active MV for 5 cycles gets status 2 and is switched off.
void CheckSetsWithoutMV(TApp& app, TProcessor& proc, ProcessorStatusCounters& counters, ModeSwitching& sw);
// Active processor without an Active set for 5 cycles: switched off with status 2, indicators 0.
void CheckProcessorWithoutSets(TApp& app, TProcessor& proc, ProcessorStatusCounters& counters,
                               ModeSwitching& sw);
// "Ok"/"Включен"/"Ок" for what is not Inactive; what is Inactive keeps only its lasting codes.
void SetBaseStatuses(TProcessor& proc);
// An Active CV that no model links to an Active MV through a control cell: Inactive with status 13,
// its request standing.
void CheckCVsWithoutMV(TProcessor& proc);
// Active economic functions with terms: none of the term variables Active switches the function off
// with status 1; some but not all gives status 11.
void CheckEconomicFunctions(TProcessor& proc, ModeSwitching& sw);

}  // namespace velmora
