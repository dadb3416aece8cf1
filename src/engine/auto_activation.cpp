// Headless activation of a project, element by element, and its start once everything is in service.
#include "engine/auto_activation.h"

#include "model/constcnv.h"

namespace velmora {
namespace {

template <class T>
bool Pending(const T& element) {
  return element.ReqMode != element.ActMode;
}

// A request of the application or of anything in it that the switching rules have not yet settled.
bool AnyPending(const TApp& app) {
  if (Pending(app)) return true;
  for (const auto& proc : app.processors) {
    if (Pending(proc)) return true;
    for (const auto& set : proc.varsets)
      if (Pending(set)) return true;
    for (const auto& ef : proc.efs)
      if (Pending(ef)) return true;
    for (const auto& v : proc.vars)
      if (Pending(v)) return true;
  }
  return false;
}

}  // namespace

bool AutoActivation::AskOnce(const void* element, uint8_t& req_mode) {
  if (!asked_.insert(element).second) return false;
  req_mode = kModeActive;
  return true;
}

void AutoActivation::BeforeTick(TContext& ctx) {
  for (auto& app : ctx.apps) {
    bool asked = false;
    if (app.ActMode != kModeActive) {
      // Inactive -> Standby on the first request, Standby -> Active on the second.
      if (app.ActMode == kModeInactive && !asked_.count(&app))
        AskOnce(&app, app.ReqMode);
      else if (app.ActMode == kModeStandby && app_asked_twice_.insert(&app).second)
        app.ReqMode = kModeActive;
      continue;
    }
    for (auto& proc : app.processors) {
      if (proc.ActMode != kModeActive) {
        if (proc.ActMode == kModeInactive) asked = AskOnce(&proc, proc.ReqMode) || asked;
        continue;
      }
      for (auto& ef : proc.efs) asked = AskOnce(&ef, ef.ReqMode) || asked;
      for (auto& set : proc.varsets) {
        if (set.ActMode != kModeActive) {
          if (set.ActMode == kModeInactive) asked = AskOnce(&set, set.ReqMode) || asked;
          continue;
        }
        for (int m = 0; m < set.VarN(); ++m)
          if (TVar* v = proc.vars.find(set.VarID[m])) asked = AskOnce(v, v->ReqMode) || asked;
      }
    }
    if (asked || AnyPending(app) || !started_.insert(&app).second) continue;
    app.NeedsInit = true;
    for (auto& proc : app.processors) proc.OptFirstRun = true;
    ctx.FirstCalc = true;
  }
}

}  // namespace velmora
