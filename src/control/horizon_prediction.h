// Prediction of the CVs over a horizon from the model cells: free responses and step responses.
#pragma once

#include <string>
#include <vector>

#include "model/model_cell_record.h"
#include "model/processor_record.h"
#include "model/var_lookup.h"

namespace velmora {

// A cell's output at cycles 1..horizon after its last step when its input stays at the value the
// cell last received (a kind-2 cell runs its filter and dead-time line on copies of its state; a
// kind without dynamics keeps its current output). False when a value is not a finite number.
bool CellFreeResponse(const TTransferFunction& cell, int horizon, std::vector<double>& out);

// The change of a cell's output at cycles 1..horizon when its input rises by 1 at cycle 1, from
// rest. A kind without dynamics answers with its gain at once. False when not finite.
bool CellStepResponse(const TTransferFunction& cell, int horizon, const VarLookup& vars,
                      std::vector<double>& out);

// The horizon a processor's models need, in cycles of period T: the slowest linked kind-2 cell's
// dead time plus four time constants (a1/a0 of its denominator), at least 10, at most
// kMaxPlanHorizon.
int DefaultHorizon(const TProcessor& proc, double T);

// The CVs' prediction over a horizon.
struct HorizonPrediction {
  int horizon = 0;
  std::vector<int> cvs;      // CV variable numbers
  std::vector<int> mvs;      // the MVs whose moves are planned
  std::vector<double> bias;  // per CV: measured minus predicted now (0 for a CV not measured)
  std::vector<double> free;  // [c * horizon + j]: CV c at cycle j + 1 with the inputs held
  std::vector<double> step;  // [(c * mvs + m) * horizon + j]: CV c at cycle j + 1 per unit step of MV m

  double Free(int c, int j) const { return free[static_cast<std::size_t>(c) * horizon + j]; }
  double Step(int c, int m, int j) const {
    return step[(static_cast<std::size_t>(c) * mvs.size() + m) * horizon + j];
  }
};

// Predicts every CV of `cvs` over `horizon` cycles from the first model column that computes it:
// the linked cells of its active row variables, plus its innovation; a measured CV (kind B) is
// moved by the prediction error (its measurement minus the model's output now) held over the
// horizon instead. A measured disturbance's cells are in the free response (feedforward). False
// with the reason when a cell's response is not a finite number.
bool PredictHorizon(TProcessor& proc, const std::vector<int>& cvs, const std::vector<int>& mvs, int horizon,
                    HorizonPrediction& out, std::string& reason);

}  // namespace velmora
