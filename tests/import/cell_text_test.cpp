// Tests of the cell texts: numbers, dates and times as a person sees them, cleaning, format codes.
#include "import/cell_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "import/xlsx_styles.h"
#include "model/number_text.h"

namespace velmora {
namespace {

TEST(SerialCellText, DatesAndTimesInTheSystemsForms) {
  // Serial 60 comes out as 29.02.1900, so each day after it reads one later than a plain count
  // from 01.01.1900 would give. 0.99999999 rounds to a whole day and lands at midnight of day 1.
  // Under the 1904 system, serial 0 is already 01.01.1904. A serial below 1 or as large as 3e6 is
  // out of the date range and prints as a plain number.
  const struct {
    double serial;
    SerialKind kind;
    bool date1904;
    const char* text;
  } cases[] = {
      {1, SerialKind::Date, false, "01.01.1900"},
      {59, SerialKind::Date, false, "28.02.1900"},
      {60, SerialKind::Date, false, "29.02.1900"},  // the day spreadsheets count that never was
      {61, SerialKind::Date, false, "01.03.1900"},
      {46387, SerialKind::Date, false, "31.12.2026"},
      {46387.75, SerialKind::DateTime, false, "31.12.2026 18:00:00"},
      {0.2951388888888889, SerialKind::Time, false, "7:05:00"},
      {0.99999999, SerialKind::DateTime, false, "01.01.1900 0:00:00"},  // rounds up into the next day
      {0, SerialKind::Date, true, "01.01.1904"},
      {-1, SerialKind::Date, false, "-1"},
      {3e6, SerialKind::Date, false, "3000000"},
  };
  // The serial is streamed into the failure so a broken case can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(SerialCellText(c.serial, c.kind, c.date1904), c.text) << c.serial;
}

// Only real ISO forms are rewritten, to day.month.year with the hour unpadded. A string with a
// non-digit in a field, or an empty string, comes back unchanged.
TEST(IsoDateTimeCellText, RewritesIsoFormsOnly) {
  EXPECT_EQ(IsoDateTimeCellText("2026-12-01"), "01.12.2026");
  EXPECT_EQ(IsoDateTimeCellText("2026-12-01 08:30:05"), "01.12.2026 8:30:05");
  EXPECT_EQ(IsoDateTimeCellText("07:05:09"), "7:05:09");
  EXPECT_EQ(IsoDateTimeCellText("2026-1x-01"), "2026-1x-01");
  EXPECT_EQ(IsoDateTimeCellText(""), "");
}

TEST(CleanCellText, KeepsUtf8CutsAndBlanksControls) {
  // Tab, CR and LF each become one blank, so "\r\n" leaves two blanks.
  EXPECT_EQ(CleanCellText("Расход\tсырья\r\nт/ч", 255), "Расход сырья  т/ч");
  // The limit counts characters, not bytes: 4 keeps four Cyrillic letters, which is eight bytes.
  EXPECT_EQ(CleanCellText("Температура", 4), "Темп");
  // Each invalid byte becomes one '?': 0xFF gives one, and the overlong two-byte form gives two.
  EXPECT_EQ(CleanCellText("a\xFF"
                          "b\xC0\xAF",
                          255),
            "a?b??");                                    // a stray byte, an overlong form
  // A three-byte encoded surrogate is rejected byte by byte, giving three '?'. A valid four-byte
  // sequence is kept whole.
  EXPECT_EQ(CleanCellText("\xED\xA0\x80", 255), "???");  // a surrogate
  EXPECT_EQ(CleanCellText("\xF0\x9F\x98\x80!", 255), "\xF0\x9F\x98\x80!");
}

TEST(FormatCodeKind, DatesTimesAndPlainNumbers) {
  // Quoted text, escaped characters and bracketed colour tags must not be taken for date letters;
  // the "d" in "0;\"d\"" is inside quotes. "[h]" elapsed hours count as a time, and "mmm" alone
  // counts as a date.
  const struct {
    const char* code;
    std::optional<SerialKind> kind;
  } cases[] = {
      {"General", std::nullopt},
      {"0.00", std::nullopt},
      {"#,##0.00\\ \"руб.\"", std::nullopt},
      {"[Red]0.0;[Blue]-0.0", std::nullopt},
      {"dd/mm/yyyy", SerialKind::Date},
      {"[$-419]d mmmm yyyy", SerialKind::Date},
      {"mmm", SerialKind::Date},
      {"h:mm:ss", SerialKind::Time},
      {"[h]:mm", SerialKind::Time},
      {"dd.mm.yyyy hh:mm", SerialKind::DateTime},
      {"\"day\" 0", std::nullopt},
      {"0;\"d\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCodeKind(c.code), c.kind) << c.code;
  // Built-in format ids carry no code text, so their kind comes from the id alone: 14 is a date,
  // 21 a time, 22 a date-time, and 2 a plain number.
  EXPECT_EQ(BuiltInFormatKind(14), SerialKind::Date);
  EXPECT_EQ(BuiltInFormatKind(21), SerialKind::Time);
  EXPECT_EQ(BuiltInFormatKind(22), SerialKind::DateTime);
  EXPECT_EQ(BuiltInFormatKind(2), std::nullopt);
}

}  // namespace
}  // namespace velmora
