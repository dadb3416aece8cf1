// The watchdog steps of the status stage: MV watchdog codes and the processor's alive counter.
#pragma once

#include "engine/mode_switching.h"
#include "model/application_record.h"

namespace velmora {

// Active processor only. Each link's code read this cycle acts on its MV when the MV is Active
// (statuses 2-6 shed it, 108 takes it out of control with its request standing, 109 leaves it);
// then every link's code is consumed (0), so a tag not refreshed by the next read means "no connection".
void CheckMVWatchdogs(TApp& app, TProcessor& proc, ModeSwitching& sw);

// Processor not Inactive. An echo that lags the alive counter by more than AliveTime gives status 4,
// a smaller lag status 3; then the counter advances 1, 2, ..., 99, 1, ...
void CheckProcessorWatchdog(TProcessor& proc);

}  // namespace velmora
