// Tests of the timing diagnostics' series: one point per part and cycle, the latest 100 000 kept.
#include "history/stage_timing.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Writes kMaxDiagPoints + 5 cycles one second apart, so each series has to drop its five oldest
// points; the first point kept is then the sixth start time, t0 + 5 s.
TEST(TimeDiag, SeriesKeepTheLatestPointsOnly) {
  TTimeDiag diag = ProcessorTimeDiag();
  const TimePoint t0{};
  for (std::size_t i = 0; i < kMaxDiagPoints + 5; ++i) {
    setStartTime(diag, t0 + std::chrono::seconds(i));
    writeSeries(diag);
  }
  for (int part = 0; part < diag.numOfParts; ++part) {
    ASSERT_EQ(diag.SeriesList[part].size(), kMaxDiagPoints);
    EXPECT_EQ(diag.SeriesList[part].front().time, t0 + std::chrono::seconds(5));
  }
  // The test expects writeSeries to add nothing to the series at index 4.
  EXPECT_TRUE(diag.SeriesList[4].empty());
}

TEST(TimeDiag, AWindowKeepsOnlyItsPoints) {
  TTimeDiag diag = ProcessorTimeDiag();
  const TimePoint t0{};
  // Runs 181 cycles, minutes 0 to 180, with a one-hour window; 180 − 60 = 120, so the points at
  // minutes 120 to 180 stay, which is 61 per part.
  for (int minute = 0; minute <= 180; ++minute) {
    setStartTime(diag, t0 + std::chrono::minutes(minute));
    writeSeries(diag, std::chrono::hours(1));
  }
  for (int part = 0; part < diag.numOfParts; ++part) {
    ASSERT_EQ(diag.SeriesList[part].size(), 61u);
    EXPECT_EQ(diag.SeriesList[part].front().time, t0 + std::chrono::minutes(120));
  }
}

TEST(TimeDiag, PartsByNameInAnyCaseAndNoPointsWhenNotRecording) {
  TTimeDiag diag = ProcessorTimeDiag();
  setStartPartTime(diag, "OPCREAD");
  // Part names match without regard to case, so "OPCREAD" and "opcRead" are the same part, index
  // 0, and it gets a time that is not negative.
  setPartTime(diag, "opcRead");
  EXPECT_GE(diag.TimeList[0], 0);
  // With mode 0 the diagnostics are not recording, and writeSeries must leave the series
  // untouched.
  diag.mode = 0;
  writeSeries(diag);
  EXPECT_TRUE(diag.SeriesList[0].empty());
}

}  // namespace
}  // namespace velmora
