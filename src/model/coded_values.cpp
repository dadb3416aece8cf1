// Parse, display and Russian forms of the model's coded values.
#include "model/coded_values.h"

#include <initializer_list>

#include "model/text_codec.h"

namespace velmora {
namespace {

// Pairs a parse form with its code. ParseWords scans lists of these in order, and ParseVarStatus
// keeps its own static array of them.
struct Word {
  std::string_view text;  // lower-case parse form
  // The code returned on a match. Several entries may share one code, as "pov" and "none" do for
  // kPOV.
  uint8_t code;
};

// True when text equals the lower-case word after ASCII lower-casing.
bool SameWord(std::string_view text, std::string_view word) {
  // Lowering ASCII never changes the length, so a size mismatch rules out a match before any
  // character is compared.
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Only the text side is lowered and word is used as written, so an entry holding a capital
    // letter could never match. Non-ASCII bytes pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

uint8_t ParseWords(std::string_view text, std::initializer_list<Word> words, uint8_t fallback) {
  // The first match in list order wins. Text that matches no entry, including empty text, gives
  // the fallback.
  for (const Word& w : words)
    if (SameWord(text, w.text)) return w.code;
  return fallback;
}

// Display text of code from a dense table starting at 0, or the fallback.
std::string TextAt(uint8_t code, std::initializer_list<std::string_view> texts, std::string_view fallback) {
  // In a dense table the code is the index: ModeText(2) is texts[2], "Standby", while ModeText(7)
  // fails code < 3 and returns the fallback "Active".
  if (code < texts.size()) return std::string(texts.begin()[code]);
  return std::string(fallback);
}

}  // namespace

uint8_t ParseMode(std::string_view text) {
  // "active" has no entry of its own; it reaches kModeActive only through the fallback, as do
  // misspelt and empty texts.
  return ParseWords(text, {{"inactive", kModeInactive}, {"standby", kModeStandby}}, kModeActive);
}

std::string ModeText(uint8_t code) { return TextAt(code, {"Active", "Inactive", "Standby"}, "Active"); }

uint8_t ParseRole(std::string_view text) {
  // "None", the catalogue default of row "role", parses to kPOV. RoleText(kPOV) then writes "POV",
  // and both spellings parse back to 0.
  return ParseWords(text, {{"pov", kPOV}, {"none", kPOV}, {"cv", kCV}, {"mv", kMV}, {"dv", kDV}}, kPOV);
}

std::string RoleText(uint8_t code) { return TextAt(code, {"POV", "CV", "MV", "DV"}, "-"); }

uint8_t ParseVarKind(std::string_view text) {
  // One-letter forms are accepted beside the full words, so "C" and "Calc" both give 1. "B", the
  // catalogue default of "io", has no entry and reaches kKindB through the fallback.
  return ParseWords(text,
                    {{"c", kKindCalc},
                     {"calc", kKindCalc},
                     {"l", kKindLab},
                     {"lab", kKindLab},
                     {"e", kKindEF},
                     {"ef", kKindEF}},
                    kKindB);
}

std::string VarKindText(uint8_t code) { return TextAt(code, {"B", "Calc", "Lab", "EF"}, "None"); }

uint8_t ParseValueStatus(std::string_view text) {
  // "norm" is not listed; it and every unknown text become kValueNorm, while the catalogue default
  // "Zero" parses to 0.
  return ParseWords(text, {{"zero", kValueZero}, {"inf", kValueInf}, {"nan", kValueNaN}}, kValueNorm);
}

std::string ValueStatusText(uint8_t code) { return TextAt(code, {"Zero", "Norm", "Inf", "NaN"}, "Norm"); }

uint8_t ParseLimitStatus(std::string_view text) {
  return ParseWords(
      text,
      {{"hlexc", kLimitHLExc}, {"llexc", kLimitLLExc}, {"hhexc", kLimitHHExc}, {"lowexc", kLimitLowExc}},
      kLimitNormal);
}

std::string LimitStatusText(uint8_t code) {
  // These display forms are lower case and equal the parse forms, so "hlexc" round-trips to 1, and
  // "normal" comes back through the fallback.
  return TextAt(code, {"normal", "hlexc", "llexc", "hhexc", "lowexc"}, "-");
}

// Only "ok" is recognised. The catalogue default "Fail", and any other text, gives kWDFail.
uint8_t ParseWDStatus(std::string_view text) { return ParseWords(text, {{"ok", kWDOk}}, kWDFail); }

std::string WDStatusText(uint8_t code) { return TextAt(code, {"Ok", "Fail"}, "-"); }

uint8_t ParseOutputErrorAction(std::string_view text) {
  // Output-error and watchdog actions number the same words differently. Code 2 is "ShedOS" from
  // OutputErrorActionText but "ShedController" from WDActionText, so a code must be formatted by
  // the function matching its parser.
  return ParseWords(
      text, {{"shedmv", kOEShedMV}, {"shedos", kOEShedOS}, {"shedcontroller", kOEShedController}}, kOEIgnore);
}

std::string OutputErrorActionText(uint8_t code) {
  return TextAt(code, {"Ignore", "ShedMV", "ShedOS", "ShedController"}, "-");
}

uint8_t ParseWDAction(std::string_view text) {
  // Here the fallback is kWDShedMV rather than Ignore, so the catalogue default "ShedMV" and any
  // unknown word both give 1.
  return ParseWords(
      text, {{"ignore", kWDIgnore}, {"shedcontroller", kWDShedController}, {"shedos", kWDShedOS}}, kWDShedMV);
}

std::string WDActionText(uint8_t code) {
  return TextAt(code, {"Ignore", "ShedMV", "ShedController", "ShedOS"}, "-");
}

uint8_t ParseOptDirect(std::string_view text) {
  return ParseWords(text, {{"min", kOptMin}, {"max", kOptMax}, {"lim", kOptLim}, {"sv", kOptSV}}, kOptNone);
}

// Code 0 and every code above 4 both come out as one blank. Parsing that blank back gives 0
// through the fallback.
std::string OptDirectText(uint8_t code) { return TextAt(code, {" ", "MIN", "MAX", "LIM", "SV"}, " "); }

std::string OptDirectRussian(uint8_t code) {
  return TextAt(code, {"не оптимизировать", "минимум", "максимум", "Lim", "не оптимизировать"},
                "не оптимизировать");
}

// "+" and "1" are compared exactly and "true" without regard to ASCII case. So "True" (the default
// of "CalibrationControl") is true, while "0", "yes", empty text and "true " with a trailing space
// are false.
bool ParseBool(std::string_view text) { return text == "+" || text == "1" || SameWord(text, "true"); }

std::string BoolText(bool value) { return value ? "true" : "false"; }

// Uses LowerUtf8 and plain equality rather than SameWord; any text that LowerUtf8 does not turn
// into "auto", such as "MAN", gives false.
bool ParseLabMode(std::string_view text) { return LowerUtf8(text) == "auto"; }

std::string LabModeText(bool value) { return value ? "AUTO" : "MAN"; }

uint8_t ParseLabUpdateStatus(std::string_view text) {
  // The "none" entry and the fallback give the same code, so an unrecognised status reads as None.
  return ParseWords(text,
                    {{"none", kLabUpdateNone},
                     {"verify", kLabUpdateVerify},
                     {"accepted", kLabUpdateAccepted},
                     {"rejected", kLabUpdateRejected},
                     {"validationfail", kLabUpdateValidationFail}},
                    kLabUpdateNone);
}

std::string LabUpdateStatusText(uint8_t code) {
  return TextAt(code, {"None", "Verify", "Accepted", "Rejected", "ValidationFail"}, "-");
}

uint8_t ParseLabValidationStatus(std::string_view text) {
  // "ok" and the fallback are both kLabValidOk, so an unrecognised validation text reads as Ok.
  return ParseWords(text,
                    {{"sampletime", kLabValidSampleTime},
                     {"labvalue", kLabValidLabValue},
                     {"sampletimeandlabvalue", kLabValidSampleTimeAndLabValue},
                     {"ok", kLabValidOk}},
                    kLabValidOk);
}

std::string LabValidationStatusText(uint8_t code) {
  return TextAt(code, {"SampleTime", "LabValue", "SampleTimeAndLabValue", "Ok"}, "-");
}

uint8_t ParseLabUpdateRequest(std::string_view text) {
  // As with the update status, the "none" entry and the fallback agree, so unknown requests become
  // kLabRequestNone.
  return ParseWords(text,
                    {{"none", kLabRequestNone},
                     {"verify", kLabRequestVerify},
                     {"accept", kLabRequestAccept},
                     {"reject", kLabRequestReject}},
                    kLabRequestNone);
}

std::string LabUpdateRequestText(uint8_t code) {
  return TextAt(code, {"None", "Verify", "Accept", "Reject"}, "-");
}

// The parse forms of the variable status are its display texts in lower case, except that code 12's
// display text has a Cyrillic "С" and parses to nothing, code 13's text parses as 30, and code 14 also
// accepts the short form.
uint8_t ParseVarStatus(std::string_view text) {
  static constexpr Word kWords[] = {
      {"выключена", kVarStatusOff},
      {"ok", kVarStatusOk},
      {"ошибка сторожа: нет связи", kVarStatusWDNoConnection},
      {"ошибка сторожа: инициализация", kVarStatusWDInit},
      {"ошибка сторожа: контур не готов", kVarStatusWDLoopNotReady},
      {"ошибка сторожа: контур выключен оператором", kVarStatusWDLoopOff},
      {"ошибка сторожа: ошибка значения", kVarStatusWDValueError},
      {"нет cv", kVarStatusNoCV},
      {"низкая скорость cv", kVarStatusLowRateCV},
      {"высокая скорость cv", kVarStatusHighRateCV},
      {"нет mv", kVarStatusNoMV},
      {"высокая скорость mv", kVarStatusHighRateMV},
      {"высокая скорость", kVarStatusHighRateMV},
      {"ошибка разницы значений", kVarStatusOutputError},
      {"низкая скорость mv", kVarStatusLowRateMV},
      {"нет активных mv", kVarStatusNoActiveMV},
      {"нет активных наборов", kVarStatusNoActiveSets},
      {"отключена", kVarStatusDisconnected},
      {"выход за пределы", kVarStatusOutOfRange},
      {"запуск mv", kVarStatusMVStart},
      {"ожидание cv", kVarStatusWaitCV},
      {"ожидание управления", kVarStatusWaitControl},
      {"ошибка cv", kVarStatusCVError},
      {"плохое соединение", kVarStatusBadConnection},
      {"контур готов к управлению", kVarStatusLoopReady},
      {"удаленное управление", kVarStatusRemote},
  };
  // Lowered through LowerUtf8 and compared whole with ==, because the Cyrillic entries are
  // multibyte and SameWord's byte-wise ASCII lowering would leave their capitals untouched.
  const std::string lower = LowerUtf8(text);
  for (const Word& w : kWords)
    if (lower == w.text) return w.code;
  // Unmatched text, including empty text, gives kVarStatusOff, the same code as "выключена".
  return kVarStatusOff;
}

std::string VarStatusText(uint8_t code) {
  // A switch rather than TextAt, because the codes are sparse (0–7, 11–16, 30–31, 101–109); codes
  // in the gaps, such as 8 or 100, return "-".
  switch (code) {
    case kVarStatusOff:
      return "Выключена";
    case kVarStatusOk:
      return "Ok";
    case kVarStatusWDNoConnection:
      return "Ошибка сторожа: нет связи";
    case kVarStatusWDInit:
      return "Ошибка сторожа: инициализация";
    case kVarStatusWDLoopNotReady:
      return "Ошибка сторожа: контур не готов";
    case kVarStatusWDLoopOff:
      return "Ошибка сторожа: контур выключен оператором";
    case kVarStatusWDValueError:
      return "Ошибка сторожа: ошибка значения";
    case kVarStatusNoCV:
      return "Нет CV";
    case kVarStatusLowRateCV:
      return "Низкая скорость CV";
    case kVarStatusHighRateCV:
      return "Высокая скорость \u0421V";  // Cyrillic capital Es, kept as shown
    case kVarStatusNoMV:
      return "Нет активных MV";
    case kVarStatusHighRateMV:
      return "Высокая скорость MV";
    case kVarStatusOutputError:
      return "Ошибка разницы значений";
    case kVarStatusLowRateMV:
      return "Низкая скорость MV";
    case kVarStatusNoActiveMV:
      return "Нет активных MV";
    case kVarStatusNoActiveSets:
      return "Нет активных наборов";
    case kVarStatusDisconnected:
      return "Отключена";
    case kVarStatusOutOfRange:
      return "Выход за пределы";
    case kVarStatusMVStart:
      return "Запуск MV";
    case kVarStatusWaitCV:
      return "Ожидание CV";
    case kVarStatusWaitControl:
      return "Ожидание управления";
    case kVarStatusCVError:
      return "Ошибка CV";
    case kVarStatusBadConnection:
      return "Плохое соединение";
    case kVarStatusLoopReady:
      return "Контур готов к управлению";
    case kVarStatusRemote:
      return "Удаленное управление";
    default:
      return "-";
  }
}

// Indexed by kAppOff, kAppActive and kAppStandby (0, 1, 2); 3 or more gives "-".
std::string AppStatusText(uint8_t code) { return TextAt(code, {"Выключено", "Активно", "Standby"}, "-"); }

// Indexed by the processor codes 0 to 4; 5 or more gives "-".
std::string ProcStatusText(uint8_t code) {
  return TextAt(code,
                {"Выключен", "Включен", "Нет активных наборов!", "Ождиание сторожа процессора",
                 "Ошибка сторожа процессора!"},
                "-");
}

// Indexed by the variable-set codes 0 to 2; 3 or more gives "-".
std::string VarSetStatusText(uint8_t code) { return TextAt(code, {"Выключен", "Включен", "Нет MV!"}, "-"); }

std::string EFStatusText(uint8_t code) {
  // Also a switch, since the economic-function codes jump from 1 to 10. An unknown code gives
  // empty text rather than "-".
  switch (code) {
    case kEFOff:
      return "Выключен";
    case kEFNoActiveVars:
      return "Нет активных переменных";
    case kEFOk:
      return "\u041E\u043A";  // "Ок" in Cyrillic letters
    case kEFNotAllActive:
      return "Активны не все переменные";
    default:
      return "";
  }
}

std::string EssentialText(uint8_t code) {
  // The 200 "not applicable" value is tested first. After that, only 0 gives "Нет", and every
  // other code, such as 1 or 7, gives "Да".
  if (code == kEssentialNone) return "-";
  return code == kEssentialNo ? "Нет" : "Да";
}

std::string LinkDirText(uint8_t code) {
  // Indexed by the link-direction codes 0 to 2, in the order write tag, read tag, read variable.
  return TextAt(code, {"Запись в тэг", "Чтение из тэга", "Чтение из переменной"}, "-");
}

}  // namespace velmora
