// Brings a loaded project into service without a screen, as an operator would, one request at a time.
#pragma once

#include <set>

#include "model/u1app.h"

namespace velmora {

// Before every tick, requests Active for each element once the switching rules can take it: the
// application (twice, as it passes through Standby), then each processor under an Active
// application, each variable set and economic function of an Active processor, and each member of
// an Active set. Every element is asked once only, so what the checks later switch off (a watchdog
// shedding an MV, an essential member) stays off until a person asks again.
//
// Once an Active application has no request left standing, it is started once as the console
// starts a controller after a change of an economic function's mode: initialisation and the first
// calculation are made pending (with every processor's first-run mark), so its models take their
// gains and regulator links with the variables in service and the optimiser makes its first plan.
// (The first calculation after loading runs while everything is still Inactive.)
class AutoActivation {
 public:
  void BeforeTick(TContext& ctx);

 private:
  bool AskOnce(const void* element, uint8_t& req_mode);

  std::set<const void*> asked_;
  std::set<const TApp*> app_asked_twice_;
  std::set<const TApp*> started_;
};

}  // namespace velmora
