// Dead-time line of a model cell: a ring of up to 1000 slots, decimated for longer delays.
#pragma once

#include "model/model_cell_record.h"

namespace velmora {

// Sets the line up for dead time tau at sampling period T and fills it with fill. A negative
// tau leaves the line as it is. Returns false (line unchanged) when tau/T is not a finite number.
bool SetUpDeadTime(TDeadTime& line, double tau, double T, double fill);

// Advances the line by one step with input v and returns the delayed value; with fewer than
// two slots the input comes straight through.
double StepDeadTime(TDeadTime& line, double v);

// Puts v into every slot.
void FillDeadTime(TDeadTime& line, double v);

}  // namespace velmora
