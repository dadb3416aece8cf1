// Tests of the date and time texts in the system's short date and long time formats.
#include "model/date_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>

namespace velmora {
namespace {

using namespace std::chrono;

// Runs each test under a given TZ and restores the previous one.
class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    UseTz("UTC");
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void UseTz(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(DateTextTest, ShortDateAndLongTime) {
  struct Case {
    TimePoint t;
    const char* date;
    const char* time;
  } cases[] = {
      {sys_days{2026y / 12 / 12} + 9h + 5min + 7s, "12.12.2026", "9:05:07"},
      {sys_days{2026y / 2 / 1}, "01.02.2026", "0:00:00"},
      {sys_days{1999y / 12 / 31} + 23h + 59min + 59s + 999ms, "31.12.1999", "23:59:59"},  // never rounds up
      {sys_days{2024y / 2 / 29} + 10h, "29.02.2024", "10:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDate(c.t), c.date);
    EXPECT_EQ(FormatTime(c.t), c.time);
    EXPECT_EQ(FormatDateTime(c.t), std::string(c.date) + " " + c.time);
  }
}

TEST_F(DateTextTest, UsesLocalTimeAndSeparators) {
  UseTz("MSK-3");
  EXPECT_EQ(FormatDateTime(sys_days{2026y / 12 / 12} + 22h), "13.12.2026 1:00:00");
  FormatSettings fs;
  fs.DateSeparator = '/';
  fs.TimeSeparator = '-';
  EXPECT_EQ(FormatDateTime(sys_days{2026y / 12 / 12} + 22h, fs), "13/12/2026 1-00-00");
}

}  // namespace
}  // namespace velmora
