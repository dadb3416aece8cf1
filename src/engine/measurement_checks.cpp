// CV, MV and DV checks of one variable set.
#include "engine/measurement_checks.h"

#include <cmath>
#include <limits>

#include "engine/model_links.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

void Count(int32_t& counter) {
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// Valid range and time limit (CV and DV steps 1 to 3). Returns false when the measurement has been
// outside its range too long and was switched off with "Выход за пределы".
bool CheckValidRange(TApp& app, TProcessor& proc, int s, int v, TVar& x, ModeSwitching& sw) {
  x.AlarmL = false;
  x.AlarmH = false;
  if (x.timeLimitLeft > x.timeLimit) x.timeLimitLeft = x.timeLimit;
  const bool low = x.ProcValue < x.ValidLL;
  const bool high = x.ProcValue > x.ValidHL;
  if (low || high || std::isnan(x.ProcValue)) {  // a NaN reading is no valid measurement either
    x.timeLimitLeft -= 1;
    x.AlarmL = low;
    x.AlarmH = high;
  } else {
    x.timeLimitLeft = x.timeLimit;
  }
  if (!(x.timeLimitLeft < 0)) return true;
  x.ReqMode = kModeInactive;
  x.varStatus = kVarStatusOutOfRange;
  SwitchVarInSet(app, proc, s, v, sw);
  return false;
}

// Connection of the value link: more than timeLimit reads in a row that were not Good switch the variable
// off with "Плохое соединение", as a reading out of range too long is. Returns false when it did.
bool CheckConnection(TApp& app, TProcessor& proc, int s, int v, TVar& x, ModeSwitching& sw) {
  if (!(x.BadReadCount > x.timeLimit)) return true;
  x.ReqMode = kModeInactive;
  x.varStatus = kVarStatusBadConnection;
  SwitchVarInSet(app, proc, s, v, sw);
  return false;
}

// Rate of change against the previous reading; OldValue is left to the caller.
void CheckRate(TVar& x, uint8_t too_slow, uint8_t too_fast) {
  const double d = std::fabs(x.ProcValue - x.OldValue);
  if (d < x.deviationLow) {
    Count(x.LowRateCount);
    if (x.LowRateCount > x.validateTime) x.varStatus = too_slow;
    x.HighRateCount = 0;
  } else if (d > x.deviationHi) {
    Count(x.HighRateCount);
    if (x.HighRateCount > x.validateTime) x.varStatus = too_fast;
    x.LowRateCount = 0;
  } else {
    x.HighRateCount = 0;
    x.LowRateCount = 0;
  }
}

void CheckCV(TApp& app, TProcessor& proc, int s, int v, ModeSwitching& sw) {
  TVar* x = proc.vars.find(v);
  if (x == nullptr || x->ActMode == kModeInactive) return;
  if (!CheckConnection(app, proc, s, v, *x, sw)) return;
  if (!CheckValidRange(app, proc, s, v, *x, sw)) return;
  CheckRate(*x, kVarStatusLowRateCV, kVarStatusHighRateCV);
  x->OldValue = x->ProcValue;
}

void CheckDV(TApp& app, TProcessor& proc, int s, int v, ModeSwitching& sw) {
  TVar* x = proc.vars.find(v);
  if (x == nullptr || x->ActMode == kModeInactive) return;
  if (!CheckConnection(app, proc, s, v, *x, sw)) return;
  CheckValidRange(app, proc, s, v, *x, sw);
}

// An Active MV needs, in some model row of its own, a defined cell towards an Active output; a CV
// in error there marks the MV "Ошибка CV". Without any such cell it is shed with "Нет CV".
void CheckMVHasCV(TApp& app, TProcessor& proc, int s, int v, TVar& mv, ModeSwitching& sw) {
  bool found = false;
  for (const auto& model : proc.models) {
    const int rows = ModelRows(model), cols = ModelCols(model);
    for (int j = 1; j <= rows; ++j) {
      if (RowVar(model, j) != v) continue;
      for (int k = 1; k <= cols; ++k) {
        if (!DefinedCell(model, j, k)) continue;
        const TVar* cv = proc.vars.find(ColVar(model, k));
        if (cv == nullptr || cv->ActMode != kModeActive) continue;
        found = true;
        if (cv->varStatus >= 2) mv.varStatus = kVarStatusCVError;
        break;
      }
    }
  }
  if (found) return;
  mv.varStatus = kVarStatusNoCV;
  mv.ReqMode = kModeInactive;
  SwitchVarInSet(app, proc, s, v, sw);
}

void CheckMV(TApp& app, TProcessor& proc, int s, int v, ModeSwitching& sw) {
  TVar* x = proc.vars.find(v);
  if (x == nullptr) return;
  if (x->ActMode == kModeInactive && !(x->varStatus == kVarStatusLoopReady || x->varStatus <= kVarStatusNoCV ||
                                        x->varStatus == kVarStatusBadConnection)) {
    x->varStatus = kVarStatusOff;
    return;
  }
  if (x->ActMode == kModeActive && !CheckConnection(app, proc, s, v, *x, sw)) return;
  CheckRate(*x, kVarStatusLowRateMV, kVarStatusHighRateMV);
  x->OldValue = x->ProcValue;
  if (std::fabs(x->ProcValue - x->CalcValue) > x->OutputError) x->varStatus = kVarStatusOutputError;
  if (x->ActMode == kModeActive && x->role == kMV) CheckMVHasCV(app, proc, s, v, *x, sw);
}

// Runs check on every variable number of the list; by index, since a check may switch the set.
template <class Check>
void ForEach(const std::vector<int32_t>& ids, Check check) {
  for (std::size_t i = 0; i < ids.size(); ++i) check(ids[i]);
}

}  // namespace

void CheckSetMeasurements(TApp& app, TProcessor& proc, int s, ModeSwitching& sw) {
  const TVarSet* set = proc.varsets.find(s);
  if (set == nullptr) return;
  ForEach(set->CV, [&](int v) { CheckCV(app, proc, s, v, sw); });
  ForEach(set->MV, [&](int v) { CheckMV(app, proc, s, v, sw); });
  ForEach(set->DV, [&](int v) { CheckDV(app, proc, s, v, sw); });
}

}  // namespace velmora
