// Tests of the archive's cell forms, date-time texts and the reading of cells as numbers.
#include "history/archive_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "history/archive_time.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// AppendIntListCell writes each element followed by a comma and then the cell's ";", so three
// numbers give "4,5,6,;"; for an empty list the test expects 201 bytes starting "0,0,0,", which is
// 100 slots of "0," plus the closing ";".
TEST(ArchiveCells, ListsEndInACommaAndEmptyListsHaveTheirSlots) {
  std::string out;
  const int32_t ints[] = {4, 5, 6};
  AppendIntListCell(out, ints, 100);
  EXPECT_EQ(out, "4,5,6,;");
  out.clear();
  AppendIntListCell(out, {}, 100);
  EXPECT_EQ(out.size(), 201u);
  EXPECT_EQ(out.substr(0, 6), "0,0,0,");
  out.clear();
  const double reals[] = {1.5, -2};
  AppendRealListCell(out, reals, 100);
  EXPECT_EQ(out, "1.5,-2,;");  // "," separates the elements, so the mark is "."
}

// A text cell must not end its cell or its row early: each ";" inside becomes "," and CR and LF
// each become a space, so "a;b\r\nc" gives "a,b  c;". The second text's trailing ";" turns into
// "," in the same way, and booleans are written as True and False.
TEST(ArchiveCells, TextsNeverShiftARow) {
  std::string out;
  AppendTextCell(out, "a;b\r\nc");
  AppendTextCell(out, "Ёж;");
  AppendBoolCell(out, true);
  AppendBoolCell(out, false);
  EXPECT_EQ(out, "a,b  c;\xA8\xE6,;True;False;");
}

// CellNumber takes "," or "." as the decimal mark, reads True and false as 1 and 0, and ignores
// spaces around the number. It gives nullopt for an empty text, a lone "-", NaN, a trailing
// separator, a bare exponent, letters, and "1E400", which overflows a double.
TEST(ArchiveCells, CellNumbers) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12,5", 12.5},        {"-1.5E-6", -1.5e-6},    {"0", 0.0},           {"1E15", 1e15},
      {"True", 1.0},         {"false", 0.0},          {"", std::nullopt},   {"-", std::nullopt},
      {"NaN", std::nullopt}, {"12,5,", std::nullopt}, {"1E", std::nullopt}, {"abc", std::nullopt},
      {" 7 ", 7.0},          {"1E400", std::nullopt}};
  for (const auto& [text, value] : cases) EXPECT_EQ(CellNumber(text), value) << text;
}

// The shift rng() >> 11 leaves a 53-bit integer, which is then scaled by 2 to a power from -90 to
// 29 and given a random sign. The fixed seed makes any failing text repeat.
TEST(ArchiveCells, CellNumbersAgreeWithStrtodOnWrittenReals) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 90) *
                     (rng() % 2 ? 1 : -1);
    const std::string text = ArchiveRealText(x, '.');
    ASSERT_EQ(CellNumber(text), std::strtod(text.c_str(), nullptr)) << text;
  }
}

TEST(ArchiveCells, Lower1251CoversCyrillic) { EXPECT_EQ(Lower1251("ABC\xC0\xDF\xA8z"), "abc\xE0\xFF\xB8z"); }

// Row times count seconds from 30.12.1899 0:00, so noon of the next day is 86400 + 43200.
// ParseRowTime needs "/" between date and time, while ParseDateTime takes a space or a date alone.
TEST(ArchiveTime, DatesAndTimesRead) {
  EXPECT_EQ(ParseRowTime("30.12.1899/0:00:00"), 0);
  EXPECT_EQ(ParseRowTime("31.12.1899/12:00:00"), 86400 + 43200);
  EXPECT_EQ(ParseDateTime("12.12.2026 9:05:07"), ParseRowTime("12.12.2026/9:05:07"));
  EXPECT_EQ(ParseDateTime("12.12.2026"), ParseRowTime("12.12.2026/0:00:00"));
  EXPECT_EQ(ParseArchiveTimeOfDay("9:05"), 9 * 3600 + 5 * 60);
  EXPECT_EQ(ParseArchiveDate("29.02.2024").has_value(), true);
  EXPECT_EQ(ParseArchiveDate("01-02-24"), ParseArchiveDate("01.02.2024"));
  // The bad dates cover 29 February in a non-leap year, day 32, month 13, slashes, trailing text
  // and letters.
  for (const char* bad :
       {"", "29.02.2023", "32.01.2024", "1.13.2024", "12/12/2026", "12.12.2026x", "aa.bb.cccc"})
    EXPECT_FALSE(ParseArchiveDate(bad)) << bad;
  // A time of day needs hours and minutes, with hours below 24 and minutes below 60, and at most
  // three fields.
  for (const char* bad : {"", "24:00:00", "9:60", "9", "9:05:07:01", "-1:00"})
    EXPECT_FALSE(ParseArchiveTimeOfDay(bad)) << bad;
  EXPECT_FALSE(ParseRowTime("12.12.2026 9:05:07"));
}

// DateTimeValue counts days from the same epoch, so noon of 31.12.1899 is 1.5. FormatCivil writes
// the hour without a leading zero and also formats times before the epoch.
TEST(ArchiveTime, TextsAndChartValues) {
  const CivilSeconds t = *ParseDateTime("01.03.2024 9:05:07");
  EXPECT_EQ(FormatCivil(t), "01.03.2024 9:05:07");
  EXPECT_EQ(RowTimeText(t), "01.03.2024/9:05:07");
  EXPECT_DOUBLE_EQ(DateTimeValue(*ParseDateTime("31.12.1899 12:00:00")), 1.5);
  EXPECT_EQ(FormatCivil(*ParseDateTime("30.12.1899 0:00:00") - 1), "29.12.1899 23:59:59");
}

}  // namespace
}  // namespace velmora
