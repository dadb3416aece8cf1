// One processor cycle: countdown, modes, OPC read, status, controller, indicators, write, history.
#pragma once

#include "engine/station.h"

namespace velmora {

// Runs processor n of application app: counts down and, when due, runs every stage, each guarded.
// Returns whether the cycle was due.
bool RunProcessorCycle(Station& st, int app, int proc);

// The performance indicators: KPIVS of every set and KPIPr of the processor.
void ComputeIndicators(TProcessor& proc);

// The text logged for a failed stage: message, application name, "/", processor name, "!".
std::string StageMessage(const char* message, const TApp& app, const TProcessor& proc);

}  // namespace velmora
