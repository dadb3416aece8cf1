// Tests of the trends' live window: memory keeps the window, loads read its tail, earlier ranges come from the archive.
#include <gtest/gtest.h>

#include "history/archive_fixture.h"
#include "model/application_record.h"
#include "trends/project_trends.h"
#include "trends/trend_page_ops.h"
#include "trends/trend_series.h"

namespace velmora {
namespace {

using namespace testing_archive;
using std::chrono::hours;
using std::chrono::minutes;

// Builds one application with processor P, whose only variable is a POV drawn on trend page 1 by
// its ProcValue, and gives P an archive in the fixture's folder.
class LiveWindowTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    log_ = std::make_unique<TUserLog>(clock_, dir_ / "applog.log");
    TApp& app = ctx_.apps[CreateApplication(ctx_)];
    p_ = &AddProcessor(app, 1);
    p_->name = "P";
    p_->var(AddVariable(*p_)).role = kPOV;
    addTrend(p_->trends.pages[1], &p_->var(1), "", "", "ProcValue", 0);
    init(p_->archive, dir_, "P", *p_);
  }

  TTrend& Trend() { return *p_->trends.pages[1].variables[1]; }
  const std::vector<TrendPoint>& Points() { return Trend().series->points; }

  // One archive row a minute from `start`, ProcValue = the minute's number.
  void ArchiveMinutes(TimePoint start, int count) {
    // Row i holds value i, so a point's value shows which minute it came from.
    for (int i = 0; i < count; ++i) {
      p_->var(1).ProcValue = i;
      saveParam(p_->archive, start + minutes(i));
    }
  }

  const TimePoint start_ = At(2026, 12, 10, 0, 0, 0);
  // start_ is declared above clock_, so it is set before the clock is built from it.
  ManualClock clock_{start_};
  TContext ctx_;
  TProcessor* p_ = nullptr;
  std::unique_ptr<TUserLog> log_;
};

TEST_F(LiveWindowTest, LiveSamplesKeepOnlyTheWindow) {
  // Six hours of samples, one a minute, go into a one-hour window.
  p_->trends.liveWindow = hours(1);
  for (int i = 0; i < 6 * 60; ++i) {
    p_->var(1).ProcValue = i;
    getValueNow(p_->trends.pages[1], start_ + minutes(i));
    // The instant one hour before sample i, converted the way point times are.
    const double cutoff = DateTimeValue(LocalCivilSeconds(start_ + minutes(i) - hours(1)));
    // The whole window is there, and at most an eighth more.
    if (i >= 60) {
      ASSERT_LE(Points().front().time, cutoff + 1e-9) << i;
    }
    // 61 points span the hour with both ends included; 61 / 7 is 8 in integer division, so at most
    // 70 points are allowed, letting trimming lag behind the window by a bounded amount.
    ASSERT_LE(Points().size(), 61u + 61u / 7 + 1) << i;
  }
  // The last sample, minute 359, is still there.
  EXPECT_EQ(Points().back().value, 6 * 60 - 1);
}

TEST_F(LiveWindowTest, LoadingReadsOnlyTheWindowsTail) {
  // Three days of rows, with values 0 to 4319.
  ArchiveMinutes(start_, 3 * 24 * 60);
  const TimePoint now = start_ + hours(72);
  // Loading from 24 hours before the end reads only the last day: 1440 points, from minute 2880 to
  // 4319.
  ReloadProcessorTrendsFrom(*p_, *log_, LocalCivilSeconds(now - hours(24)));
  ASSERT_EQ(Points().size(), 24u * 60);
  EXPECT_EQ(Points().front().value, 2 * 24 * 60);
  EXPECT_EQ(Points().back().value, 3 * 24 * 60 - 1);
}

TEST_F(LiveWindowTest, ARangeBeforeTheWindowComesFromTheArchive) {
  // Ten hours archived; memory holds the last two (loaded from the archive, then live samples).
  ArchiveMinutes(start_, 10 * 60);
  p_->trends.liveWindow = hours(2);
  ReloadProcessorTrendsFrom(*p_, *log_, LocalCivilSeconds(start_ + hours(8)));
  // Minutes 600 to 604 are both archived and sampled live, so memory and archive hold the same
  // rows for them.
  for (int i = 10 * 60; i < 10 * 60 + 5; ++i) {
    p_->var(1).ProcValue = i;
    saveParam(p_->archive, start_ + minutes(i));
    getValueNow(p_->trends.pages[1], start_ + minutes(i));
  }
  // Memory starts at minute 480, the window's start.
  ASSERT_EQ(Points().front().value, 8 * 60);
  const TTrend* trends[] = {&Trend()};
  auto minute = [&](int m) { return LocalCivilSeconds(start_ + minutes(m)); };
  struct Range {
    const char* what;
    int from, to;  // minutes, both ends included
  };
  const Range ranges[] = {{"across the window's start", 7 * 60 + 30, 8 * 60 + 30},
                          {"wholly before the window", 60, 120},
                          {"inside the window", 9 * 60, 10 * 60 + 4},
                          {"ending where the window starts", 7 * 60, 8 * 60},
                          {"from the first row to the last", 0, 10 * 60 + 4},
                          {"ending before it starts", 500, 400}};
  for (const Range& r : ranges) {
    const auto got = TrendRange(*p_, trends, minute(r.from), minute(r.to));
    // Both ends count, so 7:30 to 8:30 wants 61 points; the reversed range 500 to 400 gives -99,
    // clamped to zero points.
    const int want = std::max(0, r.to - r.from + 1);
    ASSERT_EQ(got[0].size(), static_cast<std::size_t>(want)) << r.what;
    // Every minute once, in order, with its own value: no gap and no repeat at the boundary.
    for (int k = 0; k < want; ++k) {
      EXPECT_EQ(got[0][k].value, r.from + k) << r.what << " " << k;
      EXPECT_DOUBLE_EQ(got[0][k].time, DateTimeValue(minute(r.from + k))) << r.what;
    }
  }
}

TEST_F(LiveWindowTest, EarlierRangesOfARelativePageAreScaledAlike) {
  ArchiveMinutes(start_, 120);
  ReloadProcessorTrendsFrom(*p_, *log_, LocalCivilSeconds(start_ + hours(1)));
  getRelativeView(Trend());  // 60..119 -> 0..100
  const TTrend* trends[] = {&Trend()};
  const auto got = TrendRange(*p_, trends, LocalCivilSeconds(start_), LocalCivilSeconds(start_ + minutes(119)));
  // Minutes 0 to 119: the first 60 come from the archive, the rest from memory.
  ASSERT_EQ(got[0].size(), 120u);
  EXPECT_NEAR(got[0][60].value, 0, 1e-9);
  EXPECT_NEAR(got[0][119].value, 100, 1e-9);
  // Minute 0 is read from the archive with value 0 and must be scaled with the page's own k and
  // a0, not left raw.
  EXPECT_NEAR(got[0][0].value, 0 * Trend().k + Trend().a0, 1e-9);
}

}  // namespace
}  // namespace velmora
