// Attribute access by key: the 96 keys, their fields and the text and numeric families.
#include <array>
#include <unordered_map>

#include "model/errors.h"
#include "model/number_text.h"
#include "model/text_codec.h"
#include "model/variable_record.h"

namespace velmora {
namespace {

// The kind selects the representation. LabMode is a bool field that has a text form of its own.
enum class Kind : uint8_t { Real, Int, ByteInt, Text, Bool, Code, LabMode };

// How one key reaches its field. Exactly one member pointer is set, matching kind.
struct Accessor {
  Kind kind;
  double TVar::*real = nullptr;
  int32_t TVar::*integer = nullptr;
  uint8_t TVar::*byte = nullptr;
  bool TVar::*flag = nullptr;
  std::string TVar::*text = nullptr;
  // The limit is applied through CutUtf8 on every text write.
  std::size_t limit = 0;                         // Text: length in characters
  uint8_t (*parse)(std::string_view) = nullptr;  // Code: parse form
  std::string (*format)(uint8_t) = nullptr;      // Code: display form
  // Set's numeric family still reads a byte for such keys; only Get differs.
  bool numeric_get_display = false;              // Code: numeric family still writes the display form
};

struct KeyAccessor {
  // Keys are stored in lower case because FindAccessor lowers the text it is given before the
  // lookup.
  std::string_view key;  // lower case
  Accessor access;
};

// These builders use designated initializers, so every member pointer not named stays null.
constexpr Accessor R(double TVar::*field) { return {.kind = Kind::Real, .real = field}; }
constexpr Accessor I(int32_t TVar::*field) { return {.kind = Kind::Int, .integer = field}; }
constexpr Accessor U8(uint8_t TVar::*field) { return {.kind = Kind::ByteInt, .byte = field}; }
constexpr Accessor B(bool TVar::*field) { return {.kind = Kind::Bool, .flag = field}; }
constexpr Accessor T(std::string TVar::*field, std::size_t limit) {
  return {.kind = Kind::Text, .text = field, .limit = limit};
}
// numeric_get_display is set only for valuestatus and optimizationdirect in kKeys.
constexpr Accessor C(uint8_t TVar::*field, uint8_t (*parse)(std::string_view), std::string (*format)(uint8_t),
                     bool numeric_get_display = false) {
  return {.kind = Kind::Code,
          .byte = field,
          .parse = parse,
          .format = format,
          .numeric_get_display = numeric_get_display};
}

// The keys in the order both families test them.
constexpr std::array<KeyAccessor, 96> kKeys{{
    {"name", T(&TVar::name, kNameLength)},
    {"unitstr", T(&TVar::unitstr, kNameLength)},
    {"comment", T(&TVar::comment, kLongTextLength)},
    {"order", I(&TVar::Order)},
    {"io", C(&TVar::io, ParseVarKind, VarKindText)},
    {"role", C(&TVar::role, ParseRole, RoleText)},
    {"eventtype", U8(&TVar::EventType)},
    {"value", R(&TVar::ProcValue)},
    {"valuestatus", C(&TVar::ValueStatus, ParseValueStatus, ValueStatusText, true)},
    {"procvalue", R(&TVar::ProcValue)},
    {"calcvalue", R(&TVar::CalcValue)},
    {"corrvalue", R(&TVar::CorrValue)},
    {"oldvalue", R(&TVar::OldValue)},
    {"ssvalue", R(&TVar::SSvalue)},
    {"sv", R(&TVar::SV)},
    {"ev", R(&TVar::EV)},
    {"limitmin", R(&TVar::LimitMin)},
    {"limitmax", R(&TVar::LimitMax)},
    {"limited", B(&TVar::limited)},
    {"trendmin", R(&TVar::TrendMin)},
    {"trendmax", R(&TVar::TrendMax)},
    {"controlmin", R(&TVar::ControlMin)},
    {"controlmax", R(&TVar::ControlMax)},
    {"validhl", R(&TVar::ValidHL)},
    {"validll", R(&TVar::ValidLL)},
    {"move", R(&TVar::move)},
    {"maxmoveup", R(&TVar::MaxMoveUp)},
    {"maxmovedown", R(&TVar::MaxMoveDown)},
    {"minmove", R(&TVar::MinMove)},
    {"movecontrol", B(&TVar::MoveControl)},
    {"timelimit", R(&TVar::timeLimit)},
    {"timelimitleft", R(&TVar::timeLimitLeft)},
    {"optimizationdirect", C(&TVar::OptimizationDirect, ParseOptDirect, OptDirectText, true)},
    {"penalty", R(&TVar::Penalty)},
    {"predictionvalue", R(&TVar::predictionValue)},
    {"predictionerror", R(&TVar::predictionError)},
    {"predictionraw", R(&TVar::predictionRaw)},
    {"innovation", R(&TVar::innovation)},
    {"predictioncontrol", B(&TVar::predictionControl)},
    {"calibrationhilimitaction", B(&TVar::calibrationHiLimitAction)},
    {"calibrationlolimitaction", B(&TVar::calibrationLoLimitAction)},
    {"calibrationhilimit", R(&TVar::calibrationHiLimit)},
    {"calibrationlolimit", R(&TVar::calibrationLoLimit)},
    {"maxinnovationsize", R(&TVar::maxInnovationSize)},
    {"average", R(&TVar::ProcAverage)},
    {"averagetime", R(&TVar::averageTime)},
    {"alarmh", B(&TVar::AlarmH)},
    {"alarml", B(&TVar::AlarmL)},
    {"actmode", C(&TVar::ActMode, ParseMode, ModeText)},
    {"reqmode", C(&TVar::ReqMode, ParseMode, ModeText)},
    {"priority", I(&TVar::priority)},
    {"prioritycv", I(&TVar::priorityCV)},
    {"xfactor", R(&TVar::xfactor)},
    {"tr", R(&TVar::tr)},
    {"deviationhi", R(&TVar::deviationHi)},
    {"deviationlow", R(&TVar::deviationLow)},
    {"validatetime", R(&TVar::validateTime)},
    {"labmode", {.kind = Kind::LabMode, .flag = &TVar::LabMode}},
    {"labperiod", R(&TVar::LabPeriod)},
    {"lableft", R(&TVar::LabLeft)},
    {"lablastvalue", R(&TVar::LabLastValue)},
    {"labtime", T(&TVar::LabTime, kNameLength)},
    {"calibrationmaxlimit", R(&TVar::CalibrationMaxLimit)},
    {"kalman", R(&TVar::Kalman)},
    {"calibrationstatus", U8(&TVar::CalibrationStatus)},
    {"averagecontrol", B(&TVar::AverageControl)},
    {"hlcontrol", B(&TVar::HLcontrol)},
    {"llcontrol", B(&TVar::LLcontrol)},
    {"limitstatus", C(&TVar::LimitStatus, ParseLimitStatus, LimitStatusText)},
    {"wdstatus", C(&TVar::WDStatus, ParseWDStatus, WDStatusText)},
    {"healthstatus", B(&TVar::HealthStatus)},
    {"mvoutput", R(&TVar::MVOutput)},
    {"outputerror", R(&TVar::OutputError)},
    {"outputerroraction", C(&TVar::OutputErrorAction, ParseOutputErrorAction, OutputErrorActionText)},
    {"varstatus", C(&TVar::varStatus, ParseVarStatus, VarStatusText)},
    {"timefilter", I(&TVar::TimeFilter)},
    {"labhilimit", R(&TVar::LabHiLimit)},
    {"lablolimit", R(&TVar::LabLoLimit)},
    {"labvalue", R(&TVar::LabValue)},
    {"labupdatestatus", C(&TVar::LabUpdateStatus, ParseLabUpdateStatus, LabUpdateStatusText)},
    {"calibrationcontrol", B(&TVar::CalibrationControl)},
    {"servicemode", B(&TVar::servicemode)},
    {"labvalidationstatus", C(&TVar::LabValidationStatus, ParseLabValidationStatus, LabValidationStatusText)},
    {"labupdaterequest", C(&TVar::LabUpdateRequest, ParseLabUpdateRequest, LabUpdateRequestText)},
    {"flaglimitdev", B(&TVar::FlagLimitDev)},
    {"labupdatetime", T(&TVar::LabUpdateTime, kNameLength)},
    {"oldcorrvalue", R(&TVar::OldCorrValue)},
    {"procaverage", R(&TVar::ProcAverage)},
    {"calcaverage", R(&TVar::CalcAverage)},
    {"corraverage", R(&TVar::CorrAverage)},
    {"oldprocaverage", R(&TVar::OldProcAverage)},
    {"oldcalcaverage", R(&TVar::OldCalcAverage)},
    {"oldcorraverage", R(&TVar::OldCorrAverage)},
    {"ssdetected", B(&TVar::SSdetected)},
    {"initvalue", R(&TVar::InitValue)},
    {"wdaction", C(&TVar::WDAction, ParseWDAction, WDActionText)},
}};

// Longest key is well below this; a longer text cannot be a key.
constexpr std::size_t kMaxKeyLength = 32;

// The accessor of a key in any case, or nullptr.
const Accessor* FindAccessor(std::string_view key) {
  // The index is built once on the first call. Its string_views point at literals in kKeys, so
  // they stay valid. Some keys share a field: value and procvalue, and average and procaverage.
  static const std::unordered_map<std::string_view, const Accessor*> index = [] {
    std::unordered_map<std::string_view, const Accessor*> map;
    for (const KeyAccessor& k : kKeys) map.emplace(k.key, &k.access);
    return map;
  }();
  // This guard keeps the fixed buffer below from overflowing. An empty text or one longer than 32
  // characters is no key.
  if (key.empty() || key.size() > kMaxKeyLength) return nullptr;
  char lower[kMaxKeyLength];
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    // Only ASCII letters are lowered, without regard to locale. Other bytes stay as they are and
    // so match no key.
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const auto it = index.find(std::string_view(lower, key.size()));
  return it == index.end() ? nullptr : it->second;
}

// A strict integer that must fit in one byte.
uint8_t TextToByte(std::string_view text) {
  const int32_t value = TextToInt(text);
  // The range 0..255 is checked after the integer parse. A value out of range throws
  // ConversionError with the original text.
  if (value < 0 || value > 255) throw ConversionError(std::string(text));
  return static_cast<uint8_t>(value);
}

std::string Get(const TVar& v, const Accessor& a, bool numeric) {
  // The two families differ only for Code and LabMode. Every other kind has a single text form.
  switch (a.kind) {
    case Kind::Real:
      return RealToExactText(v.*a.real);  // exact: files, links and OPC writes carry every digit
    case Kind::Int:
      return IntToText(v.*a.integer);
    case Kind::ByteInt:
      return IntToText(v.*a.byte);
    case Kind::Text:
      return v.*a.text;
    case Kind::Bool:
      return BoolText(v.*a.flag);
    case Kind::Code:
      // The numeric family gives the raw code as an integer. The exception is numeric_get_display,
      // which gives the display text in both families.
      return numeric && !a.numeric_get_display ? IntToText(v.*a.byte) : a.format(v.*a.byte);
    case Kind::LabMode:
      return numeric ? BoolText(v.*a.flag) : LabModeText(v.*a.flag);
  }
  // This is reached only for a kind outside the enum, and gives "null" as an unknown key does.
  return "null";
}

void Set(TVar& v, const Accessor& a, std::string_view text, bool numeric) {
  switch (a.kind) {
    case Kind::Real:
      // Each converter runs before the assignment, so a ConversionError or other exception leaves
      // the field unchanged.
      v.*a.real = TextToReal(text);
      return;
    case Kind::Int:
      v.*a.integer = TextToInt(text);
      return;
    case Kind::ByteInt:
      v.*a.byte = TextToByte(text);
      return;
    case Kind::Text:
      // Over-long text is cut to the limit in UTF-8 characters rather than refused.
      v.*a.text = CutUtf8(text, a.limit);
      return;
    case Kind::Bool:
      v.*a.flag = ParseBool(text);
      return;
    case Kind::Code:
      // The numeric family takes the raw code as 0..255, and the text family uses the key's parse
      // form.
      v.*a.byte = numeric ? TextToByte(text) : a.parse(text);
      return;
    case Kind::LabMode:
      v.*a.flag = numeric ? ParseBool(text) : ParseLabMode(text);
      return;
  }
}

}  // namespace

std::string GetAttrText(const TVar& v, std::string_view key) {
  const Accessor* a = FindAccessor(key);
  // An unknown key gives the text "null" rather than an error.
  return a ? Get(v, *a, false) : "null";
}

void SetAttrText(TVar& v, std::string_view key, std::string_view text) {
  // An unknown key is ignored silently. An error from a conversion reaches the caller.
  if (const Accessor* a = FindAccessor(key)) Set(v, *a, text, false);
}

std::string GetAttrNum(const TVar& v, std::string_view key) {
  const Accessor* a = FindAccessor(key);
  return a ? Get(v, *a, true) : "null";
}

void SetAttrNum(TVar& v, std::string_view key, std::string_view text) {
  if (const Accessor* a = FindAccessor(key)) Set(v, *a, text, true);
}

bool IsAttrKey(std::string_view key) { return FindAccessor(key) != nullptr; }

bool IsRealAttrKey(std::string_view key) {
  const Accessor* a = FindAccessor(key);
  // Only fields of kind double count as real; Int, ByteInt and Code keys do not.
  return a != nullptr && a->kind == Kind::Real;
}

bool IsValueKey(std::string_view key) {
  const Accessor* a = FindAccessor(key);
  // This holds for both "value" and "procvalue", because both keys reach ProcValue.
  return a != nullptr && a->kind == Kind::Real && a->real == &TVar::ProcValue;
}

}  // namespace velmora
