// Tests of one trend: the scale invariant of the relative and absolute views, copies, live samples.
#include "trends/trend_series.h"

#include <gtest/gtest.h>

#include "history/archive_fixture.h"
#include "history/archive_time.h"
#include "model/processor_record.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using testing_archive::At;

// Builds a trend in absolute view whose points sit at times 1, 2, 3 and so on.
TTrend CurveOf(std::initializer_list<double> values) {
  TTrend t;
  t.absoluteSize = true;
  t.series = std::make_unique<SampleSeries>();
  double time = 1;
  for (double v : values) t.series->points.push_back({time++, v});
  return t;
}

std::vector<double> Values(const TTrend& t) {
  std::vector<double> out;
  for (const auto& p : t.series->points) out.push_back(p.value);
  return out;
}

// From min 20 and max 70: delta 50, k = 100 / 50 = 2 and a0 = -20 * 2 = -40, so a value v becomes
// v * k + a0; 45 gives 50 and 30 gives 20.
TEST(TrendViews, CurveFrom20To70BecomesZeroToHundredAndBack) {
  TTrend t = CurveOf({20, 45, 70, 30});
  getRelativeView(t);
  EXPECT_DOUBLE_EQ(t.k, 2);
  EXPECT_DOUBLE_EQ(t.a0, -40);
  EXPECT_DOUBLE_EQ(t.delta, 50);
  EXPECT_FALSE(t.absoluteSize);
  EXPECT_EQ(Values(t), (std::vector<double>{0, 50, 100, 20}));
  // getRelativeView acts only on a trend in absolute view; a second call changes neither the scale
  // nor the points.
  getRelativeView(t);  // already relative: nothing happens
  EXPECT_DOUBLE_EQ(t.k, 2);
  // The absolute view inverts the scale with (v - a0) / k, then resets k to 1 and a0 to 0 while
  // delta is kept.
  getAbsoluteView(t);
  EXPECT_EQ(Values(t), (std::vector<double>{20, 45, 70, 30}));
  EXPECT_DOUBLE_EQ(t.k, 1);
  EXPECT_DOUBLE_EQ(t.a0, 0);
  EXPECT_DOUBLE_EQ(t.delta, 50);
  EXPECT_TRUE(t.absoluteSize);
}

TEST(TrendViews, FlatCurveLiesAtZeroAndLiveSamplesFollowTheScale) {
  TProcessor proc;
  TVar& v = proc.var(AddVariable(proc));
  TTrend t = CurveOf({5, 5});
  // init binds the trend to the variable's ProcValue; the points made by CurveOf stay.
  init(t, &v, &proc, "", "", "ProcValue", 0);
  // A flat curve has delta 0, so k stays 1 and a0 = -5 puts both points at 0.
  getRelativeView(t);
  EXPECT_DOUBLE_EQ(t.k, 1);
  EXPECT_DOUBLE_EQ(t.a0, -5);
  EXPECT_EQ(Values(t), (std::vector<double>{0, 0}));
  v.ProcValue = 7;
  // A live sample passes through the same scale, 7 * 1 - 5 = 2, and its time drops the 600
  // milliseconds to a whole second.
  getValueNow(t, At(2026, 12, 12, 9, 5, 7) + std::chrono::milliseconds(600));
  EXPECT_DOUBLE_EQ(t.series->points.back().value, 2);
  EXPECT_DOUBLE_EQ(t.series->points.back().time, DateTimeValue(*ParseDateTime("12.12.2026 9:05:07")));
}

TEST(TrendViews, BandOfNoWidthKeepsTheCurveRecoverable) {
  TTrend t = CurveOf({20, 70});
  // With a band whose two bounds are equal, k falls back to 1 and the curve only shifts so its
  // lowest point lies at 0: 20 gives 0 and 70 gives 50.
  getRelativeView(t, 50, 50);
  EXPECT_DOUBLE_EQ(t.k, 1);
  EXPECT_EQ(Values(t), (std::vector<double>{0, 50}));
  getAbsoluteView(t);
  EXPECT_EQ(Values(t), (std::vector<double>{20, 70}));
  TTrend empty;
  empty.absoluteSize = true;
  // A trend without a series keeps k at 1 and gets no series.
  getRelativeView(empty);
  EXPECT_DOUBLE_EQ(empty.k, 1);
  EXPECT_FALSE(empty.series);
}

TEST(TrendSamples, NumbersBooleansAndTextsThatAreNoNumbers) {
  TProcessor proc;
  TVar& v = proc.var(AddVariable(proc));
  v.limited = true;
  TTrend t;
  // A boolean attribute samples as 1 when true, and the first sample creates the series with the
  // trend's colour.
  init(t, &v, &proc, "", "", "limited", 0xFF);
  getValueNow(t, At(2026, 1, 1, 0, 0, 0));
  ASSERT_TRUE(t.series);
  EXPECT_DOUBLE_EQ(t.series->points.back().value, 1);
  EXPECT_EQ(t.series->color, 0xFFu);
  // Re-binding to a text attribute keeps the existing series; its failing sample adds no point, so
  // the count stays 1.
  init(t, &v, &proc, "", "", "name", 0);
  EXPECT_THROWS_MESSAGE(getValueNow(t, At(2026, 1, 1, 0, 0, 1)), TrendSampleError,
                        R"(: '.*' is not a number$)");
  EXPECT_EQ(t.series->points.size(), 1u);
  TTrend nothing;
  // A trend bound to no variable neither samples nor creates a series.
  getValueNow(nothing, At(2026, 1, 1, 0, 0, 2));
  EXPECT_FALSE(nothing.series);
}

// Keys are "PV", the variable's Order, a dot and the archive column; "value" names the same column
// as "ProcValue", and other attributes map to their own column names.
TEST(TrendSamples, ArchiveKeysUseTheArchiveColumnNames) {
  TProcessor proc;
  TVar& v = proc.var(AddVariable(proc));
  v.Order = 12;
  TTrend t;
  const std::pair<const char*, const char*> cases[] = {
      {"ProcValue", "PV12.ProcValue"}, {"value", "PV12.ProcValue"},     {"OldValue", "PV12.OldProcValue"},
      {"Kalman", "PV12.KalmanSpeed"},  {"average", "PV12.ProcAverage"}, {"SV", "PV12.SV"}};
  for (const auto& [attr, key] : cases) {
    init(t, &v, &proc, "", "", attr, 0);
    EXPECT_EQ(ArchiveKey(t), key);
  }
}

TEST(TrendCopies, AssignCopiesPointsAndClearDropsEverything) {
  TProcessor proc;
  TVar& v = proc.var(AddVariable(proc));
  v.name = "FIC101";
  TTrend src = CurveOf({1, 2});
  // The trend name is built from the variable name and the attribute; unit and comment are kept as
  // given.
  init(src, &v, &proc, "м3/ч", "расход", "ProcValue", 0x00FF00);
  EXPECT_EQ(src.nameOfTrend, "FIC101.ProcValue");
  getRelativeView(src);
  TTrend copy;
  // assign copies the texts and the scale, and gives the copy its own series.
  assign(copy, src);
  EXPECT_EQ(copy.nameOfTrend, "FIC101.ProcValue");
  EXPECT_EQ(copy.unitOfMeas, "м3/ч");
  EXPECT_DOUBLE_EQ(copy.k, src.k);
  EXPECT_FALSE(copy.absoluteSize);
  ASSERT_TRUE(copy.series);
  EXPECT_NE(copy.series.get(), src.series.get());
  copy.series->points[0].value = 99;
  // The source point is 0 because the relative view moved its minimum, 1, to 0, and editing the
  // copy did not touch it.
  EXPECT_DOUBLE_EQ(src.series->points[0].value, 0);
  TTrend bare;
  // Assigning from a trend without a series drops the copy's series.
  assign(copy, bare);
  EXPECT_FALSE(copy.series);
  // clear returns the trend to absolute view with no variable and no attribute.
  clear(copy);
  EXPECT_TRUE(copy.absoluteSize);
  EXPECT_EQ(copy.variable, nullptr);
  EXPECT_TRUE(copy.attr.empty());
}

TEST(TrendSeries, PointsCostSixteenBytesAndGrowInSmallSteps) {
  // A point is two doubles, its time and its value.
  static_assert(sizeof(TrendPoint) == 16);
  SampleSeries s;
  for (int i = 0; i < 100000; ++i) AppendPoint(s, {double(i), double(i)});
  // After 100000 appends the spare capacity stays below an eighth of the size plus 16, so the
  // series does not double its storage as it grows.
  EXPECT_LE(s.points.capacity(), s.points.size() + s.points.size() / 8 + 16);
  EXPECT_DOUBLE_EQ(SeriesMin(s), 0);
  EXPECT_DOUBLE_EQ(SeriesMax(s), 99999);
  // An empty series reports 0 as its maximum.
  EXPECT_DOUBLE_EQ(SeriesMax(SampleSeries{}), 0);
}

}  // namespace
}  // namespace velmora
