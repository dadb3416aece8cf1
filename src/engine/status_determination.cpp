// The status stage in its order, with the no-MV and no-set counters.
#include "engine/status_determination.h"

#include <stdexcept>
#include <string>

#include "engine/measurement_checks.h"
#include "engine/model_links.h"
#include "engine/watchdog_checks.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// A number that names no variable counts as not Active.
bool VarActive(const TProcessor& proc, int v) {
  const TVar* x = proc.vars.find(v);
  return x != nullptr && x->ActMode == kModeActive;
}

bool AnyMVActive(const TProcessor& proc, const TVarSet& set) {
  for (int32_t v : set.MV)
    if (VarActive(proc, v)) return true;
  return false;
}

// The codes an Inactive variable keeps through SetBaseStatuses; any other code of an Inactive
// variable becomes kVarStatusOff.
bool KeepsInactiveStatus(uint8_t s) {
  return (s >= kVarStatusWDNoConnection && s <= kVarStatusNoCV) || s == kVarStatusOutOfRange ||
         s == kVarStatusBadConnection || s == kVarStatusLoopReady;
}

}  // namespace

// Unlike At, this never inserts, so a processor that has not run a cycle yet stays without
// counters.
const ProcessorStatusCounters* StatusCounters::Find(const TProcessor& proc) const {
  const auto it = counters_.find(proc.id.value());
  return it == counters_.end() ? nullptr : &it->second;
}

void CheckSetsWithoutMV(TApp& app, TProcessor& proc, ProcessorStatusCounters& counters, ModeSwitching& sw) {
  // An inactive processor loses every set counter, so a later activation counts from zero.
  if (proc.ActMode != kModeActive) {
    counters.noMV.clear();
    return;
  }
  // Counters of sets that are gone are dropped.
  std::erase_if(counters.noMV, [&](const auto& entry) {
    for (const TVarSet& set : proc.varsets)
      if (set.id.value() == entry.first) return false;
    return true;
  });
  for (int s = 1; s <= proc.VSN(); ++s) {
    TVarSet& set = proc.varsets[s];
    uint8_t& counter = counters.NoMV(set);
    // Only consecutive Active cycles count: a set that is not Active starts afresh.
    if (set.ActMode != kModeActive || AnyMVActive(proc, set)) {
      counter = 0;
      continue;
    }
    // With kNoMVCycles 5, cycles one to four only count, and the fifth switches the set off. The
    // counter is cleared first, so a set turned on again counts afresh.
    if (++counter < kNoMVCycles) continue;
    counter = 0;
    set.ReqMode = kModeInactive;
    // The status is set before switching, and SetBaseStatuses keeps kVarSetNoMV on an Inactive
    // set, so the reason stays visible.
    set.status = kVarSetNoMV;
    SwitchVarSet(app, proc, s, sw);
  }
}

void CheckProcessorWithoutSets(TApp& app, TProcessor& proc, ProcessorStatusCounters& counters,
                               ModeSwitching& sw) {
  if (proc.ActMode != kModeActive) {
    counters.noSet = 0;
    return;
  }
  bool any = false;
  for (const auto& set : proc.varsets) any = any || set.ActMode == kModeActive;
  if (any) {
    counters.noSet = 0;
    return;
  }
  if (++counters.noSet < kNoSetCycles) return;
  counters.noSet = 0;
  proc.ReqMode = kModeInactive;
  SwitchProcessor(app, proc, sw);
  // The indicators are zeroed after the switch, so the processor shows zero whatever the switch
  // left in them.
  for (auto& set : proc.varsets) set.KPIVS = 0;
  proc.KPIPr = 0;
  proc.status = kProcNoActiveSets;
}

void SetBaseStatuses(TProcessor& proc) {
  for (auto& set : proc.varsets) {
    // A variable listed in several sets is visited once per set, which gives the same result each
    // time.
    for (int32_t v : set.VarID) {
      TVar* x = proc.vars.find(v);
      if (x == nullptr) continue;
      if (x->ActMode != kModeInactive)
        x->varStatus = kVarStatusOk;
      else if (!KeepsInactiveStatus(x->varStatus))
        x->varStatus = kVarStatusOff;
    }
    if (set.ActMode != kModeInactive)
      set.status = kVarSetOn;
    else if (set.status != kVarSetNoMV)
      set.status = kVarSetOff;
  }
  for (auto& ef : proc.efs) {
    if (ef.ActMode != kModeInactive)
      ef.status = kEFOk;
    else if (ef.status >= kEFOk)
      ef.status = kEFOff;
  }
}

void CheckCVsWithoutMV(TProcessor& proc) {
  // A CV counts as linked when any model gives it an Active MV; judged over all models first, so a
  // CV shared by two models is not switched off by the one whose MVs are all out.
  std::vector<int8_t> linked(static_cast<std::size_t>(proc.PVN()) + 1, -1);  // -1 not a model CV
  for (const auto& model : proc.models) {
    const int rows = ModelRows(model), cols = ModelCols(model);
    for (int k = 1; k <= cols; ++k) {
      const int c = ColVar(model, k);
      const TVar* cv = proc.vars.find(c);
      if (cv == nullptr || cv->role != kCV || cv->ActMode != kModeActive) continue;
      if (linked[static_cast<std::size_t>(c)] < 0) linked[static_cast<std::size_t>(c)] = 0;
      // The inner search stops once one Active MV with a control cell is found. A CV already
      // marked 1 by an earlier model is not searched again.
      for (int j = 1; j <= rows && linked[static_cast<std::size_t>(c)] == 0; ++j) {
        const TVar* mv = proc.vars.find(RowVar(model, j));
        if (mv != nullptr && mv->role == kMV && mv->ActMode == kModeActive && ControlCell(model, j, k))
          linked[static_cast<std::size_t>(c)] = 1;
      }
    }
  }
  for (int c = 1; c <= proc.PVN(); ++c) {
    // -1: never an Active CV of any model, so left alone. 0: it is switched off, while ReqMode
    // stays untouched.
    if (linked[static_cast<std::size_t>(c)] < 0) continue;
    TVar& cv = proc.var(c);
    if (linked[static_cast<std::size_t>(c)] > 0) {
      cv.varStatus = kVarStatusOk;
    } else {
      cv.ActMode = kModeInactive;
      cv.varStatus = kVarStatusNoMV;
    }
  }
}

void CheckEconomicFunctions(TProcessor& proc, ModeSwitching& sw) {
  if (proc.ActMode == kModeInactive) return;
  for (int f = 1; f <= proc.EFN(); ++f) {
    TEF& ef = proc.efs[f];
    // Functions without term variables are skipped, since they have nothing to count.
    if (ef.ActMode != kModeActive || ef.PVNum() == 0) continue;
    int active = 0;
    for (int32_t v : ef.PVID) active += VarActive(proc, v) ? 1 : 0;
    // For example, with PVNum 3, no Active terms switches the function off, one or two Active
    // gives kEFNotAllActive, and all three leaves the status as it is.
    if (active == 0) {
      ef.status = kEFNoActiveVars;
      ef.ReqMode = kModeInactive;
      SwitchEF(proc, f, sw);
    } else if (active < ef.PVNum()) {
      ef.status = kEFNotAllActive;
    }
  }
}

void DetermineStatus(TApp& app, TProcessor& proc, ProcessorStatusCounters& counters, ModeSwitching& sw) {
  // Order matters here. The switch-offs come before SetBaseStatuses so their reasons survive it,
  // and the base statuses come before the watchdog, CV and measurement checks so those can
  // overwrite Ok.
  CheckSetsWithoutMV(app, proc, counters, sw);
  CheckProcessorWithoutSets(app, proc, counters, sw);
  SetBaseStatuses(proc);
  CheckMVWatchdogs(app, proc, sw);
  CheckCVsWithoutMV(proc);
  CheckProcessorWatchdog(proc);
  for (int s = 1; s <= proc.VSN(); ++s)
    if (proc.varsets[s].ActMode != kModeInactive) CheckSetMeasurements(app, proc, s, sw);
  CheckEconomicFunctions(proc, sw);
}

}  // namespace velmora
