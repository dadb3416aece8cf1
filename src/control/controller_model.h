// Controller model: configuration from its cells and link flags, the per-cycle step and the reset.
#pragma once

#include <stdexcept>

#include "model/controller_model_record.h"
#include "model/processor_record.h"
#include "model/var_lookup.h"

namespace velmora {

// Room of a model's regulator-link table; further qualifying pairs get no link.
inline constexpr int kMaxRegulatorLinks = 100;

// Some cells of a model could not be set up; they were left inert and the rest of the
// configuration was completed. The text names each cell and why.
class ModelSetUpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Rebuilds what derives from the cells and flags: row and column references (Orders are
// authoritative), cell and MV filter set-up (initialising: states too), the lead-lag MV filters,
// the gains Kmodel, the MV/DV row lists, the CV column list and the regulator links. timeStep is
// the sampling period. Nothing is done for a model without a variable set (AssociatedVSOrder 0)
// or without rows or columns. Throws ModelSetUpError after completing when a cell failed.
void ConfigureModel(TTuning& model, TProcessor& proc, bool initialising, double timeStep);

// One cycle: every MV one filtered, move-limited step towards its SSvalue (plus the regulator
// links), every active CV predicted from the inputs' CorrValue and its steady state from their
// SSvalue; with the processor's ControlMode 1, 2 or 3 a CV steady state outside its control range
// reconfigures the model. With ControlMode 3 the MVs take the processor's move plan instead of the
// filters (the value of its first move; without a plan the value last applied), unless the plan has
// fallen back to the steady state. Variables that do not exist are skipped. A non-finite result is
// not written (the variable keeps its value); the step completes and then throws NonFiniteResult.
void StepModel(TTuning& model, TProcessor& proc, double timeStep);

// The steady state of column col's variable: its innovation plus the steady outputs of the column's
// linked cells (flag not 0) for their row variables' SSvalue. Which rows count differs on purpose:
// the model's own cycle step counts only Active row variables, as its prediction does (a variable
// out of service does not move the plant's model), while the optimiser's prediction after a plan
// counts every row variable, as the optimiser's own problem does (its model columns take every row).
double ActiveSteadyState(TTuning& model, TProcessor& proc, int col, VarLookup& vars);
double PlannedSteadyState(TTuning& model, TProcessor& proc, int col, VarLookup& vars);

// Brings every linked cell to the steady state of the inputs' InitValue; each CV's CalcValue
// becomes the model's sum and its CorrValue its InitValue, and, unless the processor's
// InitInnoToZero is set, its innovation the difference, so the model reproduces the initial values.
void ResetModel(TTuning& model, TProcessor& proc);

}  // namespace velmora
