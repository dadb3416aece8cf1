// The CV, MV and DV checks of one variable set in the status stage.
#pragma once

#include "engine/unitSwitchMode.h"
#include "model/u1app.h"

namespace velmora {

// The CV checks, then the MV checks, then the DV checks of set s, with the set's role lists.
void CheckSetMeasurements(TApp& app, TProcessor& proc, int set, ModeSwitching& sw);

}  // namespace velmora
