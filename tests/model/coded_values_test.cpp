// Tests of the coded values' parse, display and Russian forms.
#include "model/coded_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// One coded type under test: its parser and display writer, the codes whose display text must read
// back, more texts the parser must map, and the text the writer gives for a code outside its
// table.
struct CodedType {
  const char* name;
  // The extra forms show the parser reading upper, lower and mixed case alike for several types
  // ("STANDBY" and "standby" both give 2), and mapping an unknown text to a default code that
  // differs by type.
  std::function<uint8_t(std::string_view)> parse;
  std::function<std::string(uint8_t)> text;
  // Each pair is checked both ways: text(code) must equal the text, and parse(text) must give the
  // code back.
  std::vector<std::pair<uint8_t, std::string>> table;  // code and display text
  // Checked one way only, parse(text) == code; for mode, "xyz" and "" both give 0, so 0 is what an
  // unknown mode text reads as, while for value status the same texts give 1.
  std::vector<std::pair<std::string, uint8_t>> extra;  // further parse forms, fallbacks included
  // What text() must give for codes 5 and 255; no table below goes past code 4, so both codes lie
  // outside every table.
  std::string fallback_text;
};

// The table is built anew on each call; the order of the entries only sets the order of the
// checks.
std::vector<CodedType> CodedTypes() {
  return {
      {"mode",
       ParseMode,
       ModeText,
       {{0, "Active"}, {1, "Inactive"}, {2, "Standby"}},
       {{"STANDBY", 2}, {"standby", 2}, {"InActive", 1}, {"", 0}, {"xyz", 0}, {"active", 0}},
       "Active"},
      {"role",
       ParseRole,
       RoleText,
       {{0, "POV"}, {1, "CV"}, {2, "MV"}, {3, "DV"}},
       {{"None", 0}, {"mv", 2}, {"", 0}, {"M V", 0}},
       "-"},
      {"kind",
       ParseVarKind,
       VarKindText,
       {{0, "B"}, {1, "Calc"}, {2, "Lab"}, {3, "EF"}},
       {{"Ef", 3},
        {"Input", 0},
        {"basic", 0},
        {"i", 0},
        {"o", 0},
        {"output", 0},
        {"none", 0},
        {"C", 1},
        {"l", 2},
        {"e", 3},
        {"x", 0}},
       "None"},
      {"value status",
       ParseValueStatus,
       ValueStatusText,
       {{0, "Zero"}, {1, "Norm"}, {2, "Inf"}, {3, "NaN"}},
       {{"nan", 3}, {"", 1}, {"x", 1}},
       "Norm"},
      {"limit status",
       ParseLimitStatus,
       LimitStatusText,
       {{0, "normal"}, {1, "hlexc"}, {2, "llexc"}, {3, "hhexc"}, {4, "lowexc"}},
       {{"HLEXC", 1}, {"x", 0}},
       "-"},
      {"watchdog status", ParseWDStatus, WDStatusText, {{0, "Ok"}, {1, "Fail"}}, {{"OK", 0}, {"", 1}}, "-"},
      {"output-error action",
       ParseOutputErrorAction,
       OutputErrorActionText,
       {{0, "Ignore"}, {1, "ShedMV"}, {2, "ShedOS"}, {3, "ShedController"}},
       {{"shedcontroller", 3}, {"x", 0}},
       "-"},
      {"watchdog action",
       ParseWDAction,
       WDActionText,
       {{0, "Ignore"}, {1, "ShedMV"}, {2, "ShedController"}, {3, "ShedOS"}},
       {{"shedcontroller", 2}, {"x", 1}, {"", 1}},
       "-"},
      {"optimisation direction",
       ParseOptDirect,
       OptDirectText,
       {{1, "MIN"}, {2, "MAX"}, {3, "LIM"}, {4, "SV"}},
       {{"0", 0}, {" ", 0}, {"Max", 2}, {"x", 0}},
       " "},
      {"lab update status",
       ParseLabUpdateStatus,
       LabUpdateStatusText,
       {{0, "None"}, {1, "Verify"}, {2, "Accepted"}, {3, "Rejected"}, {4, "ValidationFail"}},
       {{"validationfail", 4}, {"x", 0}},
       "-"},
      {"lab validation status",
       ParseLabValidationStatus,
       LabValidationStatusText,
       {{0, "SampleTime"}, {1, "LabValue"}, {2, "SampleTimeAndLabValue"}, {3, "Ok"}},
       {{"x", 3}, {"", 3}},
       "-"},
      {"lab update request",
       ParseLabUpdateRequest,
       LabUpdateRequestText,
       {{0, "None"}, {1, "Verify"}, {2, "Accept"}, {3, "Reject"}},
       {{"accepted", 0}, {"x", 0}},
       "-"},
  };
}

// For each type, every table entry must round-trip, every extra form must parse as listed, and two
// codes outside the table must give the fallback.
TEST(CodedValues, DisplayFormsParseBackAndFallbacksHold) {
  for (const CodedType& t : CodedTypes()) {
    for (const auto& [code, text] : t.table) {
      // The streamed name and code only label a failure message.
      EXPECT_EQ(t.text(code), text) << t.name << " " << int(code);
      EXPECT_EQ(t.parse(text), code) << t.name << " '" << text << "'";
    }
    for (const auto& [text, code] : t.extra) EXPECT_EQ(t.parse(text), code) << t.name << " '" << text << "'";
    EXPECT_EQ(t.text(5), t.fallback_text) << t.name;
    EXPECT_EQ(t.text(255), t.fallback_text) << t.name;
  }
}

// Code 0 of the optimisation direction is outside its table of 1..4: it writes the blank fallback,
// and its Russian form is the same phrase as the unknown codes 4 and 9.
TEST(CodedValues, OptimisationDirectionForms) {
  EXPECT_EQ(OptDirectText(0), " ");
  EXPECT_EQ(OptDirectRussian(0), "не оптимизировать");
  EXPECT_EQ(OptDirectRussian(1), "минимум");
  EXPECT_EQ(OptDirectRussian(2), "максимум");
  // Code 3 keeps a Latin "Lim" in its Russian form, unlike 1 and 2.
  EXPECT_EQ(OptDirectRussian(3), "Lim");
  EXPECT_EQ(OptDirectRussian(4), "не оптимизировать");
  EXPECT_EQ(OptDirectRussian(9), "не оптимизировать");
}

TEST(CodedValues, BooleanAndLabMode) {
  // Letter case may differ, but the whole text must match: a leading blank, "yes" or any digit
  // other than 1 gives false.
  for (const char* t : {"true", "TRUE", "True", "+", "1"}) EXPECT_TRUE(ParseBool(t)) << t;
  for (const char* t : {"yes", "false", "", "0", "2", "-1", " true"}) EXPECT_FALSE(ParseBool(t)) << t;
  EXPECT_EQ(BoolText(true), "true");
  EXPECT_EQ(BoolText(false), "false");
  // ParseLabMode is true only for AUTO in either case; "true" gives false, so the boolean
  // spellings are not accepted here.
  EXPECT_TRUE(ParseLabMode("AUTO"));
  EXPECT_TRUE(ParseLabMode("auto"));
  EXPECT_FALSE(ParseLabMode("false"));
  EXPECT_FALSE(ParseLabMode("man"));
  EXPECT_FALSE(ParseLabMode("true"));
  EXPECT_EQ(LabModeText(true), "AUTO");
  EXPECT_EQ(LabModeText(false), "MAN");
}

// Only the listed codes have texts that read back; code 8 is one without a text and writes "-".
TEST(VarStatus, EveryDisplayTextReadsBackExceptTheDocumentedOnes) {
  const std::vector<uint8_t> codes{0,  1,  2,   3,   4,   5,   6,   7,   11,  14,  15, 16,
                                   30, 31, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  for (uint8_t code : codes) {
    // A code with no text writes "-", so this also proves that each listed code has a text of its
    // own.
    EXPECT_NE(VarStatusText(code), "-") << int(code);
    EXPECT_EQ(ParseVarStatus(VarStatusText(code)), code) << int(code);
  }
  // Code 12 is written with a Cyrillic "С" and so reads back as 0; 13 shares the text of 30.
  EXPECT_EQ(VarStatusText(12), "Высокая скорость \xD0\xA1V");
  EXPECT_EQ(ParseVarStatus(VarStatusText(12)), 0);
  // The Latin spelling in lower case reads as 12, so the parser compares texts after lowering
  // them.
  EXPECT_EQ(ParseVarStatus("высокая скорость cv"), 12);
  // Two codes with one text cannot both read back: the shared text gives 30, and 13 is reached
  // only through its own spelling.
  EXPECT_EQ(VarStatusText(13), VarStatusText(30));
  EXPECT_EQ(ParseVarStatus(VarStatusText(13)), 30);
  EXPECT_EQ(ParseVarStatus("нет mv"), 13);
}

// Cyrillic capitals are lowered before matching; an unknown or empty text reads as 0, and a code
// without a text writes "-".
TEST(VarStatus, ParserLowersCyrillicAndFallsBack) {
  EXPECT_EQ(ParseVarStatus("ВЫХОД ЗА ПРЕДЕЛЫ"), 102);
  EXPECT_EQ(ParseVarStatus("OK"), 1);
  EXPECT_EQ(ParseVarStatus("Высокая скорость"), 14);
  EXPECT_EQ(ParseVarStatus("off"), 0);
  EXPECT_EQ(ParseVarStatus(""), 0);
  EXPECT_EQ(VarStatusText(8), "-");
  EXPECT_EQ(VarStatusText(200), "-");
}

TEST(RussianForms, StatusesEssentialAndLinkDirections) {
  EXPECT_EQ(AppStatusText(0), "Выключено");
  EXPECT_EQ(AppStatusText(1), "Активно");
  EXPECT_EQ(AppStatusText(2), "Standby");
  EXPECT_EQ(ProcStatusText(0), "Выключен");
  EXPECT_EQ(ProcStatusText(1), "Включен");
  EXPECT_EQ(ProcStatusText(2), "Нет активных наборов!");
  EXPECT_EQ(ProcStatusText(3), "Ождиание сторожа процессора");
  EXPECT_EQ(ProcStatusText(4), "Ошибка сторожа процессора!");
  EXPECT_EQ(VarSetStatusText(0), "Выключен");
  EXPECT_EQ(VarSetStatusText(1), "Включен");
  EXPECT_EQ(VarSetStatusText(2), "Нет MV!");
  EXPECT_EQ(EFStatusText(0), "Выключен");
  EXPECT_EQ(EFStatusText(1), "Нет активных переменных");
  EXPECT_EQ(EFStatusText(10), "\xD0\x9E\xD0\xBA");  // Cyrillic "Ок"
  EXPECT_EQ(EFStatusText(11), "Активны не все переменные");
  // EFStatusText gives an empty string, not "-", for code 2, which lies between its codes 1 and
  // 10.
  EXPECT_EQ(EFStatusText(2), "");
  EXPECT_EQ(EssentialText(0), "Нет");
  EXPECT_EQ(EssentialText(1), "Да");
  EXPECT_EQ(EssentialText(200), "-");
  EXPECT_EQ(LinkDirText(0), "Запись в тэг");
  EXPECT_EQ(LinkDirText(1), "Чтение из тэга");
  EXPECT_EQ(LinkDirText(2), "Чтение из переменной");
  EXPECT_EQ(LinkDirText(3), "-");
  // Code 3 is already past the app and set status tables; ProcStatusText has texts up to 4, so for
  // it only 5 is checked.
  for (uint8_t code : {3, 5, 255}) {
    EXPECT_EQ(AppStatusText(code), "-");
    EXPECT_EQ(VarSetStatusText(code), "-");
  }
  EXPECT_EQ(ProcStatusText(5), "-");
}

}  // namespace
}  // namespace velmora
