// The variable record TVar, its creation defaults and attribute access by key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/coded_values.h"
#include "model/element_id.h"

namespace velmora {

// Length limits of the record's texts, in characters.
inline constexpr std::size_t kNameLength = 30;
inline constexpr std::size_t kLongTextLength = 255;

// One process quantity of a processor. Flat: every attribute of every role is here and the role decides
// which mean something. Fields follow the record order of the system; texts are UTF-8.
struct TVar {
  std::string name;     // up to 30 characters
  std::string unitstr;  // up to 30 characters
  std::string comment;  // up to 255 characters
  int32_t Order = 0;
  uint8_t io = kKindB;
  uint8_t role = kPOV;
  uint8_t EventType = kEventNone;
  double ProcValue = 0;  // also reached by the key "value"
  double CalcValue = 0;
  double CorrValue = 0;
  double InitValue = 0;
  double OldValue = 0;
  double OldCalcValue = 0;
  double OldCorrValue = 0;
  double SSvalue = 0;
  uint8_t ValueStatus = kValueZero;
  double SV = 0;
  double EV = 0;
  bool limited = false;
  double LimitMin = 0;
  double LimitMax = 0;
  double TrendMin = 0;
  double TrendMax = 0;
  double ControlMin = 0;
  double ControlMax = 0;
  double move = 0;
  double MaxMoveUp = 0;
  double MaxMoveDown = 0;
  double MinMove = 0;
  bool MoveControl = false;
  double timeLimit = 0;
  double timeLimitLeft = 0;
  uint8_t OptimizationDirect = kOptNone;
  double Penalty = 0;
  double ProcAverage = 0;  // also reached by the key "average"
  double CalcAverage = 0;
  double CorrAverage = 0;
  double OldProcAverage = 0;
  double OldCalcAverage = 0;
  double OldCorrAverage = 0;
  double averageTime = 0;
  bool AlarmH = false;
  bool AlarmL = false;
  uint8_t ActMode = kModeActive;
  uint8_t ReqMode = kModeActive;
  int32_t priority = 0;
  int32_t priorityCV = 0;
  double xfactor = 0;
  double tr = 0;
  double deviationHi = 0;
  double deviationLow = 0;
  double validateTime = 0;
  double ValidHL = 0;
  double ValidLL = 0;
  bool LabMode = false;  // true AUTO, false MAN
  double LabPeriod = 0;
  double LabLeft = 0;
  double LabLastValue = 0;
  std::string LabTime;  // up to 30 characters
  uint8_t CalibrationStatus = 0;
  double predictionValue = 0;
  double predictionError = 0;
  double predictionRaw = 0;
  bool SSdetected = false;
  bool calibrationHiLimitAction = false;
  bool calibrationLoLimitAction = false;
  double calibrationHiLimit = 0;
  double calibrationLoLimit = 0;
  double innovation = 0;
  bool predictionControl = false;
  double CalibrationMaxLimit = 0;
  double Kalman = 0;
  double maxInnovationSize = 0;
  bool AverageControl = false;
  bool HLcontrol = false;
  bool LLcontrol = false;
  uint8_t LimitStatus = kLimitNormal;
  std::vector<double> Trajectory;  // planned path of the variable; owned by the controller, no key
  uint8_t WDStatus = kWDOk;
  bool HealthStatus = false;
  double MVOutput = 0;
  double OutputError = 0;
  uint8_t OutputErrorAction = kOEIgnore;
  uint8_t varStatus = kVarStatusOff;
  int32_t TimeFilter = 0;
  double LabHiLimit = 0;
  double LabLoLimit = 0;
  double LabValue = 0;
  std::string LabUpdateTime;  // up to 30 characters
  uint8_t LabUpdateStatus = kLabUpdateNone;
  bool CalibrationControl = false;
  bool servicemode = false;
  uint8_t LabValidationStatus = kLabValidSampleTime;
  uint8_t LabUpdateRequest = kLabRequestNone;
  bool FlagLimitDev = false;
  uint8_t WDAction = kWDIgnore;
  int32_t HighRateCount = 0;  // consecutive cycles with a change above deviationHi
  int32_t LowRateCount = 0;   // consecutive cycles with a change below deviationLow
  int32_t BadReadCount = 0;   // consecutive reads of the value link that were not Good
  ElementId id;               // run-time identity, not saved
};

using TPVar = TVar*;

// Fills a new variable: every field zero, then each catalogue row's key set to its default text through
// the text family, then InitValue := ProcValue and the rate counters 0. Naming ("Var" + count) and the
// Order are the processor's.
void InitVarDefaults(TVar& v);

// The averaging state of a new variable: Kalman = 2/(n + 1) with n = averageTime rounded (below 1
// taken as 1), the averages from ProcAverage, CorrValue = CalcValue + innovation, SSdetected set.
// Every new variable gets it after its defaults, whether created by hand, imported or read from a file.
void SetUpVarAverages(TVar& v);

// Attribute access by key (any case). The text family writes coded values in their display forms and
// reads their parse forms; the numeric family writes and reads decimal codes, except that valuestatus and
// optimizationdirect are still written in their display forms. An unknown or empty key reads "null" and
// is not set. Reals read tolerantly; integer keys and numeric codes read strictly and throw
// ConversionError (leaving the field unchanged) for a text that is not a whole number in the field's
// range. Texts are cut to their field's length in characters.
std::string GetAttrText(const TVar& v, std::string_view key);
void SetAttrText(TVar& v, std::string_view key, std::string_view text);
std::string GetAttrNum(const TVar& v, std::string_view key);
void SetAttrNum(TVar& v, std::string_view key, std::string_view text);

// Whether the key is one of the 96 keys of attribute access (any case).
// Whether key names the process value (ProcValue), the attribute a measurement's value link reads.
bool IsValueKey(std::string_view key);

bool IsAttrKey(std::string_view key);
// Whether the key names a real attribute (read tolerantly).
bool IsRealAttrKey(std::string_view key);

}  // namespace velmora
