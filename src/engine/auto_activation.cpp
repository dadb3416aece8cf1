// Headless activation of a project, element by element.
#include "engine/auto_activation.h"

#include "model/constcnv.h"

namespace velmora {

bool AutoActivation::AskOnce(const void* element, uint8_t& req_mode) {
  if (!asked_.insert(element).second) return false;
  req_mode = kModeActive;
  return true;
}

void AutoActivation::BeforeTick(TContext& ctx) {
  for (auto& app : ctx.apps) {
    if (app.ActMode != kModeActive) {
      // Inactive -> Standby on the first request, Standby -> Active on the second.
      if (app.ActMode == kModeInactive && !asked_.count(&app)) AskOnce(&app, app.ReqMode);
      else if (app.ActMode == kModeStandby && app_asked_twice_.insert(&app).second) app.ReqMode = kModeActive;
      continue;
    }
    for (auto& proc : app.processors) {
      if (proc.ActMode != kModeActive) {
        if (proc.ActMode == kModeInactive) AskOnce(&proc, proc.ReqMode);
        continue;
      }
      for (auto& ef : proc.efs) AskOnce(&ef, ef.ReqMode);
      for (auto& set : proc.varsets) {
        if (set.ActMode != kModeActive) {
          if (set.ActMode == kModeInactive) AskOnce(&set, set.ReqMode);
          continue;
        }
        for (int m = 0; m < set.VarN(); ++m)
          if (TVar* v = proc.vars.find(set.VarID[m])) AskOnce(v, v->ReqMode);
      }
    }
  }
}

}  // namespace velmora
