// Tests of station.conf: every key and its refusals, a bad line leaving its default, an unsafe file.
#include "io/station_settings_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each case parses one line alone. The expected row gives, in order, the daily flag, rollover
// bytes, keep days and keep bytes; apart from the key on the line these are the defaults on, 1 GB,
// 400 days and off.
TEST(StationSettingsTest, EachKeyTakesItsValues) {
  const struct {
    const char* line;
    // "0.00002" GB giving 20000 bytes means kBytesPerGb is 10^9, a decimal gigabyte.
    StationSettings expected;
  } cases[] = {
      {"archive-rollover-daily=off", {false, kBytesPerGb, 400, 0}},
      {"ARCHIVE-ROLLOVER-DAILY = On", {true, kBytesPerGb, 400, 0}},
      {"archive-rollover-gb=0,5", {true, kBytesPerGb / 2, 400, 0}},
      {"archive-rollover-gb=0.00002", {true, 20000, 400, 0}},
      {"archive-rollover-gb=off", {true, 0, 400, 0}},
      {"archive-keep-days=30   # a month", {true, kBytesPerGb, 30, 0}},
      {"archive-keep-days=off", {true, kBytesPerGb, 0, 0}},
      {"archive-keep-gb=500", {true, kBytesPerGb, 400, 500 * kBytesPerGb}},
      {"# archive-keep-days=1", {true, kBytesPerGb, 400, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> problems;
    const StationSettings s = ParseStationSettings(c.line, "station.conf", problems);
    // problems.front() is only evaluated when the expectation fails, which is when the list holds
    // at least one entry.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(s.archiveRolloverDaily, c.expected.archiveRolloverDaily);
    EXPECT_EQ(s.archiveRolloverBytes, c.expected.archiveRolloverBytes);
    EXPECT_EQ(s.archiveKeepDays, c.expected.archiveKeepDays);
    EXPECT_EQ(s.archiveKeepBytes, c.expected.archiveKeepBytes);
  }
}

// A rejected value leaves the setting as it was, and each problem is given as path:line.
TEST(StationSettingsTest, ABadLineNamesFileLineAndKeyAndTheDefaultHolds) {
  std::vector<std::string> problems;
  const StationSettings s = ParseStationSettings(
      "archive-keep-days=30\n"
      "archive-rollover-daily=yes\n"
      "archive-rollover-gb=-1\n"
      "archive-keep-days=0\n"
      "archive-keep-gb=1e400\n"
      "archive-keep-dayz=3\n"
      "just words\n",
      "/etc/x/station.conf", problems);
  // The messages are compared whole, including the defaults they quote, so changing a default or a
  // wording means updating them here.
  EXPECT_EQ(
      problems,
      (std::vector<std::string>{
          "/etc/x/station.conf:2: archive-rollover-daily is on or off, not \"yes\"; the default on holds",
          "/etc/x/station.conf:3: archive-rollover-gb is a size in GB above 0 (\"0,5\" or \"0.5\" for "
          "half a GB) or off, not \"-1\"; the default 1 holds",
          "/etc/x/station.conf:4: archive-keep-days is a whole number of days from 1 to 100000, or "
          "off, not \"0\"; the default 400 holds",
          "/etc/x/station.conf:5: archive-keep-gb is a size in GB above 0 (\"0,5\" or \"0.5\" for "
          "half a GB) or off, not \"1e400\"; the default off holds",
          "/etc/x/station.conf:6: \"archive-keep-dayz\" is not a setting (the settings are "
          "archive-rollover-daily, archive-rollover-gb, archive-keep-days and archive-keep-gb); the "
          "line is skipped",
          "/etc/x/station.conf:7: expected key=value, not \"just words\"; the line is skipped",
      }));
  EXPECT_EQ(s.archiveKeepDays, 30);  // the good line before the bad one stands
  EXPECT_TRUE(s.archiveRolloverDaily);
  EXPECT_EQ(s.archiveRolloverBytes, kBytesPerGb);
  // "1e400" overflows a double and is refused, so keep-bytes stays off (0).
  EXPECT_EQ(s.archiveKeepBytes, 0);
}

// The problems list is shared by every call below. The final size of 1 shows that no earlier call
// added anything.
TEST(StationSettingsTest, MissingNoneAndUnsafeFiles) {
  const test::ScratchDir dir("station-conf");
  std::vector<std::string> problems;
  // An absent file and no path at all both give the defaults silently.
  EXPECT_EQ(LoadStationSettings(dir / "absent.conf", problems).archiveKeepDays, 400);
  EXPECT_EQ(LoadStationSettings(std::nullopt, problems).archiveKeepDays, 400);
  EXPECT_TRUE(problems.empty());

  const fs::path conf = dir / "station.conf";
  std::ofstream(conf) << "archive-keep-days=7\n";
  fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(LoadStationSettings(conf, problems).archiveKeepDays, 7);
  EXPECT_TRUE(problems.empty());
  // Others may change it: it could make the station delete its history, so it is not read.
  fs::permissions(conf, fs::perms::others_write, fs::perm_options::add);
  // The refusal covers the whole file: the 7 it holds is ignored and keep-days falls back to 400.
  EXPECT_EQ(LoadStationSettings(conf, problems).archiveKeepDays, 400);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("may be changed by others"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("every station setting keeps its default"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace velmora
