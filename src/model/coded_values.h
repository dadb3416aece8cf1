// Coded values of the process model: their codes, parse forms, display forms and Russian forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Mode (`ActMode`, `ReqMode`) of applications, processors, variable sets, economic functions, variables.
enum : uint8_t { kModeActive = 0, kModeInactive = 1, kModeStandby = 2 };

// Role of a variable (`role`).
enum : uint8_t { kPOV = 0, kCV = 1, kMV = 2, kDV = 3 };

// Kind of a variable's value source (`io`): basic (measured), calculated, laboratory, economic function.
enum : uint8_t { kKindB = 0, kKindCalc = 1, kKindLab = 2, kKindEF = 3 };

// Numeric state of a value (`ValueStatus`).
enum : uint8_t { kValueZero = 0, kValueNorm = 1, kValueInf = 2, kValueNaN = 3 };

// Limit status (`LimitStatus`).
enum : uint8_t { kLimitNormal = 0, kLimitHLExc = 1, kLimitLLExc = 2, kLimitHHExc = 3, kLimitLowExc = 4 };

// Watchdog status of an MV (`WDStatus`).
enum : uint8_t { kWDOk = 0, kWDFail = 1 };

// Action on an output error (`OutputErrorAction`).
enum : uint8_t { kOEIgnore = 0, kOEShedMV = 1, kOEShedOS = 2, kOEShedController = 3 };

// Watchdog action (`WDAction` of a variable, `Action` of an MV watchdog link); numbered apart from
// the output-error action.
enum : uint8_t { kWDIgnore = 0, kWDShedMV = 1, kWDShedController = 2, kWDShedOS = 3 };

// Optimisation direction (`OptimizationDirect`) of a variable or an economic function.
enum : uint8_t { kOptNone = 0, kOptMin = 1, kOptMax = 2, kOptLim = 3, kOptSV = 4 };

// Laboratory update status (`LabUpdateStatus`).
enum : uint8_t {
  kLabUpdateNone = 0,
  kLabUpdateVerify = 1,
  kLabUpdateAccepted = 2,
  kLabUpdateRejected = 3,
  kLabUpdateValidationFail = 4
};

// Laboratory validation status (`LabValidationStatus`).
enum : uint8_t {
  kLabValidSampleTime = 0,
  kLabValidLabValue = 1,
  kLabValidSampleTimeAndLabValue = 2,
  kLabValidOk = 3
};

// Laboratory update request (`LabUpdateRequest`).
enum : uint8_t { kLabRequestNone = 0, kLabRequestVerify = 1, kLabRequestAccept = 2, kLabRequestReject = 3 };

// Outcome of a variable's checks (`varStatus`).
enum : uint8_t {
  kVarStatusOff = 0,
  kVarStatusOk = 1,
  kVarStatusWDNoConnection = 2,
  kVarStatusWDInit = 3,
  kVarStatusWDLoopNotReady = 4,
  kVarStatusWDLoopOff = 5,
  kVarStatusWDValueError = 6,
  kVarStatusNoCV = 7,
  kVarStatusLowRateCV = 11,
  kVarStatusHighRateCV = 12,
  kVarStatusNoMV = 13,
  kVarStatusHighRateMV = 14,
  kVarStatusOutputError = 15,
  kVarStatusLowRateMV = 16,
  kVarStatusNoActiveMV = 30,
  kVarStatusNoActiveSets = 31,
  kVarStatusDisconnected = 101,
  kVarStatusOutOfRange = 102,
  kVarStatusMVStart = 103,
  kVarStatusWaitCV = 104,
  kVarStatusWaitControl = 105,
  kVarStatusCVError = 106,
  kVarStatusBadConnection = 107,
  kVarStatusLoopReady = 108,
  kVarStatusRemote = 109
};

// Application status (`status` of an application).
enum : uint8_t { kAppOff = 0, kAppActive = 1, kAppStandby = 2 };

// Processor status (`status` of a processor).
enum : uint8_t {
  kProcOff = 0,
  kProcOn = 1,
  kProcNoActiveSets = 2,
  kProcWaitWatchdog = 3,
  kProcWatchdogError = 4
};

// Variable-set status (`status` of a variable set).
enum : uint8_t { kVarSetOff = 0, kVarSetOn = 1, kVarSetNoMV = 2 };

// Economic-function status.
enum : uint8_t { kEFOff = 0, kEFNoActiveVars = 1, kEFOk = 10, kEFNotAllActive = 11 };

// Limit event (`EventType`); when several hold, the later of 2, 1, 3, 4 wins.
enum : uint8_t {
  kEventNone = 0,
  kEventAboveLimitMax = 1,
  kEventBelowLimitMin = 2,
  kEventBelowControlMin = 3,
  kEventAboveControlMax = 4
};

// Direction of a link (`LinkDir`).
enum : uint8_t { kLinkWriteTag = 0, kLinkReadTag = 1, kLinkReadVar = 2 };

// Essential flag of a variable in a variable set; 200 means "not applicable".
enum : uint8_t { kEssentialNo = 0, kEssentialYes = 1, kEssentialNone = 200 };

// Parsers lower-case their input and compare whole words; an unmatched text gives the fallback code.
// Formatters give the display form; a code outside the table gives the fallback text.

uint8_t ParseMode(std::string_view text);  // fallback Active
std::string ModeText(uint8_t code);        // fallback "Active"

uint8_t ParseRole(std::string_view text);  // "pov", "none", fallback POV
std::string RoleText(uint8_t code);        // fallback "-"

uint8_t ParseVarKind(std::string_view text);  // fallback B
std::string VarKindText(uint8_t code);        // fallback "None"

uint8_t ParseValueStatus(std::string_view text);  // fallback Norm
std::string ValueStatusText(uint8_t code);        // fallback "Norm"

uint8_t ParseLimitStatus(std::string_view text);  // fallback normal
std::string LimitStatusText(uint8_t code);        // fallback "-"

uint8_t ParseWDStatus(std::string_view text);  // fallback Fail
std::string WDStatusText(uint8_t code);        // fallback "-"

uint8_t ParseOutputErrorAction(std::string_view text);  // fallback Ignore
std::string OutputErrorActionText(uint8_t code);        // fallback "-"

uint8_t ParseWDAction(std::string_view text);  // fallback ShedMV
std::string WDActionText(uint8_t code);        // fallback "-"

uint8_t ParseOptDirect(std::string_view text);  // fallback 0
std::string OptDirectText(uint8_t code);        // 0 and codes above 4: one blank
std::string OptDirectRussian(uint8_t code);     // fallback "не оптимизировать"

bool ParseBool(std::string_view text);  // "true", "+", "1" are true
std::string BoolText(bool value);       // "true" / "false"

bool ParseLabMode(std::string_view text);  // "auto" is true (AUTO), anything else MAN
std::string LabModeText(bool value);       // "AUTO" / "MAN"

uint8_t ParseLabUpdateStatus(std::string_view text);  // fallback None
std::string LabUpdateStatusText(uint8_t code);        // fallback "-"

uint8_t ParseLabValidationStatus(std::string_view text);  // fallback Ok
std::string LabValidationStatusText(uint8_t code);        // fallback "-"

uint8_t ParseLabUpdateRequest(std::string_view text);  // fallback None
std::string LabUpdateRequestText(uint8_t code);        // fallback "-"

uint8_t ParseVarStatus(std::string_view text);  // Cyrillic-aware lower case; fallback Off
std::string VarStatusText(uint8_t code);        // Russian display text; fallback "-"

// Russian forms shown by the console.
std::string AppStatusText(uint8_t code);     // fallback "-"
std::string ProcStatusText(uint8_t code);    // fallback "-"
std::string VarSetStatusText(uint8_t code);  // fallback "-"
std::string EFStatusText(uint8_t code);      // fallback "" (nothing shown)
std::string EssentialText(uint8_t code);     // 0 "Нет", 200 "-", any other "Да"
std::string LinkDirText(uint8_t code);       // fallback "-"

}  // namespace velmora
