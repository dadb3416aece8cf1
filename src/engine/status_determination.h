// Status determination: the status stage of a processor cycle, its order and its counters.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/mode_switching.h"
#include "model/application_record.h"

namespace velmora {

// Consecutive cycles after which a set without an Active MV, or an Active processor without an
// Active set, is switched off.
inline constexpr int kNoMVCycles = 5;
inline constexpr int kNoSetCycles = 5;

// The cycle counters of one processor: its no-set counter and the no-MV counter of each set, by the
// set's identity (a set keeps its counter when the sets before it are removed).
struct ProcessorStatusCounters {
  uint8_t noSet = 0;
  std::unordered_map<uint64_t, uint8_t> noMV;  // by ElementId value

  uint8_t& NoMV(const TVarSet& set) { return noMV[set.id.value()]; }
};

// The counters of every processor, by its identity: they follow the processor when applications or
// processors before it are removed, and a processor made later (even at a freed address) starts at
// zero. They live while the station runs and are not saved.
class StatusCounters {
 public:
  // The counters of proc, zero the first time.
  ProcessorStatusCounters& At(const TProcessor& proc) { return counters_[proc.id.value()]; }
  // The counters of proc, or null when it has none yet.
  const ProcessorStatusCounters* Find(const TProcessor& proc) const;
  void Reset(const TProcessor& proc) { At(proc) = {}; }
  // Drops the counters of a processor that is being removed.
  void Forget(const TProcessor& proc) { counters_.erase(proc.id.value()); }
  int size() const { return static_cast<int>(counters_.size()); }

 private:
  std::unordered_map<uint64_t, ProcessorStatusCounters> counters_;  // by ElementId value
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
