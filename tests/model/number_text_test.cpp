// Tests of the number texts: every written form of a real, the strict and the tolerant readers, lists.
#include "model/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/errors.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

// One value and the exact text a writer must give for it; by default the decimal mark is a comma.
struct RealCase {
  double value;
  const char* text;
};

// RealToText rounds to at most four significant digits, writes the fixed form from 0.00001 up to
// below 10000, and otherwise a mantissa with an exponent of at least two digits, e.g. 123.45 gives
// "123,5" and 0.0000012 gives "1,2E-06".
class RealToTextTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealToTextTest, WritesGeneralFormWithFourDigits) {
  EXPECT_EQ(RealToText(GetParam().value), GetParam().text) << GetParam().value;
}

// The form is chosen after rounding: 9999.5 rounds to 10000 and so takes the exponent form, while
// 0.0000099999 rounds to 0.00001 and so takes the fixed form. Negative zero writes without a sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealToTextTest,
    ::testing::Values(RealCase{1, "1"}, RealCase{0.2, "0,2"}, RealCase{123.45, "123,5"},
                      RealCase{10000, "1E04"}, RealCase{0.000001, "1E-06"}, RealCase{0, "0"},
                      RealCase{-0.0, "0"}, RealCase{-1000, "-1000"}, RealCase{1000, "1000"},
                      RealCase{9999, "9999"}, RealCase{9999.4, "9999"},
                      RealCase{9999.5, "1E04"},  // carry into a fifth digit
                      RealCase{-123456, "-1,235E05"}, RealCase{123456789, "1,235E08"}, RealCase{0.01, "0,01"},
                      RealCase{0.00001, "0,00001"}, RealCase{0.000012345, "0,00001235"},
                      RealCase{0.0000099999, "0,00001"},  // rounds up into the fixed range
                      RealCase{0.000099995, "0,0001"}, RealCase{0.0000012, "1,2E-06"},
                      RealCase{12.125, "12,13"},  // halves away from zero
                      RealCase{-12.125, "-12,13"}, RealCase{1.5, "1,5"}, RealCase{3.14159, "3,142"},
                      RealCase{1e100, "1E100"}, RealCase{1.5e-200, "1,5E-200"}, RealCase{1e20, "1E20"},
                      RealCase{-1e20, "-1E20"}, RealCase{2100000000, "2,1E09"},
                      RealCase{DBL_MAX, "1,798E308"}, RealCase{4.9e-324, "5E-324"},
                      RealCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      RealCase{std::numeric_limits<double>::infinity(), "INF"},
                      RealCase{-std::numeric_limits<double>::infinity(), "-INF"}));

// The settings change only the decimal mark; the exponent letter and digits stay as they are.
TEST(RealToText, UsesTheGivenSeparator) {
  FormatSettings dot;
  dot.DecimalSeparator = '.';
  EXPECT_EQ(RealToText(123.45, dot), "123.5");
  EXPECT_EQ(RealToText(-123456, dot), "-1.235E05");
}

// RealToExactText writes the fewest digits that read back to the same double, with no four-digit
// rounding, so 9999.5 stays fixed and 0.1 + 0.2 needs seventeen digits.
class RealToExactTextTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealToExactTextTest, WritesShortestDigitsThatReadBack) {
  const RealCase& c = GetParam();
  EXPECT_EQ(RealToExactText(c.value), c.text) << c.value;
  // NaN and the infinities are not read back, because TextToReal reads "NaN" and "INF" as 0.
  if (std::isfinite(c.value)) {
    EXPECT_EQ(TextToReal(c.text), c.value) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealToExactTextTest,
    ::testing::Values(RealCase{1, "1"}, RealCase{0.2, "0,2"}, RealCase{0.1, "0,1"}, RealCase{123.45, "123,45"},
                      RealCase{9999, "9999"}, RealCase{9999.5, "9999,5"},  // no carry: all digits kept
                      RealCase{12345, "1,2345E04"}, RealCase{12345.6, "1,23456E04"}, RealCase{10000, "1E04"},
                      RealCase{0.000123456, "0,000123456"}, RealCase{0.00001, "0,00001"},
                      RealCase{0.0000099999, "9,9999E-06"},  // stays below the fixed range
                      RealCase{0.000001, "1E-06"}, RealCase{-123456, "-1,23456E05"}, RealCase{0, "0"},
                      RealCase{-0.0, "0"}, RealCase{1.0 / 3, "0,3333333333333333"},
                      RealCase{2.0 / 3, "0,6666666666666666"}, RealCase{0.1 + 0.2, "0,30000000000000004"},
                      RealCase{123456789012345680, "1,2345678901234568E17"}, RealCase{DBL_MAX, "1,7976931348623157E308"},
                      RealCase{4.9e-324, "5E-324"}, RealCase{-1e20, "-1E20"}, RealCase{3.14159, "3,14159"},
                      RealCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      RealCase{std::numeric_limits<double>::infinity(), "INF"},
                      RealCase{-std::numeric_limits<double>::infinity(), "-INF"}));

// The fixed seed 19 makes every run test the same values. Odd rounds take random bit patterns,
// which reach subnormals and extreme exponents; patterns that are not finite are skipped.
TEST(RealToExactText, EveryFiniteValueReadsBackUnchanged) {
  std::mt19937_64 gen(19);
  std::uniform_int_distribution<uint64_t> bits;
  std::uniform_real_distribution<double> plain(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    double v = plain(gen);
    if (i % 2) {
      const uint64_t b = bits(gen);
      std::memcpy(&v, &b, sizeof v);
      if (!std::isfinite(v)) continue;
    }
    const std::string text = RealToExactText(v);
    // A zero of either sign is expected back as 0.0, since both are written "0".
    ASSERT_EQ(TextToReal(text), v == 0 ? 0.0 : v) << text;
    // Writing the read value again must give the same text, so repeated saving and loading does
    // not drift.
    ASSERT_EQ(RealToExactText(TextToReal(text)), text);
  }
}

// A list writes each number in the exact form followed by one blank, trailing one included, and
// reads back to the same doubles.
TEST(RealToExactText, ListsAndSeparator) {
  FormatSettings dot;
  dot.DecimalSeparator = '.';
  EXPECT_EQ(RealToExactText(12345.6, dot), "1.23456E04");
  const std::vector<double> reals{0.1, 12345.6, -1};
  EXPECT_EQ(RealListToExactText(reals), "0,1 1,23456E04 -1 ");
  EXPECT_EQ(TextToRealList(RealListToExactText(reals)), reals);
}

// Every form of a real on one table: the same value as the screens, files, archive, fixed columns,
// table cells and the simulator write it.
TEST(RealForms, EveryFormOfOneValue) {
  const double inf = std::numeric_limits<double>::infinity();
  // Display keeps four digits; archive and simulator keep fifteen; cell keeps the shortest digits
  // that read back. Only display, exact and simulator pad the exponent to two digits ("1,5E-06"),
  // and the simulator alone writes 0.00005 with an exponent. Fixed shows three decimals and turns
  // to an exponent beyond ten integer digits.
  const struct {
    double v;
    const char *display, *exact, *archive, *fixed, *cell, *sim;
  } cases[] = {
      {0, "0", "0", "0", "0,000", "0", "0"},
      {-0.0, "0", "0", "0", "0,000", "0", "0"},
      {12.5, "12,5", "12,5", "12,5", "12,500", "12,5", "12,5"},
      {2.0 / 3, "0,6667", "0,6666666666666666", "0,666666666666667", "0,667", "0,6666666666666666",
       "0,666666666666667"},
      {12345.6, "1,235E04", "1,23456E04", "12345,6", "12345,600", "12345,6", "12345,6"},
      {0.00005, "0,00005", "0,00005", "0,00005", "0,000", "0,00005", "5E-05"},
      {1.5e-6, "1,5E-06", "1,5E-06", "1,5E-6", "0,000", "1,5E-6", "1,5E-06"},
      {-2.5e20, "-2,5E20", "-2,5E20", "-2,5E20", "-2,5E20", "-2,5E20", "-2,5E20"},
      {1234567890123456, "1,235E15", "1,234567890123456E15", "1,23456789012346E15", "1,23456789E15",
       "1,234567890123456E15", "1,23456789012346E15"},
      {std::nan(""), "NaN", "NaN", "NaN", "NaN", "NaN", "NaN"},
      {inf, "INF", "INF", "INF", "INF", "INF", "INF"},
      {-inf, "-INF", "-INF", "-INF", "-INF", "-INF", "-INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealToText(c.v), c.display) << c.v;
    EXPECT_EQ(RealToExactText(c.v), c.exact) << c.v;
    EXPECT_EQ(ArchiveRealText(c.v), c.archive) << c.v;
    EXPECT_EQ(FixedText(c.v), c.fixed) << c.v;
    EXPECT_EQ(NumberCellText(c.v), c.cell) << c.v;
    EXPECT_EQ(SimRealText(c.v), c.sim) << c.v;
  }
}

class ArchiveRealTest : public ::testing::TestWithParam<RealCase> {};

// Fifteen significant digits: 1/3 gives "0,333333333333333", and 0.30000000000000004 rounds to
// "0,3". Integers are written in full up to fifteen digits, 1e15 takes an exponent, and the
// exponent is not padded ("1E-6").
TEST_P(ArchiveRealTest, GeneralFormWith15Digits) {
  EXPECT_EQ(ArchiveRealText(GetParam().value), GetParam().text) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveRealTest,
    ::testing::Values(RealCase{0, "0"}, RealCase{-0.0, "0"}, RealCase{1, "1"}, RealCase{-7, "-7"},
                      RealCase{12.5, "12,5"}, RealCase{0.1, "0,1"}, RealCase{1.0 / 3, "0,333333333333333"},
                      RealCase{2.0 / 3, "0,666666666666667"}, RealCase{123456789012345, "123456789012345"},
                      RealCase{1234567890123456, "1,23456789012346E15"}, RealCase{1e15, "1E15"},
                      RealCase{0.00001, "0,00001"}, RealCase{0.000001, "1E-6"}, RealCase{1.5e-7, "1,5E-7"},
                      RealCase{-2.5e20, "-2,5E20"}, RealCase{2100000000, "2100000000"},
                      RealCase{0.30000000000000004, "0,3"}, RealCase{9.9999999999999999e14, "1E15"},
                      RealCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      RealCase{std::numeric_limits<double>::infinity(), "INF"},
                      RealCase{-std::numeric_limits<double>::infinity(), "-INF"}));

// The digits are the shortest that read back, as in RealToExactText, but integers up to fifteen
// digits and 12345.6 stay fixed, and the exponent is not padded.
TEST(NumberCellText, ShortestFormThatReadsBack) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-3, "-3"},
      {12.5, "12,5"},
      {0.1, "0,1"},
      {2.0 / 3.0, "0,6666666666666666"},
      {0.1 + 0.2, "0,30000000000000004"},
      {1234567, "1234567"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {-2.5e-7, "-2,5E-7"},
      {0.00001, "0,00001"},
      {0.000001, "1E-6"},
      {12345.6, "12345,6"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberCellText(c.v), c.text) << c.v;
    if (std::isfinite(c.v)) {
      EXPECT_EQ(TextToReal(NumberCellText(c.v)), c.v) << c.text;
    }
  }
}

// By default three decimals are written, after the value is cut to ten significant digits:
// 123456789.0126 becomes 123456789.0 and so "123456789,000". With 9999999999.6 the rounding
// carries into an eleventh digit, which gives the exponent form "1E10".
TEST(FixedTextTest, ThreeDecimalsAfterAtMostTenSignificantDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {0, "0,000"},
      {-0.0, "0,000"},
      {12.5, "12,500"},
      {-0.125, "-0,125"},
      {2.0005, "2,001"},  // halves away from zero on the shortest form, not the binary value
      {-2.0005, "-2,001"},
      {1.0004999, "1,000"},
      {0.0005, "0,001"},
      {0.0004, "0,000"},
      {-0.0004, "0,000"},
      {999.9995, "1000,000"},
      {1234567.891234, "1234567,891"},
      {123456789.0126, "123456789,000"},  // ten significant digits: 123456789,0
      {9999999999.4, "9999999999,000"},
      {9999999999.6, "1E10"},
      {12345678901.0, "1,23456789E10"},
      {-5e20, "-5E20"},
      {std::nan(""), "NaN"},
      {inf, "INF"},
      {-inf, "-INF"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(FixedText(v), text) << v;
  // The second argument is the count of decimals, and rounding still takes halves away from zero:
  // 12.5 with none gives 13.
  EXPECT_EQ(FixedText(12.345, 2), "12,35");
  EXPECT_EQ(FixedText(12.5, 0), "13");
}

// One text and the value TextToReal must give for it.
struct ParseCase {
  const char* text;
  double value;
};

class TextToRealTest : public ::testing::TestWithParam<ParseCase> {};

// EXPECT_DOUBLE_EQ allows a few units in the last place, so these cases pin the reading rules
// rather than the last bit.
TEST_P(TextToRealTest, ReadsTolerantly) {
  EXPECT_DOUBLE_EQ(TextToReal(GetParam().text), GetParam().value) << "'" << GetParam().text << "'";
}

// The reader keeps digits, the first decimal mark of either kind, a leading "-" and one exponent
// letter, and drops every other character: "1e-x2" gives 1e12, and "E5" gives 0 for lack of
// mantissa digits. NaN and INF read as 0, overflow gives plus or minus DBL_MAX, and underflow
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToRealTest,
    ::testing::Values(ParseCase{"1,5", 1.5}, ParseCase{"1.5", 1.5}, ParseCase{"1E04", 10000},
                      ParseCase{"12 kg", 12}, ParseCase{"--3", -3}, ParseCase{"null", 0}, ParseCase{"", 0},
                      ParseCase{"-", 0}, ParseCase{".", 0}, ParseCase{",5", 0.5}, ParseCase{"5,", 5},
                      ParseCase{"1,2.3", 1.23},  // later marks are dropped
                      ParseCase{"1-2", 12},      // "-" only before anything else
                      ParseCase{"-1,235E05", -123500}, ParseCase{"1E-06", 0.000001}, ParseCase{"2e3", 2000},
                      ParseCase{"1e", 1}, ParseCase{"1e-", 1}, ParseCase{"1e-x2", 12},
                      ParseCase{"1E2 3", 1e23},  // digits after the exponent extend it
                      ParseCase{"1 000", 1000}, ParseCase{"E5", 0}, ParseCase{"0,2", 0.2},
                      ParseCase{"NaN", 0}, ParseCase{"INF", 0}, ParseCase{"-INF", 0},
                      ParseCase{"1E999", DBL_MAX}, ParseCase{"-1E999", -DBL_MAX}, ParseCase{"1E-999", 0},
                      ParseCase{"1E99999999999999999999999", DBL_MAX}, ParseCase{"-0", 0},
                      ParseCase{"4,941E-324", 4.9406564584124654e-324}));

// The result is never negative zero and never infinite: "-0" and an underflowing negative give +0,
// and a 401-digit integer clamps to a finite value.
TEST(TextToReal, NeverNegativeZeroOrNonFinite) {
  EXPECT_FALSE(std::signbit(TextToReal("-0")));
  EXPECT_FALSE(std::signbit(TextToReal("-1E-999")));
  EXPECT_TRUE(std::isfinite(TextToReal("9" + std::string(400, '9'))));
}

// Reading has no length cut-off: 500 zeros after the mark are offset by the exponent 501 to give
// 1, and 10000 dropped letters still leave the final 7.
TEST(TextToReal, LongTextsAreReadWhole) {
  EXPECT_DOUBLE_EQ(TextToReal("0," + std::string(500, '0') + "1E501"), 1.0);
  EXPECT_DOUBLE_EQ(TextToReal(std::string(10000, 'x') + "7"), 7.0);
}

// The read value differs from v by the four-digit rounding, but writing it again gives the same
// text: 123.45 gives "123,5", which reads as 123.5 and writes "123,5".
TEST(TextToReal, ReadsBackEveryWrittenForm) {
  for (double v : {1.0, 0.2, 123.45, 10000.0, 0.000001, -1e20, 2.1e9, 0.00001, 1.5e-200}) {
    const std::string text = RealToText(v);
    EXPECT_EQ(RealToText(TextToReal(text)), text) << v;
  }
}

// TextToInt is strict: an optional "-" and then digits, anywhere in the int32 range, leading zeros
// allowed.
TEST(TextToInt, AcceptsOptionalMinusAndDigits) {
  EXPECT_EQ(TextToInt("0"), 0);
  EXPECT_EQ(TextToInt("-17"), -17);
  EXPECT_EQ(TextToInt("007"), 7);
  EXPECT_EQ(TextToInt("2147483647"), 2147483647);
  EXPECT_EQ(TextToInt("-2147483648"), std::numeric_limits<int32_t>::min());
}

// Any other text throws ConversionError with this exact message, including blanks, "+", decimal
// marks, an exponent and values one past either end of the int32 range.
TEST(TextToInt, RejectsEverythingElse) {
  for (const char* text : {"", "-", "1,5", "1.0", " 1", "1 ", "+1", "--1", "1e3", "abc", "2147483648",
                           "-2147483649", "99999999999999999999"}) {
    EXPECT_THROWS_MESSAGE(TextToInt(text), ConversionError,
                          test::Exactly("'" + std::string(text) + "' is not a valid integer value"))
        << "'" << text << "'";
  }
  // The rejected text is also kept in the error as given.
  try {
    TextToInt("1,5");
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.text(), "1,5");
  }
}

TEST(IntToText, DecimalWithSign) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-42), "-42");
  EXPECT_EQ(IntToText(2100000000), "2100000000");
}

// Each number is followed by one blank, so a list text ends in a blank and an empty list gives "".
TEST(NumberLists, WriteEachNumberWithABlank) {
  const std::vector<int32_t> ints{3, 7, 12};
  EXPECT_EQ(IntListToText(ints), "3 7 12 ");
  const std::vector<double> reals{0.2, 10000, -1};
  EXPECT_EQ(RealListToText(reals), "0,2 1E04 -1 ");
  EXPECT_EQ(IntListToText({}), "");
}

// Pieces are split at blanks, tabs and line ends; empty pieces and a lone "-" are skipped, while
// any other unreadable piece ("x") still counts as 0.
TEST(NumberLists, ReadTolerantly) {
  EXPECT_EQ(TextToRealList("0,2 1E04 -1 "), (std::vector<double>{0.2, 10000, -1}));
  EXPECT_EQ(TextToRealList("1 2"), (std::vector<double>{1, 2}));   // trailing number without a blank
  EXPECT_EQ(TextToRealList("1 -"), (std::vector<double>{1}));      // trailing lone "-"
  EXPECT_EQ(TextToRealList("1  2"), (std::vector<double>{1, 2}));  // an empty piece is not a number
  EXPECT_EQ(TextToRealList("1\t2\r\n"), (std::vector<double>{1, 2}));
  EXPECT_EQ(TextToRealList("x 1.5"), (std::vector<double>{0, 1.5}));
  EXPECT_TRUE(TextToRealList("").empty());
  EXPECT_TRUE(TextToRealList("   ").empty());
}

// Each piece is read as a real and rounded, halves away from zero (1,5 gives 2 and -2,5 gives -3),
// then clamped to the int32 range.
TEST(NumberLists, IntegersAreRoundedToNearest) {
  EXPECT_EQ(TextToIntList("3 7 12 "), (std::vector<int32_t>{3, 7, 12}));
  EXPECT_EQ(TextToIntList("1,4 1,5 -2,5 2,6"), (std::vector<int32_t>{1, 2, -3, 3}));
  EXPECT_EQ(TextToIntList("1E20 -1E20"),
            (std::vector<int32_t>{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));
}

// 5000 values from -2500 to 2499 must round-trip, so neither the writer nor the reader stops
// early.
TEST(NumberLists, LongListsAreScannedWhole) {
  std::vector<int32_t> ints(5000);
  for (int i = 0; i < 5000; ++i) ints[i] = i - 2500;
  EXPECT_EQ(TextToIntList(IntListToText(ints)), ints);
}

}  // namespace
}  // namespace velmora
