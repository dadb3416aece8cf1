// Tests of the variable record: creation defaults and attribute access by key in both families.
#include "model/variable_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/errors.h"
#include "model/text_codec.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

// The refusal of a text that is not a whole number in range, word for word.
std::string NotAnInteger(const std::string& text) {
  // The quoted text must match the whole message.
  return test::Exactly("'" + text + "' is not a valid integer value");
}

// Keys without storage: read "null", set nothing.
const std::set<std::string> kNoStorage{"FV", "RemoteLocalStatus", "Trajectory"};

// The 96 keys of attribute access: the catalogue's, less the three above, plus servicemode.
std::vector<std::string> AccessKeys() {
  // Every catalogue row is kept except the storageless ones, and servicemode is appended after the
  // catalogue keys.
  std::vector<std::string> keys;
  for (const CatalogueRow& row : Catalogue())
    if (!kNoStorage.count(std::string(row.Key))) keys.emplace_back(row.Key);
  keys.emplace_back("servicemode");
  return keys;
}

// Each test gets a fresh TVar that InitVarDefaults has prepared in SetUp.
class NewVariable : public ::testing::Test {
 protected:
  void SetUp() override { InitVarDefaults(v); }
  TVar v;
};

// Text-family read-back of every catalogue row of a new variable. Rows not listed read back their default
// text unchanged; these are normalised by their text forms.
TEST_F(NewVariable, EveryRowReadsBackItsDefault) {
  const std::map<std::string, std::string> normalised{{"role", "POV"},
                                                      {"Kalman", "0,2"},
                                                      {"calibrationHiLimit", "0,01"},
                                                      {"calibrationLoLimit", "0,01"},
                                                      {"timeLimit", "1E04"},
                                                      {"timeLimitLeft", "1E04"},
                                                      {"LabPeriod", "1E04"},
                                                      {"LabLeft", "1E04"},
                                                      {"LabMode", "MAN"},
                                                      {"LimitStatus", "normal"},
                                                      {"varStatus", "Выключена"},
                                                      {"CalibrationControl", "true"},
                                                      {"SSdetected", "false"},
                                                      {"OptimizationDirect", " "},
                                                      {"FV", "null"},
                                                      {"Trajectory", "null"},
                                                      {"RemoteLocalStatus", "null"}};
  // The expected value is the normalised text if the key is listed above and the row's Default
  // text otherwise.
  for (const CatalogueRow& row : Catalogue()) {
    const std::string key(row.Key);
    const auto it = normalised.find(key);
    const std::string expected = it != normalised.end() ? it->second : std::string(row.Default);
    EXPECT_EQ(GetAttrText(v, key), expected) << key;
  }
}

TEST_F(NewVariable, FieldsHoldTheDefaults) {
  EXPECT_EQ(v.name, "Var");
  EXPECT_EQ(v.LimitMin, -1000);
  EXPECT_EQ(v.LimitMax, 1000);
  EXPECT_EQ(v.ValidLL, -1000);
  EXPECT_EQ(v.ValidHL, 1000);
  EXPECT_DOUBLE_EQ(v.Kalman, 0.2);
  EXPECT_EQ(v.averageTime, 10);
  EXPECT_EQ(v.timeLimit, 10000);
  EXPECT_EQ(v.timeLimitLeft, 10000);
  EXPECT_EQ(v.LabTime, "01.01.2022 00:00:01");
  EXPECT_EQ(v.CalibrationStatus, 2);
  EXPECT_EQ(v.role, kPOV);
  EXPECT_EQ(v.io, kKindB);
  EXPECT_EQ(v.ValueStatus, kValueZero);
  EXPECT_EQ(v.LimitStatus, kLimitNormal);
  EXPECT_EQ(v.WDStatus, kWDFail);
  EXPECT_EQ(v.WDAction, kWDShedMV);
  EXPECT_EQ(v.OutputErrorAction, kOEIgnore);
  EXPECT_EQ(v.LabValidationStatus, kLabValidOk);
  EXPECT_EQ(v.varStatus, 0);
  EXPECT_TRUE(v.CalibrationControl);
  EXPECT_FALSE(v.LabMode);
  EXPECT_TRUE(v.limited);
  EXPECT_EQ(v.priority, 1);
  EXPECT_EQ(v.priorityCV, 1);
  EXPECT_EQ(v.ActMode, kModeActive);
  EXPECT_EQ(v.Penalty, 10);
  // InitValue is expected to equal ProcValue after initialisation.
  EXPECT_EQ(v.InitValue, v.ProcValue);
  EXPECT_EQ(v.HighRateCount, 0);
  EXPECT_EQ(v.LowRateCount, 0);
  EXPECT_FALSE(v.servicemode);
  EXPECT_TRUE(v.Trajectory.empty());
}

// InitVarDefaults must also reset fields left over from earlier use, such as counters, flags and
// the trajectory, and not only fields with non-default start values.
TEST_F(NewVariable, CreationStartsFromAClearRecord) {
  TVar used;
  used.OldCalcValue = 5;
  used.HighRateCount = 3;
  used.servicemode = true;
  used.Trajectory = {1, 2};
  InitVarDefaults(used);
  EXPECT_EQ(used.OldCalcValue, 0);
  EXPECT_EQ(used.HighRateCount, 0);
  EXPECT_FALSE(used.servicemode);
  EXPECT_TRUE(used.Trajectory.empty());
}

TEST_F(NewVariable, NumericFamilyGivesCodes) {
  // The numeric family gives code numbers for most coded keys, but ValueStatus still reads "Zero",
  // OptimizationDirect reads a blank, flags read "true" or "false", and name reads as text.
  const std::map<std::string, std::string> expected{{"io", "0"},
                                                    {"role", "0"},
                                                    {"ValueStatus", "Zero"},
                                                    {"OptimizationDirect", " "},
                                                    {"ActMode", "0"},
                                                    {"WDStatus", "1"},
                                                    {"WDAction", "1"},
                                                    {"OutputErrorAction", "0"},
                                                    {"varStatus", "0"},
                                                    {"LabMode", "false"},
                                                    {"LabValidationStatus", "3"},
                                                    {"LimitStatus", "0"},
                                                    {"LimitMax", "1000"},
                                                    {"timelimit", "1E04"},
                                                    {"limited", "true"},
                                                    {"name", "Var"}};
  for (const auto& [key, text] : expected) EXPECT_EQ(GetAttrNum(v, key), text) << key;
}

// Key lookup ignores case for both reading and writing.
TEST_F(NewVariable, KeysIgnoreCase) {
  EXPECT_EQ(GetAttrText(v, "LimitMax"), "1000");
  EXPECT_EQ(GetAttrText(v, "limitmax"), "1000");
  EXPECT_EQ(GetAttrText(v, "LIMITMAX"), "1000");
  EXPECT_EQ(GetAttrText(v, "timelimit"), "1E04");
  SetAttrText(v, "LIMITMIN", "-5");
  EXPECT_EQ(v.LimitMin, -5);
}

TEST_F(NewVariable, UnknownAndStoragelessKeysReadNullAndSetNothing) {
  const TVar before = v;
  // Empty keys, keys with a trailing space and overlong keys are expected to behave like unknown
  // ones.
  for (const char* key : {"fv", "FV", "RemoteLocalStatus", "trajectory", "", "nosuchkey", "value ",
                          "averylongkeythatisfarlongerthananyattributekeyintable"}) {
    EXPECT_EQ(GetAttrText(v, key), "null") << key;
    EXPECT_EQ(GetAttrNum(v, key), "null") << key;
    SetAttrText(v, key, "5");
    SetAttrNum(v, key, "5");
    EXPECT_FALSE(IsAttrKey(key)) << key;
  }
  // Every access key must still read as it did in the copy taken before, so none of the ignored
  // writes reached a field.
  for (const std::string& key : AccessKeys()) EXPECT_EQ(GetAttrNum(v, key), GetAttrNum(before, key)) << key;
}

TEST(AttrAccess, ThereAreNinetySixKeys) {
  const std::vector<std::string> keys = AccessKeys();
  ASSERT_EQ(keys.size(), 96u);
  // Each key that AccessKeys returns must be recognised by IsAttrKey.
  for (const std::string& key : keys) EXPECT_TRUE(IsAttrKey(key)) << key;
}

// Every key changes its own field and nothing else (value/procvalue and average/procaverage are one field).
TEST_F(NewVariable, EachKeyReachesOnlyItsOwnField) {
  const std::map<std::string, std::string> alias{
      {"value", "ProcValue"}, {"ProcValue", "value"}, {"average", "ProcAverage"}, {"ProcAverage", "average"}};
  const std::vector<std::string> keys = AccessKeys();
  // A snapshot holds the numeric-family text of every access key, so any change shows up as a
  // differing string.
  auto snapshot = [&](const TVar& var) {
    std::map<std::string, std::string> s;
    for (const std::string& k : keys) s[k] = GetAttrNum(var, k);
    return s;
  };
  const auto base = snapshot(v);
  for (const std::string& key : keys) {
    TVar changed = v;
    bool did_change = false;
    // The candidates cover real, flag, code and text fields. Both "true" and "false" are tried
    // because a flag's default may already be either one. Texts that throw ConversionError are
    // skipped.
    for (const char* text : {"7", "true", "false", "2", "abc"}) {
      TVar trial = v;
      try {
        SetAttrNum(trial, key, text);
      } catch (const ConversionError&) {
        continue;
      }
      if (GetAttrNum(trial, key) != base.at(key)) {
        changed = trial;
        did_change = true;
        break;
      }
    }
    // Every key must be changeable through SetAttrNum by at least one candidate, otherwise the
    // rest of the check for that key would prove nothing.
    ASSERT_TRUE(did_change) << key;
    const auto after = snapshot(changed);
    for (const std::string& other : keys) {
      // Aliased keys share one field, so a change to the partner key is allowed.
      if (other == key || (alias.count(key) && alias.at(key) == other)) continue;
      EXPECT_EQ(after.at(other), base.at(other)) << "setting " << key << " changed " << other;
    }
  }
}

// Keys that could be swapped without any read through the keys noticing: check the record fields.
TEST(AttrAccess, KeysWriteTheNamedFields) {
  // Each real key is written with "12,5", so the comma decimal must be read as 12.5. The value,
  // procvalue, average and procaverage entries check that the aliases reach the same field.
  const std::vector<std::pair<const char*, double TVar::*>> reals{
      {"value", &TVar::ProcValue},
      {"procvalue", &TVar::ProcValue},
      {"calcvalue", &TVar::CalcValue},
      {"corrvalue", &TVar::CorrValue},
      {"oldvalue", &TVar::OldValue},
      {"ssvalue", &TVar::SSvalue},
      {"sv", &TVar::SV},
      {"ev", &TVar::EV},
      {"limitmin", &TVar::LimitMin},
      {"limitmax", &TVar::LimitMax},
      {"trendmin", &TVar::TrendMin},
      {"trendmax", &TVar::TrendMax},
      {"controlmin", &TVar::ControlMin},
      {"controlmax", &TVar::ControlMax},
      {"validhl", &TVar::ValidHL},
      {"validll", &TVar::ValidLL},
      {"move", &TVar::move},
      {"maxmoveup", &TVar::MaxMoveUp},
      {"maxmovedown", &TVar::MaxMoveDown},
      {"minmove", &TVar::MinMove},
      {"timelimit", &TVar::timeLimit},
      {"timelimitleft", &TVar::timeLimitLeft},
      {"penalty", &TVar::Penalty},
      {"predictionvalue", &TVar::predictionValue},
      {"predictionerror", &TVar::predictionError},
      {"predictionraw", &TVar::predictionRaw},
      {"innovation", &TVar::innovation},
      {"calibrationhilimit", &TVar::calibrationHiLimit},
      {"calibrationlolimit", &TVar::calibrationLoLimit},
      {"maxinnovationsize", &TVar::maxInnovationSize},
      {"average", &TVar::ProcAverage},
      {"averagetime", &TVar::averageTime},
      {"xfactor", &TVar::xfactor},
      {"tr", &TVar::tr},
      {"deviationhi", &TVar::deviationHi},
      {"deviationlow", &TVar::deviationLow},
      {"validatetime", &TVar::validateTime},
      {"labperiod", &TVar::LabPeriod},
      {"lableft", &TVar::LabLeft},
      {"lablastvalue", &TVar::LabLastValue},
      {"calibrationmaxlimit", &TVar::CalibrationMaxLimit},
      {"kalman", &TVar::Kalman},
      {"mvoutput", &TVar::MVOutput},
      {"outputerror", &TVar::OutputError},
      {"labhilimit", &TVar::LabHiLimit},
      {"lablolimit", &TVar::LabLoLimit},
      {"labvalue", &TVar::LabValue},
      {"oldcorrvalue", &TVar::OldCorrValue},
      {"procaverage", &TVar::ProcAverage},
      {"calcaverage", &TVar::CalcAverage},
      {"corraverage", &TVar::CorrAverage},
      {"oldprocaverage", &TVar::OldProcAverage},
      {"oldcalcaverage", &TVar::OldCalcAverage},
      {"oldcorraverage", &TVar::OldCorrAverage},
      {"initvalue", &TVar::InitValue}};
  for (const auto& [key, field] : reals) {
    TVar v;
    SetAttrText(v, key, "12,5");
    EXPECT_EQ(v.*field, 12.5) << key;
  }
  const std::vector<std::pair<const char*, bool TVar::*>> flags{
      {"limited", &TVar::limited},
      {"movecontrol", &TVar::MoveControl},
      {"predictioncontrol", &TVar::predictionControl},
      {"calibrationhilimitaction", &TVar::calibrationHiLimitAction},
      {"calibrationlolimitaction", &TVar::calibrationLoLimitAction},
      {"alarmh", &TVar::AlarmH},
      {"alarml", &TVar::AlarmL},
      {"averagecontrol", &TVar::AverageControl},
      {"hlcontrol", &TVar::HLcontrol},
      {"llcontrol", &TVar::LLcontrol},
      {"healthstatus", &TVar::HealthStatus},
      {"calibrationcontrol", &TVar::CalibrationControl},
      {"servicemode", &TVar::servicemode},
      {"flaglimitdev", &TVar::FlagLimitDev},
      {"ssdetected", &TVar::SSdetected}};
  for (const auto& [key, field] : flags) {
    TVar v;
    // "+" must be read as true for every flag key.
    SetAttrText(v, key, "+");
    EXPECT_TRUE(v.*field) << key;
  }
  const std::vector<std::pair<const char*, uint8_t TVar::*>> codes{
      {"io", &TVar::io},
      {"role", &TVar::role},
      {"eventtype", &TVar::EventType},
      {"valuestatus", &TVar::ValueStatus},
      {"optimizationdirect", &TVar::OptimizationDirect},
      {"actmode", &TVar::ActMode},
      {"reqmode", &TVar::ReqMode},
      {"calibrationstatus", &TVar::CalibrationStatus},
      {"limitstatus", &TVar::LimitStatus},
      {"wdstatus", &TVar::WDStatus},
      {"outputerroraction", &TVar::OutputErrorAction},
      {"varstatus", &TVar::varStatus},
      {"labupdatestatus", &TVar::LabUpdateStatus},
      {"labvalidationstatus", &TVar::LabValidationStatus},
      {"labupdaterequest", &TVar::LabUpdateRequest},
      {"wdaction", &TVar::WDAction}};
  for (const auto& [key, field] : codes) {
    TVar v;
    // Code keys are written in the numeric family, which stores the number 3 directly.
    SetAttrNum(v, key, "3");
    EXPECT_EQ(v.*field, 3) << key;
  }
  // The remaining integer, mode and text keys are checked one by one with distinct values.
  TVar v;
  SetAttrText(v, "order", "-4");
  SetAttrText(v, "priority", "5");
  SetAttrText(v, "prioritycv", "6");
  SetAttrText(v, "timefilter", "7");
  SetAttrText(v, "labmode", "AUTO");
  SetAttrText(v, "unitstr", "kg");
  SetAttrText(v, "comment", "c");
  SetAttrText(v, "labtime", "t");
  SetAttrText(v, "labupdatetime", "u");
  EXPECT_EQ(v.Order, -4);
  EXPECT_EQ(v.priority, 5);
  EXPECT_EQ(v.priorityCV, 6);
  EXPECT_EQ(v.TimeFilter, 7);
  EXPECT_TRUE(v.LabMode);
  EXPECT_EQ(v.unitstr, "kg");
  EXPECT_EQ(v.comment, "c");
  EXPECT_EQ(v.LabTime, "t");
  EXPECT_EQ(v.LabUpdateTime, "u");
}

TEST_F(NewVariable, AliasesShareOneField) {
  SetAttrText(v, "value", "42");
  EXPECT_EQ(GetAttrText(v, "ProcValue"), "42");
  SetAttrText(v, "ProcAverage", "3,5");
  EXPECT_EQ(GetAttrText(v, "average"), "3,5");
}

// The text family accepts code names in any case: "mv" stores code 2 and reads back as "MV". The
// invalid name "x" throws nothing and changes nothing, and numeric 2 is kModeStandby, so the mode
// stays standby.
TEST_F(NewVariable, CodedKeysInBothFamilies) {
  SetAttrText(v, "role", "mv");
  EXPECT_EQ(GetAttrText(v, "role"), "MV");
  EXPECT_EQ(GetAttrNum(v, "role"), "2");
  SetAttrText(v, "actmode", "standby");
  EXPECT_EQ(v.ActMode, kModeStandby);
  SetAttrText(v, "actmode", "x");
  SetAttrNum(v, "actmode", "2");
  EXPECT_EQ(v.ActMode, kModeStandby);
  SetAttrNum(v, "valuestatus", "3");
  // ValueStatus code 3 reads as "NaN" in both families.
  EXPECT_EQ(GetAttrText(v, "valuestatus"), "NaN");
  EXPECT_EQ(GetAttrNum(v, "valuestatus"), "NaN");
  SetAttrNum(v, "optimizationdirect", "2");
  EXPECT_EQ(GetAttrNum(v, "optimizationdirect"), "MAX");
  SetAttrText(v, "wdaction", "shedcontroller");
  EXPECT_EQ(GetAttrNum(v, "wdaction"), "2");
  SetAttrText(v, "outputerroraction", "shedcontroller");
  EXPECT_EQ(GetAttrNum(v, "outputerroraction"), "3");
  // Names like "Ef" and "Выход за пределы" are matched to their codes, which the numeric family
  // then reads back, for example 102.
  SetAttrText(v, "io", "Ef");
  EXPECT_EQ(v.io, kKindEF);
  SetAttrText(v, "varstatus", "Выход за пределы");
  EXPECT_EQ(GetAttrNum(v, "varstatus"), "102");
  SetAttrNum(v, "labmode", "1");
  EXPECT_EQ(GetAttrText(v, "labmode"), "AUTO");
  EXPECT_EQ(GetAttrNum(v, "labmode"), "true");
  SetAttrText(v, "labmode", "true");  // the text family reads only "auto"
  EXPECT_FALSE(v.LabMode);
  SetAttrNum(v, "role", "7");  // any byte is kept; it displays by the fallback
  EXPECT_EQ(GetAttrText(v, "role"), "-");
}

// Integer keys accept only whole numbers that fit the field. Fractions, empty text, "256", "-1"
// and "300" for byte fields, and names given to the numeric family all throw the exact message and
// leave the value as it was.
TEST_F(NewVariable, StrictKeysRefuseTextThatIsNotAWholeNumberInRange) {
  const struct {
    bool numeric;
    const char* key;
    const char* text;
  } cases[] = {{false, "priority", "1,5"}, {false, "order", ""},        {false, "timefilter", "1.0"},
               {true, "priority", "x"},    {false, "eventtype", "256"}, {false, "calibrationstatus", "-1"},
               {true, "role", "mv"},       {true, "actmode", "300"},    {true, "valuestatus", "1,5"}};
  for (const auto& c : cases) {
    const std::string before = GetAttrNum(v, c.key);
    if (c.numeric)
      EXPECT_THROWS_MESSAGE(SetAttrNum(v, c.key, c.text), ConversionError, NotAnInteger(c.text))
          << c.key << " " << c.text;
    else
      EXPECT_THROWS_MESSAGE(SetAttrText(v, c.key, c.text), ConversionError, NotAnInteger(c.text))
          << c.key << " " << c.text;
    EXPECT_EQ(GetAttrNum(v, c.key), before) << c.key;
  }
}

// Real keys accept a dot or a comma, read "12 kg" as 12 and "null" as 0, and a stored NaN reads
// back as "NaN".
TEST_F(NewVariable, RealsReadTolerantly) {
  SetAttrText(v, "kalman", "0.3");
  EXPECT_DOUBLE_EQ(v.Kalman, 0.3);
  SetAttrText(v, "kalman", "0,3");
  EXPECT_DOUBLE_EQ(v.Kalman, 0.3);
  SetAttrNum(v, "limitmax", "12 kg");
  EXPECT_EQ(v.LimitMax, 12);
  SetAttrText(v, "sv", "null");
  EXPECT_EQ(v.SV, 0);
  v.SV = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GetAttrText(v, "sv"), "NaN");
}

// Texts are cut by characters: name and unitstr to 30, comment to 255 and labtime to 30. Thirty
// two-byte letters keep all 60 bytes, and in unitstr the second multi-byte letter past the limit
// is dropped whole.
TEST_F(NewVariable, TextsAreCutByCharacters) {
  SetAttrText(v, "name", std::string(31, 'x'));
  EXPECT_EQ(v.name, std::string(30, 'x'));
  std::string cyrillic;
  for (int i = 0; i < 31; ++i) cyrillic += "Я";
  SetAttrText(v, "name", cyrillic);
  EXPECT_EQ(Utf8Length(v.name), 30u);
  EXPECT_EQ(v.name.size(), 60u);  // never cut inside a character
  SetAttrText(v, "unitstr", std::string(29, 'a') + "ЖЖ");
  EXPECT_EQ(v.unitstr, std::string(29, 'a') + "Ж");
  SetAttrText(v, "comment", std::string(300, 'c'));
  EXPECT_EQ(v.comment.size(), 255u);
  SetAttrText(v, "labtime", std::string(40, '1'));
  EXPECT_EQ(v.LabTime.size(), 30u);
}

}  // namespace
}  // namespace velmora
