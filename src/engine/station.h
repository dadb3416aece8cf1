// What the engine works with: the context, the ports, the audit log and the cycle steps.
#pragma once

#include <string>

#include "engine/cycle_steps.h"
#include "history/unitUserLog.h"
#include "model/ports.h"
#include "model/u1app.h"

namespace velmora {

struct Station {
  TContext& ctx;
  const Clock& clock;
  Notifier& notifier;
  OperatorPrompt& prompt;
  TUserLog& log;
  CycleSteps& steps;

  // Countdown label of the console: shown with this text, or hidden.
  bool countdownVisible = false;
  std::string countdownText;
  // Set while a tick runs; a tick that arrives meanwhile is skipped.
  bool inTick = false;
};

}  // namespace velmora
