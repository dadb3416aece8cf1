// The CV, MV and DV checks of one variable set in the status stage.
#pragma once

#include "engine/mode_switching.h"
#include "model/application_record.h"

namespace velmora {

// The CV checks, then the MV checks, then the DV checks of set s, with the set's role lists.
void CheckSetMeasurements(TApp& app, TProcessor& proc, int set, ModeSwitching& sw);

}  // namespace velmora
