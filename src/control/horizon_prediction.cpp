// Free and step responses of model cells over a horizon, and the CVs' prediction built from them.
#include "control/horizon_prediction.h"

#include <algorithm>
#include <cmath>

#include "control/dead_time.h"
#include "control/model_cell.h"
#include "model/coded_values.h"
#include "model/processor_vars.h"

namespace velmora {
namespace {

// Only transfer cells carry filter and dead-time state.
bool Dynamic(const TTransferFunction& cell) { return cell.typ == kCellTransfer; }
// Any type outside the four listed kinds contributes nothing: a zero response and no current
// output.
bool Inert(const TTransferFunction& cell) {
  return cell.typ != kCellLinear && cell.typ != kCellTransfer && cell.typ != kCellEquality &&
         cell.typ != kCellAlgebraic;
}

// Runs the filter and dead-time line of a kind-2 cell from (u1, u2, y1, y2, line) with input u held.
bool RunFilter(const TTransferFunction& cell, double u, double u1, double u2, double y1, double y2,
               TDeadTime line, double offset, int horizon, std::vector<double>& out) {
  // Steps the second-order difference equation y = c0 u + c1 u1 + c2 u2 + d1 y1 + d2 y2, shifting
  // the histories after each step. line is a copy, so the cell's own ring never advances. On a
  // non-finite value it stops early, leaving out only partly filled.
  out.resize(static_cast<std::size_t>(horizon));
  for (int j = 0; j < horizon; ++j) {
    const double f = cell.c0 * u + cell.c1 * u1 + cell.c2 * u2 + cell.d1 * y1 + cell.d2 * y2;
    u2 = u1;
    y2 = y1;
    u1 = u;
    y1 = f;
    out[static_cast<std::size_t>(j)] = StepDeadTime(line, f) + offset;
    if (!std::isfinite(out[static_cast<std::size_t>(j)])) return false;
  }
  return true;
}

// The first model column that computes variable v, as (model, column); model null when none.
std::pair<TTuning*, int> ColumnOf(TProcessor& proc, int v) {
  for (TTuning& m : proc.models)
    for (int c = 1; c <= ModelCols(m); ++c)
      if (ColVar(m, c) == v) return {&m, c};
  return {nullptr, 0};
}

bool Counts(const TVar* v) { return v && v->ActMode != kModeInactive; }

}  // namespace

bool CellFreeResponse(const TTransferFunction& cell, int horizon, std::vector<double>& out) {
  // The free response holds the input at its last applied value u1, starts from the cell's own
  // history and ring, and adds the offset c after the delay.
  if (Dynamic(cell))
    return RunFilter(cell, cell.u1, cell.u1, cell.u2, cell.y1, cell.y2, cell.deadTime, cell.c, horizon, out);
  // A static cell keeps its present output over the whole horizon.
  out.assign(static_cast<std::size_t>(horizon), Inert(cell) ? 0.0 : cell.output);
  return std::isfinite(cell.output) || Inert(cell);
}

bool CellStepResponse(const TTransferFunction& cell, int horizon, const VarLookup& vars,
                      std::vector<double>& out) {
  if (!Dynamic(cell)) {
    const double gain = Inert(cell) ? 0.0 : CellGain(cell, vars);
    out.assign(static_cast<std::size_t>(horizon), gain);
    return std::isfinite(gain);
  }
  // The step response starts from rest: zeroed history and an emptied ring, then a unit input
  // held. No offset is added.
  TDeadTime line = cell.deadTime;
  FillDeadTime(line, 0);
  line.position = 1;
  line.counter = 1;
  if (!RunFilter(cell, 1, 0, 0, 0, 0, std::move(line), 0, horizon, out)) return false;
  // The filter's input is the expression's value: the MV acts through the expression's slope.
  if (cell.KFunction) {
    const double slope = CellGain(cell, vars);
    for (double& y : out) y *= slope;
    return std::all_of(out.begin(), out.end(), [](double y) { return std::isfinite(y); });
  }
  return true;
}

int DefaultHorizon(const TProcessor& proc, double T) {
  double longest = 0;
  for (const TTuning& m : proc.models)
    for (int r = 1; r <= ModelRows(m); ++r)
      for (int c = 1; c <= ModelCols(m); ++c) {
        const TTransferFunction& cell = m.cells.at(r, c);
        if (m.Ctrl.at(r, c) == 0 || !Dynamic(cell)) continue;
        // The lag is |a1/a0|, taken as 0 when a0 is near zero, and a cell is taken to settle
        // within its dead time plus four lags. For example, timeDelay 30 and lag 20 at T 10 give
        // ceil(110/10) = 11 cycles.
        const double lag = std::fabs(cell.a0) >= 1e-8 ? std::fabs(cell.a1 / cell.a0) : 0.0;
        const double span = std::max(0.0, cell.timeDelay) + 4 * lag;
        if (std::isfinite(span)) longest = std::max(longest, span);
      }
  const double cycles = T > 0 ? std::ceil(longest / T) : 0.0;
  // The horizon is at least 10 and at most kMaxPlanHorizon cycles; a non-positive T gives 10.
  return static_cast<int>(std::clamp(cycles, 10.0, static_cast<double>(kMaxPlanHorizon)));
}

bool PredictHorizon(TProcessor& proc, const std::vector<int>& cvs, const std::vector<int>& mvs, int horizon,
                    HorizonPrediction& out, std::string& reason) {
  const std::size_t H = static_cast<std::size_t>(horizon);
  out.horizon = horizon;
  out.cvs = cvs;
  out.mvs = mvs;
  // The layouts are free[c*H + j] and step[(c*mvs.size() + m)*H + j]. For example, with 3 MVs and
  // H 10, CV 1 and MV 2 start at (3 + 2)*10 = 50.
  out.bias.assign(cvs.size(), 0.0);
  out.free.assign(cvs.size() * H, 0.0);
  out.step.assign(cvs.size() * mvs.size() * H, 0.0);
  ProcessorVars vars(proc);
  std::vector<double> response;
  for (std::size_t c = 0; c < cvs.size(); ++c) {
    const TVar& cv = proc.var(cvs[c]);
    double* free = &out.free[c * H];
    const auto [model, col] = ColumnOf(proc, cvs[c]);
    double now = 0;
    // A CV that no model computes keeps a zero model part and gets only its shift.
    if (model) {
      for (int r = 1; r <= ModelRows(*model); ++r) {
        const TVar* in = proc.vars.find(RowVar(*model, r));
        // Cells switched off in Ctrl, or fed by a missing or inactive variable, add nothing.
        if (model->Ctrl.at(r, col) == 0 || !Counts(in)) continue;
        const TTransferFunction& cell = model->cells.at(r, col);
        // The bindings are passed by name: older compilers do not capture structured bindings.
        const auto where = [&, model = model, col = col] {
          return "ячейка [" + std::to_string(r) + "][" + std::to_string(col) + "] модели " + model->name +
                 " (" + in->name + " -> " + cv.name + ")";
        };
        // The message text is built only on failure. When false is returned, out holds whatever
        // was filled so far.
        if (!CellFreeResponse(cell, horizon, response)) {
          reason = where() + ": прогноз не является числом";
          return false;
        }
        for (std::size_t j = 0; j < H; ++j) free[j] += response[j];
        // now sums the cells' present outputs, which is the model's current estimate of the CV.
        if (!Inert(cell)) now += cell.output;
        const auto m = std::find(mvs.begin(), mvs.end(), RowVar(*model, r));
        // Rows whose input is not one of mvs add to the free response only.
        if (m == mvs.end()) continue;
        if (!CellStepResponse(cell, horizon, vars, response)) {
          reason = where() + ": переходная характеристика не является числом";
          return false;
        }
        std::copy(response.begin(), response.end(),
                  out.step.begin() + static_cast<std::ptrdiff_t>((c * mvs.size() + (m - mvs.begin())) * H));
      }
    }
    // The prediction error now, held over the horizon, replaces the innovation of a measured CV.
    const double shift = cv.io == kKindB ? cv.ProcValue - now : cv.innovation;
    // For a measured CV, the bias is how far the current prediction error exceeds the innovation
    // already applied.
    if (cv.io == kKindB) out.bias[c] = shift - cv.innovation;
    for (std::size_t j = 0; j < H; ++j) free[j] += shift;
    if (!std::isfinite(shift)) {
      reason = "ошибка прогноза " + cv.name + " не является числом";
      return false;
    }
  }
  return true;
}

}  // namespace velmora
