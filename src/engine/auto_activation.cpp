// Headless activation of a project, element by element, and its start once everything is in service.
#include "engine/auto_activation.h"

#include "engine/operator_requests.h"
#include "history/audit_log.h"
#include "model/coded_values.h"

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

void AutoActivation::BeforeTick(TContext& ctx) {
  // The first calculation a start asks for is one flag for all applications, taken by the first
  // application cycle that finds it: one start a tick, so that none goes without its calculation.
  bool started = false;
  for (auto& app : ctx.apps) {
    bool asked = false;
    if (app.ActMode != kModeActive) {
      // Inactive -> Standby on the first request, Standby -> Active on the second.
      if ((app.ActMode == kModeInactive && FirstTime(app.id)) ||
          (app.ActMode == kModeStandby && app_asked_twice_.insert(app.id.value()).second))
        Audited([&](TUserLog* log) { RequestAppMode(app, kModeActive, log); });
      continue;
    }
    for (auto& proc : app.processors) {
      if (proc.ActMode != kModeActive) {
        if (proc.ActMode == kModeInactive && FirstTime(proc.id)) {
          Audited([&](TUserLog* log) { RequestProcessorMode(app, proc, kModeActive, log); });
          asked = true;
        }
        continue;
      }
      // The console records no change of an economic function's mode.
      for (auto& ef : proc.efs)
        if (FirstTime(ef.id) && ef.ReqMode != kModeActive) {
          ef.ReqMode = kModeActive;
          asked = true;
        }
      for (auto& set : proc.varsets) {
        if (set.ActMode != kModeActive) {
          if (set.ActMode == kModeInactive && FirstTime(set.id)) {
            Audited([&](TUserLog* log) { RequestVarSetMode(app, proc, set, kModeActive, log); });
            asked = true;
          }
          continue;
        }
        // The set's own switch has asked for its members but the MVs, which wait for a request.
        for (int m = 0; m < set.VarN(); ++m)
          if (TVar* v = proc.vars.find(set.VarID[m]); v && FirstTime(v->id) && v->ReqMode != kModeActive) {
            Audited([&](TUserLog* log) { RequestVariableMode(app, proc, *v, kModeActive, log); });
            asked = true;
          }
      }
    }
    if (asked || started || AnyPending(app) || !started_.insert(app.id.value()).second) continue;
    started = true;
    app.NeedsInit = true;
    for (auto& proc : app.processors) proc.OptFirstRun = true;
    ctx.FirstCalc = true;
  }
}

}  // namespace velmora
