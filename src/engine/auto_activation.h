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
class AutoActivation {
 public:
  void BeforeTick(TContext& ctx);

 private:
  bool AskOnce(const void* element, uint8_t& req_mode);

  std::set<const void*> asked_;
  std::set<const TApp*> app_asked_twice_;
};

}  // namespace velmora
