// Evaluator: one table of texts and their outcomes, plus the entry points' own behaviour.
#include "control/expression.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

namespace velmora {
namespace {

// One row of the table: the text given to EvaluateText, whether evaluation must succeed, and the
// value expected when it does.
struct Case {
  const char* text;
  bool ok;
  double value;  // checked only when ok
};

// Lets GoogleTest name a failing row by its quoted text instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class EvaluateTextTable : public testing::TestWithParam<Case> {};

// The outcome is checked first, so a wrong ok stops the row before the value check and prints the
// value that was produced.
TEST_P(EvaluateTextTable, GivesTheValueOrFails) {
  const Case& c = GetParam();
  const Evaluation r = EvaluateText(c.text);
  ASSERT_EQ(r.ok, c.ok) << "value " << static_cast<double>(r.value);
  if (c.ok) {
    // The tolerance is relative above one and absolute below it: for 81985529216486895 it allows
    // about 8e4, for 0.5 it allows 1e-12.
    EXPECT_NEAR(static_cast<double>(r.value), c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
  } else {
    // A failed evaluation must report 0, not a partial or infinite result.
    EXPECT_EQ(r.value, 0);
  }
}

// Expected value written in failing rows; the test body never reads it there and checks the result
// against 0 directly.
constexpr double kFailed = 0;

// Some rows fix rules that are easy to miss: % is integer division (7%2 is 3, -7%2 is -3), and a
// based literal's integer part holds at most 64 bits, so 64 binary ones give 2^64 - 1 and 65 fail,
// 21 octal sevens give 2^63 - 1 and 22 fail, and 17 hex digits fail; each comparison is tried just
// inside and just outside its tolerance.
INSTANTIATE_TEST_SUITE_P(
    Evaluator, EvaluateTextTable,
    testing::Values(
        // empty text and parentheses
        Case{"", true, 0}, Case{"   ", true, 0}, Case{"()", false, kFailed}, Case{"( )", false, kFailed},
        Case{"((2+3))*2", true, 10}, Case{"(1)+(2)", true, 3}, Case{"(1", false, kFailed},
        Case{"1)", false, kFailed}, Case{")1(", false, kFailed}, Case{"2 (3)", false, kFailed},
        // a group with blanks inside a stripped group reads as a call with an empty name
        Case{"( (1) )", false, kFailed},
        // signs and associativity
        Case{"-3+5", true, 2}, Case{"-2^2", true, -4}, Case{"2*-3", false, kFailed},
        Case{"5-", false, kFailed}, Case{"+5", true, 5}, Case{"++5", true, 5}, Case{"+", false, kFailed},
        Case{"8-2-1", true, 5}, Case{"2^3^2", true, 64}, Case{"8/4/2", true, 1}, Case{"2+3*4", true, 14},
        // decimal literals
        Case{"1E5", true, 100000}, Case{"1e5", true, 100000}, Case{"1E-5", false, kFailed},
        Case{"1.5", true, 1.5}, Case{".5", true, 0.5}, Case{"1.", true, 1}, Case{".", false, kFailed},
        Case{"1.5.2", false, kFailed}, Case{"1E", false, kFailed}, Case{"1E5000", false, kFailed},
        Case{"INF", false, kFailed}, Case{"NAN", false, kFailed}, Case{"1,5", false, kFailed},
        // division and integer division
        Case{"7/0", false, kFailed}, Case{"7/2", true, 3.5}, Case{"7%2", true, 3}, Case{"-7%2", true, -3},
        Case{"7%0", false, kFailed}, Case{"7%-2", false, kFailed}, Case{"7%(-2)", true, -3},
        // logic
        Case{"0.4|0.6", true, 1}, Case{"0.5|0.5", true, 0}, Case{"1 AND 0", true, 0},
        Case{"1 and 1", true, 1}, Case{"1 XOR 0", true, 1}, Case{"1 xor 1", true, 0}, Case{"0 or 0", true, 0},
        Case{"0.5;1", true, 0}, Case{"0.4;0.6", true, 1}, Case{"NOT(0.5)", true, 1},
        Case{"NOT(0.6)", true, 0},
        // comparisons and their tolerances
        Case{"0.995<1", true, 0}, Case{"0.98<1", true, 1}, Case{"1.02>1", true, 1}, Case{"1.005>1", true, 0},
        Case{"0.99995>=1", true, 1}, Case{"0.9998>=1", true, 0}, Case{"2>=1", true, 1},
        Case{"1.00005<=1", true, 1}, Case{"2<=1", true, 0}, Case{"1==1.00005", true, 1},
        Case{"1==1.001", true, 0}, Case{"1<>1.001", true, 1}, Case{"1<>1.00001", true, 0},
        Case{"1!=2", true, 1}, Case{"3<2^2", true, 0},
        // a comparison code written directly is the operator
        Case{"2П1", true, 1},
        // factorial
        Case{"5!", true, 120}, Case{"0!", true, 0}, Case{"1!", true, 1}, Case{"FACT(3)", true, 6},
        Case{"FACT(0)", true, 0}, Case{"2.5!", false, kFailed}, Case{"(-1)!", false, kFailed},
        Case{"3!!", true, 720}, Case{"5!2", false, kFailed}, Case{"1755!", false, kFailed},
        // functions and constants
        Case{"PI", true, std::numbers::pi}, Case{"E", true, std::numbers::e},
        Case{"pi", true, std::numbers::pi}, Case{"SIN(0)", true, 0}, Case{"cos(0)", true, 1},
        Case{"SQR(3)", true, 9}, Case{"SQRT(16)", true, 4}, Case{"ABS(-2)", true, 2}, Case{"LN(E)", true, 1},
        Case{"EXP(0)", true, 1}, Case{"LOG(1000)", true, 3}, Case{"LIMIT(150)", true, 100},
        Case{"LIMIT(-5)", true, 0}, Case{"LIMIT(42)", true, 42}, Case{"SQRT(-1)", false, kFailed},
        Case{"LN(0)", false, kFailed}, Case{"LOG(-1)", false, kFailed}, Case{"FOO(1)", false, kFailed},
        Case{"SIN()", false, kFailed}, Case{"SIN( 1 - 1 )", true, 0}, Case{"SIN(1/0)", false, kFailed},
        // overflow fails instead of giving inf
        Case{"EXP(100000)", false, kFailed}, Case{"10^5000", false, kFailed}, Case{"0^-1", false, kFailed},
        Case{"0^(-1)", false, kFailed}, Case{"(-8)^(1/3)", false, kFailed}, Case{"(-2)^3", true, -8},
        Case{"SQR(1E3000)", false, kFailed}, Case{"1E4000*1E4000", false, kFailed},
        Case{"1E4931*100", false, kFailed},
        // based literals
        Case{"1FH", true, 31}, Case{"FH", true, 15}, Case{"$10", true, 16}, Case{"0X1.8", true, 1.5},
        Case{"17O", true, 15}, Case{"17Q", true, 15}, Case{"0O17", true, 15}, Case{"101B", true, 5},
        Case{"0B11", true, 3}, Case{"0B", true, 0}, Case{"$", false, kFailed}, Case{"$1G", false, kFailed},
        Case{"19O", false, kFailed}, Case{"102B", false, kFailed}, Case{"1.1B", true, 1.5},
        Case{"123456789ABCDEFH", true, 81985529216486895.0}, Case{"12345678901234567H", false, kFailed},
        Case{"777777777777777777777O", true, 9223372036854775807.0},
        Case{"7777777777777777777777O", false, kFailed},
        Case{"1111111111111111111111111111111111111111111111111111111111111111B", true,
             18446744073709551615.0},
        Case{"11111111111111111111111111111111111111111111111111111111111111111B", false, kFailed},
        // bytes outside ASCII never form a number or a name
        Case{"1 ≥ 2", false, kFailed}, Case{"\xFF", false, kFailed}, Case{"\xF8", false, kFailed}));

// The test name states that this stripping needs no recursion; 120 pairs of parentheses around 1+1
// must still give 2.
TEST(Evaluator, DeepNestingIsStrippedWithoutRecursion) {
  const std::string text = std::string(120, '(') + "1+1" + std::string(120, ')');
  EXPECT_TRUE(EvaluateText(text).ok);
  EXPECT_EQ(EvaluateText(text).value, 2);
}

// 127 additions of 1 to 1 give 128; the second text nests 127 negations, and an odd count gives
// -1.
TEST(Evaluator, LongOperatorChainsEvaluate) {
  std::string text = "1";
  for (int i = 0; i < 127; ++i) text += "+1";
  EXPECT_EQ(EvaluateText(text).value, 128);
  std::string unary;
  for (int i = 0; i < 127; ++i) unary += "-(";
  unary += "1" + std::string(127, ')');
  EXPECT_EQ(EvaluateText(unary).value, -1);
}

// 2000 nested negations exceed the evaluator's depth limit, so evaluation fails instead of giving
// 1 for the even count.
TEST(Evaluator, NestingBeyondTheDepthLimitFails) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "-(";
  text += "1" + std::string(2000, ')');
  EXPECT_FALSE(EvaluateText(text).ok);
}

// The text grows two characters at a time until it is longer than kMaxEvaluatedLength, and both
// entry points must reject it.
TEST(Evaluator, OverlongTextFails) {
  std::string text = "1";
  while (text.size() <= kMaxEvaluatedLength) text += "+1";
  EXPECT_FALSE(EvaluateText(text).ok);
  EXPECT_FALSE(EvaluateCompiled(text).ok);
}

TEST(Evaluator, ComputesInExtendedPrecision) {
  // 1 + 2^-60 is lost in a double but kept in the 80-bit format.
  if (sizeof(Extended) > sizeof(double) && LDBL_MANT_DIG >= 64) {
    // 1152921504606846976 is 2^60, so the expected result is 2^-60; the guard skips the check
    // where long double has no wider mantissa than double.
    EXPECT_EQ(EvaluateText("(1+1/2^60)-1").value, 1.0L / 1152921504606846976.0L);
  }
}

// The expected texts show folding to upper case, trimming of outer blanks, and AND, XOR and OR
// becoming &, ; and |.
TEST(Preprocess, ReplacesOperatorWordsInOrder) {
  EXPECT_EQ(PreprocessExpression("  a and b xor c or d  "), "A & B ; C | D");
  // Each two-character comparison becomes a single code, with <> and != sharing one; blanks in
  // front of the operators stay.
  EXPECT_EQ(PreprocessExpression("x>=1 <=2 <>3 !=4 ==5"),
            "X"
            "П"
            "1 "
            "Л"
            "2 "
            "Н"
            "3 "
            "Н"
            "4 "
            "Р"
            "5");
  // The replacement also works inside names: the OR in FOR becomes |.
  EXPECT_EQ(PreprocessExpression("FOR"), "F|");
}

// Without preprocessing, lower-case names are not recognised, while a comparison already written
// as its code still works.
TEST(EvaluateCompiled, SkipsPreprocessingOfTheWholeText) {
  EXPECT_EQ(EvaluateCompiled("1+2").value, 3);
  EXPECT_EQ(EvaluateCompiled("2"
                             "П"
                             "1")
                .value,
            1);
  EXPECT_FALSE(EvaluateCompiled("sin(0)").ok);
  EXPECT_FALSE(EvaluateCompiled("pi").ok);
}

TEST(EvaluateCompiled, OperandsArePreprocessedAgain) {
  // The sides of a split go through the full preprocessing.
  EXPECT_EQ(EvaluateCompiled("sin(0)+1").value, 1);
  // The whole text is not preprocessed, so "and" is not an operator yet and the split falls at +;
  // the left side "1 and 1" is then preprocessed to 1, giving 1 + 1 = 2.
  EXPECT_EQ(EvaluateCompiled("1 and 1+1").value, 2);
}

}  // namespace
}  // namespace velmora
