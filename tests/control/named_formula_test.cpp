// Expression binding: the check table, substitution of values and the four evaluations.
#include "control/named_formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "control/expression.h"
#include "control/fake_vars.h"

namespace velmora {
namespace {

using testing_support::FakeVars;

// Variables of the processor every check below runs against.
FakeVars MakeVars() {
  // Each Add appends one variable, numbered from 1 in the order added as the trailing comments
  // count them; the second argument is the current value (CorrValue, read by ExpressionValue) and
  // the third the steady value read by ExpressionSteadyValue, so a*10+x gives 2·10+3 = 23 now and
  // 5·10+7 = 57 at steady state.
  FakeVars v;
  v.Add("a", 2, 5);                            // 1
  v.Add("x", 3, 7);                            // 2
  // This value's magnitude is above 1e-8, so it is not written as 0 when substituted; it goes in
  // bracketed as (-0.000003), and neg*1000000 gives -3.
  v.Add("neg", -0.000003);                     // 3
  // Two variables share this name; a reference to it binds to the later one, number 5, so "dup"
  // evaluates to 20.
  v.Add("dup", 10);                            // 4
  v.Add("dup", 20);                            // 5
  // A name in an expression that begins with these 30 characters binds to this variable even with
  // more letters after them: "...XYZ*2" compiles to "$*2" and gives 4·2 = 8.
  v.Add("abcdefghijabcdefghijabcdefghij", 4);  // 6 (30 characters)
  v.Add("Flow_1", 1.25);                       // 7
  return v;
}

struct CheckCase {
  const char* source;
  const char* message;
  // The source after binding: each name, found or not, becomes "$", function names are
  // upper-cased, and a decimal point is written as a comma.
  const char* compiled;
  bool valid;
  double value;  // ExpressionValue after the check
};

// Gives gtest the source text to print for a failing row instead of the struct's raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << "\"" << c.source << "\""; }

class CheckTable : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTable, CompilesReportsAndEvaluates) {
  const CheckCase& c = GetParam();
  // A fresh set of variables per row, so no row sees changes left by another.
  FakeVars vars = MakeVars();
  TExpression e;
  e.source = c.source;
  EXPECT_EQ(CheckExpression(e, vars), c.message);
  EXPECT_EQ(e.compiled, c.compiled);
  EXPECT_EQ(e.valid, c.valid);
  EXPECT_NEAR(ExpressionValue(e, vars), c.value, 1e-12);
}

constexpr const char* kOk = "Проверка OK!";

// Names not found are listed in source order, each followed by ", ", and unknown function-like
// names such as PI, E and FACT count among them. Characters such as '%' and '#' are dropped,
// joining their neighbours into one name ("x%2" looks up x2). Only the first point of a number
// becomes a comma and later or leading points vanish ("1.5.3" is 1,53, ".5" is 5). An invalid
// character is reported with its 1-based position, and the first one is the one named. Every row
// that fails leaves the record invalid, with a value of 0.
INSTANTIATE_TEST_SUITE_P(
    Binding, CheckTable,
    testing::Values(
        CheckCase{"(a+x)/2", kOk, "($+$)/2", true, 2.5},
        CheckCase{"a+b", "Не найдены переменные: b, ", "$+$", false, 0},
        CheckCase{"A+x+c", "Не найдены переменные: A, c, ", "$+$+$", false, 0},
        CheckCase{"PI*x", "Не найдены переменные: PI, ", "$*$", false, 0},
        CheckCase{"FACT(x)+E", "Не найдены переменные: FACT, E, ", "$($)+$", false, 0},
        CheckCase{"x%2", "Не найдены переменные: x2, ", "$", false, 0},
        CheckCase{"2,5*a", kOk, "2,5*$", true, 5}, CheckCase{"2.5*a", kOk, "2,5*$", true, 5},
        CheckCase{"1.5.3*a", kOk, "1,53*$", true, 3.06}, CheckCase{".5+a", kOk, "5+$", true, 7},
        CheckCase{"2E5*a", kOk, "2E5*$", true, 400000},
        CheckCase{"1e-5+a", kOk, "1E-5+$", true, 0},  // the evaluator splits at the "-"
        CheckCase{"sin(a) + Sqrt(x)", kOk, "SIN($) + SQRT($)", true, std::sin(2.0) + std::sqrt(3.0)},
        CheckCase{"a and x or not(x)", kOk, "$ & $ | NOT($)", true, 1},
        CheckCase{"a>=x", kOk,
                  "$"
                  "П"
                  "$",
                  true, 0},
        CheckCase{"a<>x", kOk,
                  "$"
                  "Н"
                  "$",
                  true, 1},
        CheckCase{"a == 2", kOk,
                  "$ "
                  "Р"
                  " 2",
                  true, 1},
        CheckCase{"neg*1000000", kOk, "$*1000000", true, -3}, CheckCase{"dup", kOk, "$", true, 20},
        CheckCase{"abcdefghijabcdefghijabcdefghijXYZ*2", kOk, "$*2", true, 8},
        CheckCase{"Flow_1*4", kOk, "$*4", true, 5},
        CheckCase{"Ёмкость+a", "Недопустимый символ «Ё» в позиции 1", "+$", false, 0},
        CheckCase{"a+xЁмкость", "Недопустимый символ «Ё» в позиции 4", "$+$", false, 0},
        CheckCase{"a+Ёb", "Недопустимый символ «Ё» в позиции 3", "$+$", false, 0},  // before the missing name
        CheckCase{"x*2 + a·3", "Недопустимый символ «·» в позиции 8", "$*2 + $", false, 0},
        CheckCase{"°a+Я", "Недопустимый символ «°» в позиции 1", "$+", false, 0},
        CheckCase{"a#x", "Не найдены переменные: ax, ", "$", false, 0},
        CheckCase{"  a + x  ", kOk, "$ + $", true, 5}, CheckCase{"5!", kOk, "5!", true, 120}));

// An empty source is reported but leaves the record from the previous successful check untouched:
// compiled text, validity and reference count all stay.
TEST(Check, EmptySourceChangesNothing) {
  FakeVars vars = MakeVars();
  TExpression e;
  e.source = "a";
  ASSERT_EQ(CheckExpression(e, vars), "Проверка OK!");
  e.source.clear();
  EXPECT_EQ(CheckExpression(e, vars), "Нет выражения");
  EXPECT_EQ(e.compiled, "$");
  EXPECT_TRUE(e.valid);
  EXPECT_EQ(e.referenceCount, 1);
}

// The reference tables are indexed from 1 in the order the "$" marks appear: x is variable 2, the
// unknown b gets 0 in both tables, dup binds to variable 5, and slot 0 stays 0.
TEST(Check, FillsTheReferenceTables) {
  FakeVars vars = MakeVars();
  TExpression e;
  e.source = "x+b+dup";
  CheckExpression(e, vars);
  EXPECT_EQ(e.referenceCount, 3);
  EXPECT_EQ(e.references[1], 2);
  EXPECT_EQ(e.references[2], 0);
  EXPECT_EQ(e.references[3], 5);
  EXPECT_EQ(e.referenceOrders[1], vars[2].order);
  EXPECT_EQ(e.referenceOrders[2], 0);
  EXPECT_EQ(e.referenceOrders[3], vars[5].order);
  EXPECT_EQ(e.references[0], 0);
}

// The limit is 100 references: a hundred a's sum to 200, while adding two more gives 102 and is
// refused.
TEST(Check, AHundredReferencesFitMoreAreRefused) {
  FakeVars vars = MakeVars();
  TExpression e;
  e.source = "a";
  for (int i = 1; i < 100; ++i) e.source += "+a";
  EXPECT_EQ(CheckExpression(e, vars), "Проверка OK!");
  EXPECT_EQ(e.referenceCount, 100);
  EXPECT_EQ(ExpressionValue(e, vars), 200);

  e.source += "+a+x";
  EXPECT_EQ(CheckExpression(e, vars), "Слишком много ссылок на переменные: 102 (допустимо не более 100)");
  EXPECT_FALSE(e.valid);
  // The refused check marks the record invalid but leaves the count from the last good check; the
  // evaluations still give 0.
  EXPECT_EQ(e.referenceCount, 100);
  EXPECT_EQ(ExpressionValue(e, vars), 0);
  EXPECT_EQ(ExpressionValueAtZero(e), 0);
}

// After a failed recheck every evaluation of the record gives 0, not the value of the earlier
// valid form (3).
TEST(Check, AFailedCheckInvalidatesAPreviouslyValidRecord) {
  FakeVars vars = MakeVars();
  TExpression e;
  e.source = "a+1";
  CheckExpression(e, vars);
  ASSERT_EQ(ExpressionValue(e, vars), 3);
  e.source = "a+b+1";
  CheckExpression(e, vars);
  EXPECT_EQ(ExpressionValue(e, vars), 0);
  EXPECT_EQ(ExpressionSteadyValue(e, vars), 0);
  EXPECT_EQ(ExpressionValueAtZero(e), 0);
  EXPECT_EQ(ExpressionDerivative(e, 0, vars), 0);
}

struct SubstitutionCase {
  double value;
  const char* text;
};

class SubstitutionTable : public testing::TestWithParam<SubstitutionCase> {};

// Values below 1e-8 in magnitude are written as 0, negatives in brackets, at most 15 significant
// digits. Plain decimals are used down to 1e-7; 1e17 and beyond take an E exponent. Each text must
// read back through EvaluateCompiled.
TEST_P(SubstitutionTable, WritesANumberTheEvaluatorReadsBack) {
  const SubstitutionCase& c = GetParam();
  std::string out;
  AppendSubstitutedValue(out, c.value);
  EXPECT_EQ(out, c.text);
  const Evaluation r = EvaluateCompiled(out);
  ASSERT_TRUE(r.ok);
  // The expected value follows the same zeroing, and the tolerance is relative, so the zero rows
  // must read back exactly.
  const double expected = std::fabs(c.value) < 1e-8 ? 0 : c.value;
  EXPECT_NEAR(static_cast<double>(r.value), expected, std::fabs(expected) * 1e-14);
}

INSTANTIATE_TEST_SUITE_P(
    Binding, SubstitutionTable,
    testing::Values(SubstitutionCase{0, "0"}, SubstitutionCase{5e-9, "0"}, SubstitutionCase{-9.99e-9, "0"},
                    SubstitutionCase{1e-8, "0.00000001"}, SubstitutionCase{-0.000003, "(-0.000003)"},
                    SubstitutionCase{-2.5, "(-2.5)"}, SubstitutionCase{100000, "100000"},
                    SubstitutionCase{1.0 / 3, "0.333333333333333"},
                    SubstitutionCase{1.234567890123456e-7, "0.000000123456789012346"},
                    SubstitutionCase{1e20, "1E20"}, SubstitutionCase{-1.5e300, "(-1.5E300)"},
                    SubstitutionCase{123456789012345678.0, "1.23456789012346E17"},
                    SubstitutionCase{3.14159265358979, "3.14159265358979"}));

class Evaluations : public testing::Test {
 protected:
  // Asserts a successful check, so each test below starts from a valid record bound to MakeVars.
  void Compile(const char* source) {
    e.source = source;
    ASSERT_EQ(CheckExpression(e, vars), "Проверка OK!");
  }
  FakeVars vars = MakeVars();
  TExpression e;
};

TEST_F(Evaluations, SteadyValueReadsSSvalue) {
  Compile("a*10+x");
  EXPECT_EQ(ExpressionValue(e, vars), 23);
  EXPECT_EQ(ExpressionSteadyValue(e, vars), 57);
}

// Needs no variables: both references read 0, leaving the constant 2,5 (a comma decimal).
TEST_F(Evaluations, ValueAtZeroPutsZeroForEveryReference) {
  Compile("a*10+x+2,5");
  EXPECT_EQ(ExpressionValueAtZero(e), 2.5);
}

// For a*a+3*x at a = 2, the reported slope 4.0001 equals ((2+1e-4)² − 4)/1e-4. References 0 and 1
// are both a and give the same slope, so every occurrence of the variable moves together rather
// than only the one reference.
TEST_F(Evaluations, DerivativeIsTheForwardDifferenceSlope) {
  Compile("a*a+3*x");
  EXPECT_NEAR(ExpressionDerivative(e, 0, vars), 4.0001, 1e-9);  // first reference: a = 2
  EXPECT_NEAR(ExpressionDerivative(e, 1, vars), 4.0001, 1e-9);
  EXPECT_NEAR(ExpressionDerivative(e, 2, vars), 3, 1e-9);
  EXPECT_EQ(ExpressionDerivative(e, 6, vars), 0);  // not referenced
  EXPECT_EQ(vars[1].CorrValue, 2);                 // the variable keeps its value
}

// A variable this large gives a derivative of 0 here, not the slope 2.
TEST_F(Evaluations, DerivativeOfAValueTooLargeForTheStepIsZero) {
  Compile("a*2");
  vars[1].CorrValue = 1e20;
  EXPECT_EQ(ExpressionDerivative(e, 0, vars), 0);
}

TEST_F(Evaluations, ResultsBeyondADoubleAndNonNumbersGiveZero) {
  Compile("a*a");
  vars[1].CorrValue = 1e300;  // 1e600 fits the extended format but not a double
  EXPECT_EQ(ExpressionValue(e, vars), 0);
  vars[1].CorrValue = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ExpressionValue(e, vars), 0);
  vars[1].CorrValue = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ExpressionValue(e, vars), 0);
}

// The compiled text has two "$" but the count says one, and the evaluation gives 0 rather than
// reading past the tables.
TEST_F(Evaluations, MoreDollarsThanReferencesGiveZero) {
  Compile("a+x");
  e.referenceCount = 1;  // a record edited by hand
  EXPECT_EQ(ExpressionValue(e, vars), 0);
}

}  // namespace
}  // namespace velmora
