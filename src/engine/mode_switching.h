// Mode switching: requested modes of every element turned into the modes in force; tree icons.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/application_record.h"
#include "model/ports.h"

namespace velmora {

// What the rules report to: rule violations go to the operator as messages (they never block and
// switching goes on); every switch marks the navigation-tree icons stale for the console to redraw.
struct ModeSwitching {
  Notifier& notifier;
  bool iconsStale = false;
};

// Tree icon numbers of an element kind for a mode (codes above 2 show as Active).
int AppIcon(uint8_t mode);
int ProcessorIcon(uint8_t mode);
int VarSetIcon(uint8_t mode);
int EFIcon(uint8_t mode);

// A requested mode as the rules read it: codes above 2 mean Active, as they display.
inline uint8_t NormalMode(uint8_t mode) { return mode > 2 ? 0 : mode; }

// Every tick: each application whose request differs from its mode. An Inactive application asked
// for Active goes to Standby (request too), so it always passes through Standby on its way up.
// The new mode is passed down to the processors and sets, and the application status follows.
void SwitchApplications(TContext& ctx, ModeSwitching& sw);
void SwitchApplication(TApp& app, ModeSwitching& sw);

// At the start of a processor's cycle: the processor, then per set the set, its CVs, its MVs and
// all its members, then the economic functions; each only when its modes differ.
void SwitchProcessorAndContents(TApp& app, TProcessor& proc, ModeSwitching& sw);

// Single rules, also used by the status checks. Numbers outside their collection are ignored.
void SwitchProcessor(TApp& app, TProcessor& proc, ModeSwitching& sw);
void SwitchVarSet(TApp& app, TProcessor& proc, int set, ModeSwitching& sw);
void SwitchEF(TProcessor& proc, int ef, ModeSwitching& sw);
// Variable v as a member of set s; an MV asking for Active is taken only through a model of the
// set with a control cell towards a CV that asks for Active, else it gets "Нет CV" (7).
void SwitchVarInSet(TApp& app, TProcessor& proc, int set, int var, ModeSwitching& sw);
// Variable v regardless of sets: Active through the first Active set holding it; Inactive switches
// off every Active set in which it is essential.
void SwitchVariable(TApp& app, TProcessor& proc, int var, ModeSwitching& sw);

}  // namespace velmora
