// Brings a loaded project into service without a screen, as an operator would, one request at a time.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "model/application_record.h"
#include "model/ports.h"

namespace velmora {

class TUserLog;

// Before every tick, requests Active for each element once the switching rules can take it: the
// application (twice, as it passes through Standby), then each processor under an Active
// application, each variable set and economic function of an Active processor, and each member of
// an Active set. Every element is asked once only, so what the checks later switch off (a watchdog
// shedding an MV, an essential member) stays off until asked again. Requests are recorded in the
// audit log as the console records them; a log file that cannot be written is told to the notifier.
//
// Once an Active application has no request left standing, it is started once as the console
// starts a controller after a change of an economic function's mode: initialisation and the first
// calculation are made pending (with every processor's first-run mark), so its models take their
// gains and regulator links with the variables in service and the optimiser makes its first plan.
// (The first calculation after loading runs while everything is still Inactive.) The first
// calculation is one flag for all applications, so at most one application is started a tick.
class AutoActivation {
 public:
  AutoActivation() = default;
  AutoActivation(TUserLog* log, Notifier* notifier) : log_(log), notifier_(notifier) {}

  void BeforeTick(TContext& ctx);
  // Forgets what was asked and started, so every element out of service is asked once more and the
  // controller started again once it is all back, as a person does after a fault has been cleared.
  void AskAgain();

 private:
  bool FirstTime(const ElementId& element) { return asked_.insert(element.value()).second; }
  template <class Request>
  void Audited(Request request);

  TUserLog* log_ = nullptr;
  Notifier* notifier_ = nullptr;
  // By the elements' identities (ElementId values): a record made later at a freed address is a new
  // element.
  std::unordered_set<uint64_t> asked_;
  std::unordered_set<uint64_t> app_asked_twice_;
  std::unordered_set<uint64_t> started_;
};

}  // namespace velmora
