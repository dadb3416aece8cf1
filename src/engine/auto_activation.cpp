// Headless activation of a project, element by element.
#include "engine/auto_activation.h"

#include "engine/operator_requests.h"
#include "history/unitUserLog.h"
#include "model/constcnv.h"

namespace velmora {
namespace {

bool Waiting(uint8_t act, uint8_t req) { return act != req; }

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

template <class Request>
void AutoActivation::Audited(Request request) {
  try {
    request(log_);
  } catch (const LogFileError& e) {
    if (notifier_) notifier_->Message(e.what());
  }
}

void AutoActivation::AskAgain() {
  asked_.clear();
  app_asked_twice_.clear();
  started_.clear();
}

// A request waits until the processor's next cycle switches it; one that the rules refused or the
// checks undid (its request back at Inactive) waits no more.
void AutoActivation::ActivateProcessorContents(TApp& app, TProcessor& proc) {
  bool waiting = false;
  for (auto& set : proc.varsets) {
    if (set.ActMode != kModeActive) {
      if (set.ActMode == kModeInactive && FirstTime(&set))
        Audited([&](TUserLog* log) { RequestVarSetMode(app, proc, set, kModeActive, log); });
      waiting = waiting || Waiting(set.ActMode, set.ReqMode);
      continue;
    }
    for (int m = 0; m < set.VarN(); ++m) {
      TVar* v = proc.vars.find(set.VarID[m]);
      if (!v) continue;
      if (FirstTime(v) && v->ReqMode != kModeActive)
        Audited([&](TUserLog* log) { RequestVariableMode(app, proc, *v, kModeActive, log); });
      waiting = waiting || Waiting(v->ActMode, v->ReqMode);
    }
  }
  if (waiting) return;
  // The functions' requests do not start the controller themselves (as the console's do): the start
  // below follows once they too are settled.
  for (auto& ef : proc.efs)
    if (FirstTime(&ef) && ef.ReqMode != kModeActive) ef.ReqMode = kModeActive;
}

void AutoActivation::BeforeTick(TContext& ctx) {
  for (auto& app : ctx.apps) {
    if (app.ActMode != kModeActive) {
      // Inactive -> Standby on the first request, Standby -> Active on the second.
      if (app.ActMode == kModeInactive && FirstTime(&app))
        Audited([&](TUserLog* log) { RequestAppMode(app, kModeActive, log); });
      else if (app.ActMode == kModeStandby && app_asked_twice_.insert(&app).second)
        Audited([&](TUserLog* log) { RequestAppMode(app, kModeActive, log); });
      continue;
    }
    for (auto& proc : app.processors) {
      if (proc.ActMode != kModeActive) {
        if (proc.ActMode == kModeInactive && FirstTime(&proc))
          Audited([&](TUserLog* log) { RequestProcessorMode(app, proc, kModeActive, log); });
        continue;
      }
      ActivateProcessorContents(app, proc);
    }
    // Once nothing is left to settle, the application is started once as the console starts a
    // controller: initialised again and optimised afresh with the variables in service.
    if (AnyPending(app) || !started_.insert(&app).second) continue;
    app.NeedsInit = true;
    for (auto& proc : app.processors) proc.OptFirstRun = true;
    ctx.FirstCalc = true;
  }
}

}  // namespace velmora
