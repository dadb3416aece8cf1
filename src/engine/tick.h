// The one-second tick, the application cycle and application initialisation.
#pragma once

#include "engine/station.h"

namespace velmora {

// Start-up of the scheduler: no applications, nothing selected, first calculation pending.
void StartUp(Station& st);
// One tick: countdown label, application modes, every running application's cycle, console refresh.
// A tick that arrives while another runs does nothing.
void Tick(Station& st);
// The cycle of application n. After each processor cycle its optimiser runs when re-optimisation was
// asked, and at every due cycle of an Active processor with ControlMode 2 or 3.
void RunApplicationCycle(Station& st, int app);
// Initialises every processor of the application and hands out missing processor Orders.
void InitialiseApplication(Station& st, TApp& app);
// Reset to initial values: the members of the controller's set, then every model.
void ResetProcessorToInitial(Station& st, TProcessor& proc);

}  // namespace velmora
