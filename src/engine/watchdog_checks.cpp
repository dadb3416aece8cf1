// MV watchdog codes and the processor's alive counter.
#include "engine/watchdog_checks.h"

#include <cmath>

#include "model/coded_values.h"

namespace velmora {
namespace {

// Sheds the MV: its request becomes Inactive and the variable rule takes it from there.
void ShedMV(TApp& app, TProcessor& proc, int v, TVar& mv, ModeSwitching& sw) {
  mv.ReqMode = kModeInactive;
  SwitchVariable(app, proc, v, sw);
}

void ActOnCode(TApp& app, TProcessor& proc, const TWDLink& link, TVar& mv, ModeSwitching& sw) {
  switch (link.Value) {
    case 0:
      mv.varStatus = kVarStatusWDNoConnection;
      if (link.Action == kWDShedMV) {
        ShedMV(app, proc, link.VarID, mv, sw);
      } else if (link.Action == kWDShedController) {
        proc.ReqMode = kModeInactive;
        SwitchProcessor(app, proc, sw);
      }
      break;
    case 1:
      mv.varStatus = kVarStatusWDInit;
      ShedMV(app, proc, link.VarID, mv, sw);
      break;
    case 2:
      mv.varStatus = kVarStatusWDLoopNotReady;
      ShedMV(app, proc, link.VarID, mv, sw);
      break;
    case 3:
      mv.varStatus = kVarStatusWDLoopOff;
      ShedMV(app, proc, link.VarID, mv, sw);
      break;
    case 10:
      mv.varStatus = kVarStatusLoopReady;
      mv.ActMode = kModeInactive;
      break;
    case 11:
      mv.varStatus = kVarStatusRemote;
      break;
    default:
      mv.varStatus = kVarStatusWDValueError;
      ShedMV(app, proc, link.VarID, mv, sw);
      break;
  }
}

}  // namespace

void CheckMVWatchdogs(TApp& app, TProcessor& proc, ModeSwitching& sw) {
  if (proc.ActMode != kModeActive) return;
  for (std::size_t i = 0; i < proc.wdlinks.size(); ++i) {
    TWDLink& link = proc.wdlinks[i];
    link.PrevValue = link.Value;
    TVar* mv = proc.vars.find(link.VarID);
    if (mv != nullptr && mv->ActMode == kModeActive) ActOnCode(app, proc, link, *mv, sw);
  }
  for (auto& link : proc.wdlinks) link.Value = 0;
}

void CheckProcessorWatchdog(TProcessor& proc) {
  if (proc.ActMode == kModeInactive) return;
  if (proc.isAlive != proc.heIsAlive && proc.isAlive > 0) {
    // In doubles: an echo of any 32-bit value cannot overflow the difference.
    const double lag = std::fabs(static_cast<double>(proc.isAlive) - static_cast<double>(proc.heIsAlive));
    proc.status = lag > proc.AliveTime ? kProcWatchdogError : kProcWaitWatchdog;
  }
  // A counter outside 0..98 (a negative one loaded from a file, too) starts again at 1.
  proc.isAlive = proc.isAlive >= 99 || proc.isAlive < 0 ? 1 : proc.isAlive + 1;
}

}  // namespace velmora
