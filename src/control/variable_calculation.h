// The per-cycle calculation of a variable, its calibration, and the creation and reset defaults.
#pragma once

#include <cstdint>

#include "model/processor_record.h"
#include "model/variable_record.h"

namespace velmora {

// Event codes of an MV move cut (EventType), beyond the limit events of coded_values.h.
enum : uint8_t { kEventMoveUpCut = 5, kEventMoveDownCut = 6 };

// Calibration methods (CalibrationStatus).
enum : uint8_t { kCalibNone = 0, kCalibMinMax = 1, kCalibAverage = 2 };

// One cycle's calculation of a variable by its role: limits and alarms, the control error (CV),
// the move limits (MV), the DV's bias and valid range, the moving averages, the calibration (CV)
// and the prediction error. An Inactive variable only gets ValueStatus 3. When its steady state
// has left its control range (limits in use) its Order is written to reoptimise_request. When any
// result would be NaN or inf the variable is left as it was and NonFiniteResult is thrown.
void CalculateVariable(TVar& v, int32_t& reoptimise_request);

// Calibration by CalibrationStatus: the steady-state detection (a detection holds for one call,
// the next clears it) and the innovation correction. Refuses a non-finite innovation like above.
void Calibrate(TVar& v);

// The averaging state of a new variable (SetUpVarAverages).
void InitVariableAverages(TVar& v);

// Adds a variable with its catalogue defaults and its averaging state (AddVariable, then
// InitVariableAverages); returns its number. This is how the console and the table import create
// variables; the project reader does the same before it reads a pv section's lines.
int CreateVariable(TProcessor& proc);

// The processor's reset to initial values: values, previous values, averages and SSvalue take
// InitValue; innovation, EventType and EV become 0.
void ResetVariable(TVar& v);

// OldCalcValue is not saved with a project: at initialisation it takes the value the variable
// stands at, so the first move limit of an MV counts from its value rather than from 0. For an MV
// that is CorrValue, the value last applied: between cycles its CalcValue holds the optimiser's
// plan, which an application initialised again while it runs must not take as applied.
void InitUnsavedState(TVar& v);

}  // namespace velmora
