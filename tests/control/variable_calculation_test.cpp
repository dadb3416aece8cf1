// Tests of the per-cycle variable calculation, calibration, and the creation and reset defaults.
#include "control/variable_calculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "control/finite_result.h"
#include "controller_fixture.h"
#include "model/catalogue.h"
#include "model/project_file.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using testing_support::TestProcessor;

// Makes a variable with the defaults and initialised averages and then sets the role, so the
// averages never depend on the role. Order 7 makes the request visible: a variable that asks for a
// cycle writes its Order, so the request becomes 7.
TVar NewVar(uint8_t role) {
  TVar v;
  InitVarDefaults(v);
  InitVariableAverages(v);
  v.role = role;
  v.Order = 7;
  return v;
}

// An inactive variable only gets ValueStatus 3. CorrValue and OldCalcValue stay 0 even though
// CalcValue is 5.
TEST(CalculateVariable, InactiveVariableOnlyGetsValueStatus3) {
  TVar v = NewVar(kCV);
  v.ActMode = kModeInactive;
  v.CalcValue = 5;
  int32_t request = 0;
  CalculateVariable(v, request);
  EXPECT_EQ(v.ValueStatus, 3);
  EXPECT_DOUBLE_EQ(v.CorrValue, 0);
  EXPECT_DOUBLE_EQ(v.OldCalcValue, 0);
}

// Each case's event is the last condition that held. Row {11, -6} sets AlarmH from the
// measurement, but the corrected value -6 is below ControlMin, so BelowControlMin replaces
// AboveLimitMax. A steady-state value outside ±5 raises no event and only sets the request to
// Order.
TEST(CalculateVariable, LimitEventsLaterConditionsWin) {
  struct Case {
    double proc, corr, ss;
    uint8_t event;
    bool alarm_l, alarm_h;
    int32_t request;
  };
  // LimitMin/Max -10/10, ControlMin/Max -5/5.
  const Case cases[] = {
      {0, 0, 0, kEventNone, false, false, 0},
      {-11, 0, 0, kEventBelowLimitMin, true, false, 0},
      {11, 0, 0, kEventAboveLimitMax, false, true, 0},
      {11, -6, 0, kEventBelowControlMin, false, true, 0},
      {-11, 6, 0, kEventAboveControlMax, true, false, 0},
      {0, 0, 6, kEventNone, false, false, 7},
      {0, 0, -6, kEventNone, false, false, 7},
  };
  for (const Case& c : cases) {
    TVar v = NewVar(kCV);
    v.LimitMin = -10;
    v.LimitMax = 10;
    v.ControlMin = -5;
    v.ControlMax = 5;
    v.ProcValue = c.proc;
    v.CalcValue = c.corr;
    v.SSvalue = c.ss;
    // With no calibration the bias stays 0, so the corrected value equals CalcValue.
    v.CalibrationStatus = kCalibNone;
    int32_t request = 0;
    CalculateVariable(v, request);
    EXPECT_EQ(v.EventType, c.event) << c.proc << " " << c.corr << " " << c.ss;
    EXPECT_EQ(v.AlarmL, c.alarm_l);
    EXPECT_EQ(v.AlarmH, c.alarm_h);
    EXPECT_EQ(request, c.request);
  }
}

// LimitMin and LimitMax cut the values only when limited is set: 15 becomes 10 and -15 becomes
// -10. The valid range always applies: 25 becomes 20 even when the variable is not limited. EV is
// then SV minus the cut CorrValue.
TEST(CalculateVariable, CutsIntoLimitsWhenLimitedAndAlwaysIntoValidRange) {
  struct Case {
    bool limited;
    double calc, ss, corr, ss_after;
  };
  // LimitMin/Max -10/10 and ValidLL/HL -20/20.
  const Case cases[] = {
      {true, 15, -15, 10, -10},
      {false, 15, -15, 15, -15},
      {false, 25, -25, 20, -20},
  };
  for (const Case& c : cases) {
    TVar v = NewVar(kCV);
    v.limited = c.limited;
    v.LimitMin = v.ControlMin = -10;
    v.LimitMax = v.ControlMax = 10;
    v.ValidLL = -20;
    v.ValidHL = 20;
    v.CalcValue = c.calc;
    v.SSvalue = c.ss;
    v.CalibrationStatus = kCalibNone;
    int32_t request = 0;
    CalculateVariable(v, request);
    EXPECT_DOUBLE_EQ(v.CorrValue, c.corr) << c.limited << " " << c.calc;
    EXPECT_DOUBLE_EQ(v.SSvalue, c.ss_after);
    EXPECT_DOUBLE_EQ(v.EV, v.SV - v.CorrValue);
  }
}

// For an MV the step from OldCalcValue is cut to MaxMoveUp or MaxMoveDown: 50 to 40 with a down
// limit of 3 gives 47. A step smaller than MinMove is dropped, and this is checked after the cut.
// 50 to 60 is cut to 54, and that step of 4 is under MinMove 5, so the value stays 50 but the cut
// event is still recorded. The result goes to CalcValue, CorrValue and OldCalcValue.
TEST(CalculateVariable, MoveControlOfAnMV) {
  struct Case {
    double old, calc, up, down, min_move, result;
    uint8_t event;
  };
  const Case cases[] = {
      {50, 40, 100, 3, 0, 47, kEventMoveDownCut}, {50, 60, 4, 100, 0, 54, kEventMoveUpCut},
      {50, 52, 4, 4, 0, 52, kEventNone},          {50, 51, 4, 4, 2, 50, kEventNone},  // below MinMove: stays
      {50, 60, 4, 4, 5, 50, kEventMoveUpCut},  // the cut move is below MinMove
  };
  for (const Case& c : cases) {
    TVar v = NewVar(kMV);
    v.MoveControl = true;
    v.OldCalcValue = c.old;
    v.CalcValue = c.calc;
    v.MaxMoveUp = c.up;
    v.MaxMoveDown = c.down;
    v.MinMove = c.min_move;
    int32_t request = 0;
    CalculateVariable(v, request);
    EXPECT_DOUBLE_EQ(v.CalcValue, c.result) << c.old << " -> " << c.calc;
    EXPECT_DOUBLE_EQ(v.CorrValue, c.result);
    EXPECT_DOUBLE_EQ(v.OldCalcValue, c.result);
    EXPECT_EQ(v.EventType, c.event);
  }
}

// Each average moves toward its value by Kalman. CalcAverage is 2 + 0.5·(10 − 2) = 6 and
// ProcAverage is 4 + 0.5·(20 − 4) = 12. The corrected value is CalcValue plus innovation, 11, so
// CorrAverage is 6 + 0.5·(11 − 6) = 8.5. OldCorrAverage already holds it in the same cycle.
// predictionError is 20 − 11 = 9.
TEST(CalculateVariable, AveragesAndPreviousValues) {
  TVar v = NewVar(kCV);
  v.Kalman = 0.5;
  v.OldCalcAverage = 2;
  v.OldProcAverage = 4;
  v.OldCorrAverage = 6;
  v.CalcValue = 10;
  v.innovation = 1;
  v.ProcValue = 20;
  v.CalibrationStatus = kCalibNone;
  int32_t request = 0;
  CalculateVariable(v, request);
  EXPECT_DOUBLE_EQ(v.CalcAverage, 6);
  EXPECT_DOUBLE_EQ(v.ProcAverage, 12);
  EXPECT_DOUBLE_EQ(v.CorrAverage, 8.5);
  EXPECT_DOUBLE_EQ(v.OldCorrAverage, 8.5);
  EXPECT_DOUBLE_EQ(v.OldCalcValue, 10);
  EXPECT_DOUBLE_EQ(v.OldValue, 20);
  EXPECT_DOUBLE_EQ(v.OldCorrValue, 11);
  EXPECT_DOUBLE_EQ(v.predictionError, 9);
}

// With prediction control the prediction is predictionRaw plus the bias, 3 + 1 = 4, and the error
// is the measurement minus it, 10 − 4 = 6.
TEST(CalculateVariable, PredictionControlUsesRawPredictionPlusBias) {
  TVar v = NewVar(kCV);
  v.predictionControl = true;
  v.predictionRaw = 3;
  v.innovation = 1;
  v.ProcValue = 10;
  v.CalibrationStatus = kCalibNone;
  int32_t request = 0;
  CalculateVariable(v, request);
  EXPECT_DOUBLE_EQ(v.predictionValue, 4);
  EXPECT_DOUBLE_EQ(v.predictionError, 6);
}

// A DV's bias is zeroed every cycle, and its steady-state and corrected values are the measurement
// cut to the valid range. So 8 gives 5 and -9 gives -5.
TEST(CalculateVariable, DVHasNoBiasAndFollowsItsMeasurement) {
  TVar v = NewVar(kDV);
  v.ValidLL = -5;
  v.ValidHL = 5;
  for (double measured : {3.0, 8.0, -9.0}) {
    v.innovation = 2;
    v.ProcValue = measured;
    v.CorrValue = measured;
    int32_t request = 0;
    CalculateVariable(v, request);
    EXPECT_DOUBLE_EQ(v.innovation, 0);
    EXPECT_DOUBLE_EQ(v.SSvalue, std::clamp(measured, -5.0, 5.0));
    EXPECT_DOUBLE_EQ(v.CorrValue, std::clamp(measured, -5.0, 5.0));
  }
}

// A POV's corrected value is untouched: it stays 0 although CalcValue 5 plus innovation 1 would
// give 6.
TEST(CalculateVariable, POVIsLeftAlone) {
  TVar v = NewVar(kPOV);
  v.CalcValue = 5;
  v.innovation = 1;
  int32_t request = 0;
  CalculateVariable(v, request);
  EXPECT_DOUBLE_EQ(v.CorrValue, 0);
}

// The overflow is found before anything is stored. The exception leaves every field and the
// request as they were, including the request that SSvalue 1e10 would otherwise have set.
TEST(CalculateVariable, NonFiniteResultLeavesTheVariableAsItWas) {
  TVar v = NewVar(kCV);
  v.Kalman = 1e300;  // the averages overflow
  v.CalcValue = 1e10;
  v.SSvalue = 1e10;  // outside the control range: would be recorded without the refusal
  const TVar before = v;
  int32_t request = 3;
  EXPECT_THROWS_MESSAGE(CalculateVariable(v, request), NonFiniteResult,
                        R"(^variable .*: .* would not be a finite number$)");
  EXPECT_EQ(request, 3);
  EXPECT_DOUBLE_EQ(v.CorrValue, before.CorrValue);
  EXPECT_DOUBLE_EQ(v.OldCalcValue, before.OldCalcValue);
  EXPECT_DOUBLE_EQ(v.CorrAverage, before.CorrAverage);
  EXPECT_EQ(v.EventType, before.EventType);
}

// With steady values, detection alternates over consecutive cycles: set, then cleared, then set
// again. Both methods behave this way.
TEST(Calibrate, DetectionHoldsForOneCycleOfAnActiveCV) {
  for (uint8_t method : {kCalibMinMax, kCalibAverage}) {
    TVar v = NewVar(kCV);
    v.CalibrationStatus = method;
    v.SSdetected = false;
    v.ProcValue = v.CalcValue = 50;
    v.ProcAverage = v.CalcAverage = v.CorrAverage = 50;
    v.OldProcAverage = v.OldCalcAverage = v.OldCorrAverage = 50;
    int32_t request = 0;
    CalculateVariable(v, request);
    EXPECT_TRUE(v.SSdetected) << int(method);
    CalculateVariable(v, request);
    EXPECT_FALSE(v.SSdetected) << int(method);
    CalculateVariable(v, request);
    EXPECT_TRUE(v.SSdetected) << int(method);
  }
}

// The measurement moved from 100 to 50 since the last cycle, so no steady state is detected.
TEST(Calibrate, NoDetectionWhenTheMeasurementMoves) {
  TVar v = NewVar(kCV);
  v.SSdetected = false;
  v.ProcValue = 50;
  v.OldValue = 100;
  v.ProcAverage = 50;
  v.CorrAverage = v.OldCorrValue = 50;
  Calibrate(v);
  EXPECT_FALSE(v.SSdetected);
}

// MinMax looks only at a difference beyond its limit, and only when that side's action is on.
// There it replaces the bias with the limit itself, so +0.02 gives 0.01 and -0.02 gives -0.01.
// When the action is off, or the difference is 0.005 and inside the limit, the bias keeps 0.5.
TEST(Calibrate, MinMaxClampsTheBias) {
  struct Case {
    double proc, corr;
    bool hi_action, lo_action;
    double innovation;
  };
  const Case cases[] = {
      {10.02, 10, true, true, 0.01}, {10.02, 10, false, true, 0.5}, {9.98, 10, true, true, -0.01},
      {9.98, 10, true, false, 0.5},  {10.005, 10, true, true, 0.5},
  };
  for (const Case& c : cases) {
    TVar v = NewVar(kCV);
    v.CalibrationStatus = kCalibMinMax;
    v.calibrationHiLimit = v.calibrationLoLimit = 0.01;
    v.calibrationHiLimitAction = c.hi_action;
    v.calibrationLoLimitAction = c.lo_action;
    v.SSdetected = false;
    v.innovation = 0.5;
    v.ProcValue = v.OldValue = v.ProcAverage = c.proc;
    v.CorrValue = v.OldCorrValue = v.CorrAverage = c.corr;
    Calibrate(v);
    ASSERT_TRUE(v.SSdetected);
    EXPECT_DOUBLE_EQ(v.innovation, c.innovation) << c.proc << " " << c.hi_action << c.lo_action;
  }
}

TEST(Calibrate, AverageMethodTakesTheAverageDifferenceWithinMaxSize) {
  struct Case {
    double proc_avg, max_size, innovation;
  };
  for (const Case& c : {Case{12, 100, 2}, Case{12, 1, 1}, Case{8, 1, -1}, Case{10.005, 100, 0.5}}) {
    TVar v = NewVar(kCV);
    v.CalibrationStatus = kCalibAverage;
    v.SSdetected = false;
    v.innovation = 0.5;
    v.maxInnovationSize = c.max_size;
    v.ProcAverage = v.OldValue = c.proc_avg;
    v.CorrAverage = v.OldCorrValue = 10;
    v.CalcAverage = 10;
    Calibrate(v);
    EXPECT_DOUBLE_EQ(v.innovation, c.innovation) << c.proc_avg;
  }
}

// The first call of a cycle sets the detection and the next call clears it, so a caller must call
// once per cycle.
TEST(Calibrate, SecondCallOfTheCycleClearsTheDetection) {
  TVar v = NewVar(kCV);
  v.CalibrationStatus = kCalibAverage;
  v.SSdetected = false;
  v.ProcAverage = v.OldValue = v.CorrAverage = v.OldCorrValue = 10;
  Calibrate(v);
  EXPECT_TRUE(v.SSdetected);
  Calibrate(v);
  EXPECT_FALSE(v.SSdetected);
}

// With no method the flag is not touched, even when it is set.
TEST(Calibrate, MethodNoneDoesNothing) {
  TVar v = NewVar(kCV);
  v.CalibrationStatus = kCalibNone;
  v.SSdetected = true;
  Calibrate(v);
  EXPECT_TRUE(v.SSdetected);
}

// The factor is 2/(time + 1): 10 gives 2/11. 2.4 gives 2/3, the same as 2, so the time is not used
// as a fraction. A time of 1 or less, including 0 and negative ones, gives 1, so each average just
// follows its value.
TEST(InitVariableAverages, SmoothingFactorFromAveragingTime) {
  struct Case {
    double time, kalman;
  };
  for (const Case& c : {Case{10, 2.0 / 11}, Case{0, 1}, Case{-3, 1}, Case{2.4, 2.0 / 3}, Case{1, 1}}) {
    TVar v;
    InitVarDefaults(v);
    v.averageTime = c.time;
    InitVariableAverages(v);
    EXPECT_DOUBLE_EQ(v.Kalman, c.kalman) << c.time;
  }
}

// The calculated and process averages start from ProcAverage 4. The corrected ones start from
// CalcValue plus innovation, 2 + 1 = 3. Detection is set and the event is cleared.
TEST(InitVariableAverages, AveragesStartFromTheMeasuredAverageAndTheCorrectedValue) {
  TVar v;
  InitVarDefaults(v);
  v.ProcAverage = 4;
  v.CalcValue = 2;
  v.innovation = 1;
  v.EventType = 3;
  InitVariableAverages(v);
  EXPECT_DOUBLE_EQ(v.CalcAverage, 4);
  EXPECT_DOUBLE_EQ(v.OldCalcAverage, 4);
  EXPECT_DOUBLE_EQ(v.OldCalcValue, 4);
  EXPECT_DOUBLE_EQ(v.OldProcAverage, 4);
  EXPECT_DOUBLE_EQ(v.CorrValue, 3);
  EXPECT_DOUBLE_EQ(v.CorrAverage, 3);
  EXPECT_DOUBLE_EQ(v.OldCorrAverage, 3);
  EXPECT_DOUBLE_EQ(v.OldCorrValue, 3);
  EXPECT_TRUE(v.SSdetected);
  EXPECT_EQ(v.EventType, 0);
}

// The default averaging time of a new variable gives the same factor as a time of 10 above, 2/11.
TEST(InitVariableAverages, CreatedVariablesHaveIt) {
  TProcessor proc;
  const int n = CreateVariable(proc);
  EXPECT_DOUBLE_EQ(proc.var(n).Kalman, 2.0 / 11);
  EXPECT_TRUE(proc.var(n).SSdetected);
}

// A pv section without the averaging keys gives the variable a person would have created.
TEST(InitVariableAverages, AVariableReadFromAFileMatchesOneCreatedByHand) {
  // The text uses CRLF lines and "*=section" headers closed by "*=end", and gives only name and
  // Order. Every catalogue attribute must still read back as the default. The reader's first
  // processor and variable are reached with index 1.
  TProcessor proc;
  const TVar& made = proc.var(CreateVariable(proc));
  const auto app = ReadProjectText("*=app\r\nProcN=1\r\n*=proc\r\nPVN=1\r\n*=pv\r\nname=" + made.name +
                                       "\r\nOrder=" + std::to_string(made.Order) + "\r\n*=end\r\n",
                                   "t.flt");
  const TVar& read = app->proc(1).var(1);
  for (const CatalogueRow& row : Catalogue())
    EXPECT_EQ(GetAttrNum(read, row.Key), GetAttrNum(made, row.Key)) << row.Key;
  EXPECT_DOUBLE_EQ(read.Kalman, 2.0 / 11);
  EXPECT_TRUE(read.SSdetected);
  EXPECT_EQ(read.OldCalcValue, made.OldCalcValue);
  EXPECT_EQ(read.OldCorrValue, made.OldCorrValue);
}

// Every value, previous value and average takes InitValue, 7. The bias, the event and EV go back
// to zero.
TEST(ResetVariable, EverythingTakesTheInitialValue) {
  TVar v = NewVar(kCV);
  v.InitValue = 7;
  v.innovation = 2;
  v.EventType = 4;
  v.EV = 3;
  v.CalcValue = v.ProcValue = v.OldCorrAverage = v.SSvalue = 99;
  ResetVariable(v);
  for (double x :
       {v.ProcValue, v.CalcValue, v.CorrValue, v.OldValue, v.OldCalcValue, v.OldCorrValue, v.ProcAverage,
        v.CalcAverage, v.CorrAverage, v.OldProcAverage, v.OldCalcAverage, v.OldCorrAverage, v.SSvalue})
    EXPECT_DOUBLE_EQ(x, 7);
  EXPECT_DOUBLE_EQ(v.innovation, 0);
  EXPECT_EQ(v.EventType, 0);
  EXPECT_DOUBLE_EQ(v.EV, 0);
}

}  // namespace
}  // namespace velmora
