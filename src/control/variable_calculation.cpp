// Variable calculation: limits, move limits, moving averages, steady-state detection, calibration.
#include "control/variable_calculation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "control/finite_result.h"

namespace velmora {
namespace {

// Raised to lo, then lowered to hi.
void Cut(double& x, double lo, double hi) {
  // The lower bound is applied first, so when lo exceeds hi the result is hi: x = 5, lo = 10, hi =
  // 8 gives 10, then 8.
  if (x < lo) x = lo;
  if (x > hi) x = hi;
}

// Everything the calculation may write, so a refused result leaves the variable as it was.
struct Field {
  // A member pointer lets one table drive the snapshot, the restore and the finiteness check; a
  // double the calculation writes but this table lacks is neither restored nor checked.
  double TVar::*member;
  const char* name;
};
constexpr Field kWritten[] = {
    {&TVar::CalcValue, "CalcValue"},
    {&TVar::CorrValue, "CorrValue"},
    {&TVar::SSvalue, "SSvalue"},
    {&TVar::EV, "EV"},
    {&TVar::innovation, "innovation"},
    {&TVar::CalcAverage, "CalcAverage"},
    {&TVar::ProcAverage, "ProcAverage"},
    {&TVar::CorrAverage, "CorrAverage"},
    {&TVar::OldCalcAverage, "OldCalcAverage"},
    {&TVar::OldProcAverage, "OldProcAverage"},
    {&TVar::OldCorrAverage, "OldCorrAverage"},
    {&TVar::OldCalcValue, "OldCalcValue"},
    {&TVar::OldValue, "OldValue"},
    {&TVar::OldCorrValue, "OldCorrValue"},
    {&TVar::predictionError, "predictionError"},
    {&TVar::predictionValue, "predictionValue"},
};
constexpr std::size_t kWrittenCount = std::size(kWritten);

// The flags and the request are not doubles, so they are kept beside the table's values.
struct Snapshot {
  double values[kWrittenCount];
  uint8_t EventType;
  uint8_t ValueStatus;
  bool AlarmL, AlarmH, SSdetected;
  int32_t request;

  Snapshot(const TVar& v, int32_t req)
      : EventType(v.EventType),
        ValueStatus(v.ValueStatus),
        AlarmL(v.AlarmL),
        AlarmH(v.AlarmH),
        SSdetected(v.SSdetected),
        request(req) {
    for (std::size_t i = 0; i < kWrittenCount; ++i) values[i] = v.*kWritten[i].member;
  }
  void Restore(TVar& v, int32_t& req) const {
    for (std::size_t i = 0; i < kWrittenCount; ++i) v.*kWritten[i].member = values[i];
    v.EventType = EventType;
    v.ValueStatus = ValueStatus;
    v.AlarmL = AlarmL;
    v.AlarmH = AlarmH;
    v.SSdetected = SSdetected;
    req = request;
  }
};

// Limits and alarms of a CV or MV; may record the variable as the re-optimisation request.
void Limits(TVar& v, int32_t& request) {
  // CorrValue is rebuilt from the plan plus the bias every cycle before the limit checks use it.
  v.CorrValue = v.CalcValue + v.innovation;
  v.EventType = kEventNone;
  if (v.limited) {
    v.AlarmL = v.ProcValue < v.LimitMin;
    if (v.AlarmL) v.EventType = kEventBelowLimitMin;
    v.AlarmH = v.ProcValue > v.LimitMax;
    if (v.AlarmH) v.EventType = kEventAboveLimitMax;
    // Later checks overwrite EventType, so a control-range event outranks a limit alarm, and above
    // outranks below.
    if (v.CorrValue < v.ControlMin) v.EventType = kEventBelowControlMin;
    if (v.CorrValue > v.ControlMax) v.EventType = kEventAboveControlMax;
    // The request compares SSvalue with the control range before SSvalue is cut to the limits
    // below.
    if (v.SSvalue < v.ControlMin || v.SSvalue > v.ControlMax) request = v.Order;
    // A DV's values are not cut to its limits, but every role is cut to its valid range.
    if (v.role != kDV) {
      Cut(v.CorrValue, v.LimitMin, v.LimitMax);
      Cut(v.SSvalue, v.LimitMin, v.LimitMax);
    }
  }
  Cut(v.CorrValue, v.ValidLL, v.ValidHL);
  Cut(v.SSvalue, v.ValidLL, v.ValidHL);
}

// An MV's move from the previous cycle, cut to its move limits and dropped below MinMove.
void MoveLimits(TVar& v) {
  // With OldCalcValue 10, CalcValue 13 and MaxMoveUp 2, the move is cut to 2 and CalcValue becomes
  // 12. With MinMove 3 that move is dropped and CalcValue stays 10, yet EventType still records
  // the cut.
  double x = v.CalcValue - v.OldCalcValue;
  if (x > v.MaxMoveUp) {
    x = v.MaxMoveUp;
    v.EventType = kEventMoveUpCut;
  }
  if (x < -v.MaxMoveDown) {
    x = -v.MaxMoveDown;
    v.EventType = kEventMoveDownCut;
  }
  v.CalcValue = std::fabs(x) >= v.MinMove ? v.OldCalcValue + x : v.OldCalcValue;
}

// Exponential averages weighted by Kalman: with a = 0.2, a value of 10 and a previous average of 5
// give 6. A weight of 1 follows the value, 0 freezes the average. The Old fields are updated
// afterwards for the next cycle.
void Averages(TVar& v) {
  const double a = v.Kalman;
  v.CalcAverage = a * v.CalcValue + (1 - a) * v.OldCalcAverage;
  v.ProcAverage = a * v.ProcValue + (1 - a) * v.OldProcAverage;
  v.CorrAverage = a * v.CorrValue + (1 - a) * v.OldCorrAverage;
  v.OldCalcAverage = v.CalcAverage;
  v.OldProcAverage = v.ProcAverage;
  v.OldCorrAverage = v.CorrAverage;
  v.OldCalcValue = v.CalcValue;
  v.OldValue = v.ProcValue;
  v.OldCorrValue = v.CorrValue;
}

void PredictionError(TVar& v) {
  // By default the error is measured against CorrValue; with predictionControl it is measured
  // against predictionRaw plus the bias.
  v.predictionError = v.ProcValue - v.CorrValue;
  if (v.predictionControl) {
    v.predictionValue = v.predictionRaw + v.innovation;
    v.predictionError = v.ProcValue - v.predictionValue;
  }
}

// A detection holds for one call; the call after it clears it.
void DetectSteadyState(TVar& v) {
  // Steady means both averages lie within 5% of the stored values: an average of 100 against 97
  // differs by 3 < 5. An average of 0 is never steady.
  const bool steady = std::fabs(v.CorrAverage - v.OldCorrValue) < 0.05 * std::fabs(v.CorrAverage) &&
                      std::fabs(v.ProcAverage - v.OldValue) < 0.05 * std::fabs(v.ProcAverage);
  // A detection is cleared on the next call whatever the data, so a steady state is reported at
  // most on every other call.
  if (v.SSdetected)
    v.SSdetected = false;
  else if (steady)
    v.SSdetected = true;
}

void CalibrateInPlace(TVar& v) {
  if (v.CalibrationStatus == kCalibMinMax) {
    DetectSteadyState(v);
    if (!v.SSdetected) return;
    // MinMax calibration sets the innovation to the fixed limit itself, not to the measured gap.
    if (v.ProcValue > v.CorrValue + v.calibrationHiLimit && v.calibrationHiLimitAction)
      v.innovation = v.calibrationHiLimit;
    if (v.CorrValue - v.calibrationLoLimit > v.ProcValue && v.calibrationLoLimitAction)
      v.innovation = -v.calibrationLoLimit;
  } else if (v.CalibrationStatus == kCalibAverage) {
    DetectSteadyState(v);
    if (!v.SSdetected) return;
    if (v.ProcAverage > v.CorrAverage + v.calibrationHiLimit ||
        v.ProcAverage < v.CorrAverage - v.calibrationLoLimit) {
      // The correction is the gap between the process and calculated averages, clamped to
      // ±maxInnovationSize: a gap of 7 with a maximum of 5 gives 5.
      double x = v.ProcAverage - v.CalcAverage;
      x = std::min(x, v.maxInnovationSize);
      v.innovation = std::max(x, -v.maxInnovationSize);
    }
  }
}

const char* FirstNonFinite(const TVar& v) {
  for (const Field& f : kWritten)
    if (!std::isfinite(v.*f.member)) return f.name;
  return nullptr;
}

}  // namespace

void CalculateVariable(TVar& v, int32_t& reoptimise_request) {
  // An inactive variable is only marked; it gets no snapshot and no finiteness check.
  if (v.ActMode == kModeInactive) {
    v.ValueStatus = kValueNaN;
    return;
  }
  // Taken before any write, the request included, so a refusal restores everything the calculation
  // could have changed.
  const Snapshot before(v, reoptimise_request);
  switch (v.role) {
    case kCV:
      Limits(v, reoptimise_request);
      v.EV = v.SV - v.CorrValue;
      Averages(v);
      CalibrateInPlace(v);
      PredictionError(v);
      break;
    case kMV:
      Limits(v, reoptimise_request);
      if (v.MoveControl) MoveLimits(v);
      Averages(v);
      // The averages above used the CorrValue with innovation; from here an MV's CorrValue is its
      // applied CalcValue.
      v.CorrValue = v.CalcValue;
      PredictionError(v);
      break;
    case kDV:
      // A DV carries no bias, and its steady state follows the measurement.
      v.innovation = 0;
      v.SSvalue = v.ProcValue;
      Cut(v.CorrValue, v.ValidLL, v.ValidHL);
      Cut(v.SSvalue, v.ValidLL, v.ValidHL);
      Averages(v);
      break;
    default:
      // Other roles are not calculated and not checked.
      return;
  }
  // The check runs once, after the role's whole calculation, and names the first non-finite field
  // in table order.
  if (const char* field = FirstNonFinite(v)) {
    before.Restore(v, reoptimise_request);
    throw NonFiniteResult("variable " + v.name + ": " + field + " would not be a finite number");
  }
}

void Calibrate(TVar& v) {
  // Only the innovation and the detection flag are kept, the two fields CalibrateInPlace writes.
  const double innovation = v.innovation;
  const bool detected = v.SSdetected;
  CalibrateInPlace(v);
  if (!std::isfinite(v.innovation)) {
    v.innovation = innovation;
    v.SSdetected = detected;
    throw NonFiniteResult("variable " + v.name + ": calibrated innovation would not be a finite number");
  }
}

void InitVariableAverages(TVar& v) { SetUpVarAverages(v); }

int CreateVariable(TProcessor& proc) {
  const int n = AddVariable(proc);
  InitVariableAverages(proc.var(n));
  return n;
}

void ResetVariable(TVar& v) {
  const double x = v.InitValue;
  v.ProcValue = v.CalcValue = v.CorrValue = x;
  v.OldValue = v.OldCalcValue = v.OldCorrValue = x;
  v.ProcAverage = v.CalcAverage = v.CorrAverage = x;
  v.OldProcAverage = v.OldCalcAverage = v.OldCorrAverage = x;
  v.SSvalue = x;
  v.innovation = 0;
  v.EventType = kEventNone;
  v.EV = 0;
}

void InitUnsavedState(TVar& v) { v.OldCalcValue = v.role == kMV ? v.CorrValue : v.CalcValue; }

}  // namespace velmora
