// The OPC passes of the processor cycle: reading and writing a group's items by kind and mode.
#pragma once

#include "io/opc_objects.h"

namespace velmora {

// Reads the group's read items in order, each when its kind's condition holds:
//   attribute item of an MV: the MV's ReqMode is Active; of any other role: its ActMode is Active;
//   MV watchdog item: the MV's ReqMode is Active; processor watchdog item: the processor is not
//   requested Inactive.
// A Good read sets the attribute through the numeric family (and the link's ReadText), the processor's
// heIsAlive or the watchdog link's Value. A read that fails leaves the attribute and sets a watchdog
// value to 0; a read of another quality changes nothing. A text the attribute or a watchdog value
// cannot take throws ConversionError, which ends the read stage.
void ReadGroup(TProcessor& proc, TOpcGroup& group, OpcEnv& env);

// Writes the group's write items in order, each when its kind's condition holds:
//   attribute item: the variable's ActMode is Active, or it is an MV whose ReqMode is Active;
//   processor watchdog item (isAlive): the processor is Active; MV watchdog item (the MV's ReqMode): always.
void WriteGroup(TProcessor& proc, TOpcGroup& group, OpcEnv& env);

// Writes only the processor watchdog items, each when the processor is not Inactive (Standby runs).
void WriteAliveOnly(TProcessor& proc, TOpcGroup& group, OpcEnv& env);

// The same passes on server n of the processor; nothing when that server object does not exist. The
// read first takes over a connect of the server that finished off the tick (TakeOverConnect).
void ReadServerGroup(TProcessor& proc, int n, OpcEnv& env);
void WriteServerGroup(TProcessor& proc, int n, OpcEnv& env);
void WriteServerAliveOnly(TProcessor& proc, int n, OpcEnv& env);

}  // namespace velmora
