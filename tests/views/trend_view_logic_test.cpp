// Tests of the trend view's logic over a fake chart: page numbers, zoom and scroll arithmetic, the
// wheel and drag, views and highlight, relative value labels, the read-out and the date range.
#include "views/trend_view_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora::views {
namespace {

// A chart held in memory: axes, a plot rectangle mapping x pixels linearly onto the time axis,
// series of points, pen widths, title and a repaint count.
class FakeChart : public TrendChart {
 public:
  // Both axes start automatic. Time spans 0..1 until a test sets it, and value spans 0..100.
  AxisRange time{0, 1, true, true};
  AxisRange value{0, 100, true, true};
  // Runs from x 50 to 1050 and y 20 to 520, which is 1000 pixels across and 500 down.
  PlotRect plot{50, 20, 1050, 520};
  std::vector<std::vector<TrendPoint>> series;
  // ticked and pens run parallel to series, indexed by series. Add grows all three vectors
  // together.
  std::vector<bool> ticked;
  std::vector<int> pens;
  std::string title;
  bool titleShown = false;
  int replots = 0;

  void Add(std::vector<TrendPoint> pts) {
    series.push_back(std::move(pts));
    ticked.push_back(true);
    pens.push_back(1);
  }

  AxisRange TimeAxis() const override { return time; }
  void SetTimeAxis(const AxisRange& r) override { time = r; }
  AxisRange ValueAxis() const override { return value; }
  void SetValueAxis(const AxisRange& r) override { value = r; }
  PlotRect Plot() const override { return plot; }
  // Maps linearly: plot.left gives time.min and plot.right gives time.max.
  double TimeAtPixel(double x) const override {
    return time.min + (x - plot.left) / (plot.right - plot.left) * (time.max - time.min);
  }
  // Screen y grows downward, so plot.top gives value.max and plot.bottom gives value.min.
  double ValueAtPixel(double y) const override {
    return value.max - (y - plot.top) / (plot.bottom - plot.top) * (value.max - value.min);
  }
  int SeriesCount() const override { return static_cast<int>(series.size()); }
  bool SeriesTicked(int i) const override { return ticked[i]; }
  std::optional<TrendPoint> FirstPoint(int i) const override {
    if (series[i].empty()) return std::nullopt;
    return series[i].front();
  }
  std::optional<TrendPoint> LastPoint(int i) const override {
    if (series[i].empty()) return std::nullopt;
    return series[i].back();
  }
  // Scans linearly and keeps the last point with time <= t, so a point exactly at t counts.
  // Returns nullopt when every point is later or the series is empty.
  std::optional<TrendPoint> PointAtOrBefore(int i, double t) const override {
    std::optional<TrendPoint> out;
    for (const auto& p : series[i])
      if (p.time <= t) out = p;
    return out;
  }
  void SetPenWidth(int i, int w) override { pens[i] = w; }
  void SetTitle(const std::string& text, bool visible) override {
    title = text;
    titleShown = visible;
  }
  // The count lets tests tell whether an action redrew the chart.
  void Replot() override { ++replots; }
};

// Times are measured in days, so one hour is a twenty-fourth.
constexpr double kHour = 1.0 / 24;
// 12.12.2026 0:00 as a date-time value.
constexpr double kDay0 = 46368;

// Stored values are value * k + a0, and pen is the width ShowPage applies.
TrendInfo Trend(const std::string& name, double k = 1, double a0 = 0, int pen = 1) {
  TrendInfo t;
  t.name = name;
  t.k = k;
  t.a0 = a0;
  t.penWidth = pen;
  return t;
}

// Typed page numbers are clamped to 1..30: 45 gives 30, while 0 and -3 give 1.
TEST(TrendPageNumberTest, TypedNumbersAreClampedToThePages) {
  const std::pair<long long, int> cases[] = {{45, 30}, {0, 1}, {-3, 1}, {1, 1}, {30, 30}, {17, 17}};
  for (const auto& [typed, page] : cases) EXPECT_EQ(ClampPageNumber(typed), page) << typed;
}

// On 10:00..11:00, zooming in keeps the minimum and scales the span by 0.8, so the maximum is
// 10:48 and the axis is fixed. Zooming out divides by 0.8 and returns to 11:00.
TEST(TrendAxesTest, TimeZoomKeepsTheLeftEndAndReturns) {
  const AxisRange a{kDay0 + 10 * kHour, kDay0 + 11 * kHour, true, true};
  const AxisRange in = ZoomTimeIn(a);
  EXPECT_DOUBLE_EQ(in.min, a.min);
  EXPECT_NEAR((in.max - kDay0) * 24 * 60, 10 * 60 + 48, 1e-6);  // 10:48
  EXPECT_FALSE(in.autoMin || in.autoMax);
  const AxisRange out = ZoomTimeOut(in);
  EXPECT_NEAR((out.max - kDay0) * 24 * 60, 11 * 60, 1e-6);
}

// Only the maximum is scaled, by 0.8 in and 1.2 out, so 100 gives 80 and 120, and -20 gives -16
// and -24, whatever the minimum.
TEST(TrendAxesTest, ValueZoomScalesTheMaximumItself) {
  struct Case {
    double min, max, inMax, outMax;
  };
  const Case cases[] = {{-50, 100, 80, 120}, {-100, -20, -16, -24}, {0, 10, 8, 12}};
  for (const Case& c : cases) {
    const AxisRange a{c.min, c.max, true, true};
    EXPECT_DOUBLE_EQ(ZoomValueIn(a).min, c.min);
    EXPECT_DOUBLE_EQ(ZoomValueIn(a).max, c.inMax);
    EXPECT_DOUBLE_EQ(ZoomValueOut(a).max, c.outMax);
  }
}

// Half of the span 4 is 2, so 10..14 moves to 12..16 or 8..12 with both ends fixed. A zero-width
// axis gives nullopt.
TEST(TrendAxesTest, ScrollMovesByHalfARangeAndNotAnEmptyAxis) {
  const AxisRange a{10, 14, true, true};
  EXPECT_EQ(*ScrollHalf(a, true), (AxisRange{12, 16, false, false}));
  EXPECT_EQ(*ScrollHalf(a, false), (AxisRange{8, 12, false, false}));
  EXPECT_FALSE(ScrollHalf({5, 5, false, false}, true));
  // To the start: the minimum follows the data only when the data starts before the maximum.
  EXPECT_TRUE(ScrollToStart({10, 14, false, false}, 3)->autoMin);
  EXPECT_FALSE(ScrollToStart({10, 14, false, false}, 20));
  // The end mirrors the start: the maximum follows the data only when the data ends after the axis
  // minimum, 20 against 10. Data ending at 9 changes nothing.
  EXPECT_TRUE(ScrollToEnd({10, 14, false, false}, 20)->autoMax);
  EXPECT_FALSE(ScrollToEnd({10, 14, false, false}, 9));
}

// A wheel step of 1 at time 5 on 0..10 gives a span of 8, keeping 5 at the same fraction, so 1..9.
// A step of -1 divides by 0.8 and returns to 0..10 within rounding.
TEST(TrendAxesTest, WheelKeepsTheTimeUnderTheMouseAndDragMovesIt) {
  const AxisRange a{0, 10, true, true};
  const AxisRange in = WheelZoom(a, 1, 5);
  EXPECT_DOUBLE_EQ(in.min, 1);
  EXPECT_DOUBLE_EQ(in.max, 9);
  EXPECT_FALSE(in.autoMin || in.autoMax);
  const AxisRange back = WheelZoom(in, -1, 5);
  EXPECT_NEAR(back.min, 0, 1e-12);
  EXPECT_NEAR(back.max, 10, 1e-12);
  // With the fixed time at the left end, the minimum stays put, as with the zoom button.
  const AxisRange left = WheelZoom(a, 1, 0);  // at the left end it zooms like the button
  EXPECT_DOUBLE_EQ(left.max, ZoomTimeIn(a).max);
  // Dragging the time 4 to where 6 was shows two units earlier.
  EXPECT_EQ(DragPan(a, 4, 6), (AxisRange{-2, 8, false, false}));
}

// Zoom in needs both moves right and down of more than 3 pixels, and automatic needs both left and
// up of more than 3. Any mixed direction, or a 3-pixel move on one axis, gives none.
TEST(TrendAxesTest, ZoomDragDirection) {
  const struct {
    double x0, y0, x1, y1;
    ZoomDrag want;
  } cases[] = {
      {100, 100, 104, 104, ZoomDrag::kZoomIn},  {100, 100, 400, 300, ZoomDrag::kZoomIn},
      {100, 100, 96, 96, ZoomDrag::kAutomatic}, {400, 300, 100, 100, ZoomDrag::kAutomatic},
      {100, 100, 103, 300, ZoomDrag::kNone},    {100, 100, 300, 103, ZoomDrag::kNone},
      {100, 100, 100, 100, ZoomDrag::kNone},    {100, 100, 50, 300, ZoomDrag::kNone},
      {100, 100, 300, 50, ZoomDrag::kNone},     {100, 100, 97, 60, ZoomDrag::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZoomDragOf(c.x0, c.y0, c.x1, c.y1), c.want)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
}

// The preset covers the axis's last day. ApplyDateRange orders the two dates and fixes both ends,
// and equal dates give nullopt.
TEST(TrendAxesTest, DateRangePresetIsTheLastDayAndOkSetsTheAxis) {
  const DateRange preset = DateRangePreset({kDay0, kDay0 + 3, false, false});
  EXPECT_DOUBLE_EQ(preset.start, kDay0 + 2);
  EXPECT_DOUBLE_EQ(preset.end, kDay0 + 3);
  EXPECT_EQ(*ApplyDateRange({kDay0 + 1, kDay0}), (AxisRange{kDay0, kDay0 + 1, false, false}));
  EXPECT_FALSE(ApplyDateRange({kDay0, kDay0}));
}

// The axis label uses a two-digit year and a padded hour, while the read-out uses a four-digit
// year and an unpadded hour.
TEST(TrendTextTest, AxisTimeReadoutTimeAndTwoDecimals) {
  const double t = kDay0 + (9 * 3600 + 4 * 60 + 7) / 86400.0;
  EXPECT_EQ(AxisTimeLabel(t), "12.12.26 09:04:07");
  EXPECT_EQ(ReadoutTimeText(t), "12.12.2026 9:04:07");
  // Values show two decimals with a comma. 99999999.5 still fits in fixed form, but 123456789
  // switches to exponent form with eight significant digits.
  const std::pair<double, const char*> cases[] = {{12.5, "12,50"},
                                                  {-0.333, "-0,33"},
                                                  {0, "0,00"},
                                                  {99999999.5, "99999999,50"},
                                                  {123456789, "1,2345679E+08"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(FixedTwoDecimals(v), text) << v;
}

// chart is declared before logic, so it is built first and the reference handed to logic(chart) is
// valid.
class TrendViewLogicTest : public ::testing::Test {
 protected:
  TrendViewLogicTest() : logic(chart) {}

  // Two curves from 10:00 to 11:00, one point a minute: 20..80, and 150..300 from 10:30 on. In the
  // relative view they are stored scaled to 0..100 (y = v k + a0), as the model holds them.
  void TwoCurves(bool relative) {
    // Curve 1 spans 20..80, so k1 = 100/60 and a1 = 100 - 80 * k1 place 20 at 0 and 80 at 100.
    // Likewise k2 = 100/150 and a2 = -100 place curve 2's 150..300 on 0..100.
    const double k1 = relative ? 100.0 / 60 : 1, a1 = relative ? 100 - 80 * k1 : 0;
    const double k2 = relative ? 100.0 / 150 : 1, a2 = relative ? 100 - 300 * k2 : 0;
    chart.series.clear();
    chart.ticked.clear();
    chart.pens.clear();
    std::vector<TrendPoint> a, b;
    for (int m = 0; m <= 60; ++m) {
      const double t = kDay0 + 10 * kHour + m / 1440.0;
      a.push_back({t, (20.0 + m) * k1 + a1});
      // Curve 2 is 5 * m for m from 30 to 60, which is 150..300 from 10:30 on.
      if (m >= 30) b.push_back({t, 5.0 * m * k2 + a2});
    }
    chart.Add(a);
    chart.Add(b);
    TrendPageInfo info;
    info.relative = relative;
    // The relative view highlights trend 1 with pen 4. The absolute view highlights nothing.
    info.pickSeries = relative ? 1 : 0;
    info.trends = {Trend("FIC101.ProcValue", k1, a1, relative ? 4 : 1), Trend("TI102.SV", k2, a2)};
    chart.time = {kDay0 + 10 * kHour, kDay0 + 11 * kHour, true, true};
    logic.ShowPage(info);
  }

  // The inverse of TimeAtPixel, used to put the mouse at a chosen time.
  double PixelOf(double time) const {
    return chart.plot.left +
           (time - chart.time.min) / (chart.time.max - chart.time.min) * (chart.plot.right - chart.plot.left);
  }

  FakeChart chart;
  TrendViewLogic logic;
};

// The value axis starts fixed at 0..5 and ShowPage frees it. Pens come from the trend infos, and
// the highlighted trend's title shows only in the relative view.
TEST_F(TrendViewLogicTest, ShowPageMakesTheValueAxisAutomaticAndSetsPensAndTitle) {
  chart.value = {0, 5, false, false};
  TwoCurves(true);
  EXPECT_TRUE(chart.value.autoMin && chart.value.autoMax);
  EXPECT_EQ(chart.pens, (std::vector<int>{4, 1}));
  EXPECT_TRUE(chart.titleShown);
  EXPECT_EQ(chart.title, "FIC101.ProcValue");
  TwoCurves(false);
  EXPECT_FALSE(chart.titleShown);
}

// Value zoom hides the read-out and fixes the time axis too. AutoBoth frees both axes, ZoomTimeIn
// fixes the value axis as well, and AutoValue frees only the value axis.
TEST_F(TrendViewLogicTest, ZoomButtonsFixBothAxesAndHideTheReadout) {
  TwoCurves(false);
  ASSERT_TRUE(logic.ReadOut(500, 200));
  chart.time.autoMin = chart.time.autoMax = true;
  chart.value.autoMin = chart.value.autoMax = true;
  logic.ZoomValueIn();
  EXPECT_FALSE(logic.readout().shown);
  EXPECT_FALSE(chart.time.autoMin || chart.time.autoMax || chart.value.autoMin || chart.value.autoMax);
  logic.AutoBoth();
  EXPECT_TRUE(chart.time.autoMin && chart.time.autoMax && chart.value.autoMin && chart.value.autoMax);
  logic.ZoomTimeIn();
  EXPECT_FALSE(chart.value.autoMax);
  logic.AutoValue();
  EXPECT_TRUE(chart.value.autoMax);
  EXPECT_FALSE(chart.time.autoMax);
}

// ScrollForward moves by half the hour to start at 10:30 and keeps the read-out. Emptying the last
// series makes ScrollToEnd do nothing, even though curve 1 still has points.
TEST_F(TrendViewLogicTest, ScrollButtonsUseTheLastSeriesAndLeaveTheReadout) {
  TwoCurves(false);
  ASSERT_TRUE(logic.ReadOut(500, 200));
  logic.ScrollForward();
  EXPECT_TRUE(logic.readout().shown);
  EXPECT_NEAR(chart.time.min, kDay0 + 10.5 * kHour, 1e-9);
  logic.ScrollToStart();  // the last series starts at 10:30, before the axis maximum 11:30
  EXPECT_TRUE(chart.time.autoMin);
  chart.series.back().clear();
  chart.time.autoMax = false;
  logic.ScrollToEnd();  // its last series has no points: nothing
  EXPECT_FALSE(chart.time.autoMax);
}

// The series index is 0-based and the result 1-based, so clicking series 1 highlights trend 2. A
// repeat click returns nullopt, and legend rows 0 and 3 lie outside 1..2.
TEST_F(TrendViewLogicTest, HighlightInTheRelativeViewMovesThePenAndTitle) {
  TwoCurves(true);
  EXPECT_EQ(logic.ClickSeries(1), std::optional<int>(2));
  EXPECT_EQ(chart.pens, (std::vector<int>{1, 4}));
  EXPECT_EQ(chart.title, "TI102.SV");
  EXPECT_EQ(logic.page().pickSeries, 2);
  EXPECT_EQ(logic.ClickSeries(1), std::nullopt);  // already highlighted
  EXPECT_EQ(logic.ClickLegendRow(1), std::optional<int>(1));
  EXPECT_EQ(chart.pens, (std::vector<int>{4, 1}));
  EXPECT_EQ(logic.ClickLegendRow(3), std::nullopt);  // no such trend
  EXPECT_EQ(logic.ClickLegendRow(0), std::nullopt);
}

// The absolute view never highlights, so pens and title stay put.
TEST_F(TrendViewLogicTest, HighlightNeedsTwoTrendsAndTheRelativeView) {
  TwoCurves(false);
  EXPECT_EQ(logic.ClickSeries(1), std::nullopt);
  EXPECT_FALSE(chart.titleShown);
  EXPECT_EQ(chart.pens, (std::vector<int>{1, 1}));
  // A legend click in the absolute view leaves the read-out; a series click hides it.
  ASSERT_TRUE(logic.ReadOut(500, 200));
  logic.ClickLegendRow(2);
  EXPECT_TRUE(logic.readout().shown);
  logic.ClickSeries(0);
  EXPECT_FALSE(logic.readout().shown);
}

// Labels undo the highlighted trend's scale with (y - a0) / k, so 0 reads 20 and 100 reads 80.
// After switching to trend 2, (50 + 100) * 1.5 = 225. The absolute view returns the given text
// unchanged.
TEST_F(TrendViewLogicTest, RelativeLabelsReadInTheHighlightedTrendsUnits) {
  TwoCurves(true);
  EXPECT_EQ(logic.ValueAxisLabel(0, "0"), "20,00");
  EXPECT_EQ(logic.ValueAxisLabel(100, "100"), "80,00");
  logic.ClickSeries(1);
  EXPECT_EQ(logic.ValueAxisLabel(0, "0"), "150,00");
  EXPECT_EQ(logic.ValueAxisLabel(50, "50"), "225,00");
  TwoCurves(false);
  EXPECT_EQ(logic.ValueAxisLabel(50, "50"), "50");
}

TEST_F(TrendViewLogicTest, ReadOutTakesTheLastPointNotLaterThanTheMouse) {
  TwoCurves(true);
  // 10:20:30: curve 1 has its 10:20 point (40 in engineering units); curve 2 starts at 10:30.
  const double t = kDay0 + 10 * kHour + 20.5 / 1440;
  ASSERT_TRUE(logic.ReadOut(PixelOf(t), 100));
  const TGraphSeriesValue& r = logic.readout();
  EXPECT_TRUE(r.shown);
  EXPECT_EQ(r.lines[0], "12.12.2026 10:20:30");
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.lines[1], "FIC101.ProcValue: 40");
  EXPECT_EQ(r.lines[2], "");
  // The box sits 5 pixels right of the mouse. Its bottom is y + 30 plus 20 for each ticked series.
  EXPECT_DOUBLE_EQ(r.left, PixelOf(t) + 5);
  EXPECT_DOUBLE_EQ(r.bottom, 100 + 30 + 20 * 2);            // both series ticked
  EXPECT_FALSE(chart.time.autoMin || chart.value.autoMax);  // the view stays still

  // A point exactly at the mouse time counts; values come back with each trend's own scale.
  const double t2 = kDay0 + 10 * kHour + 45.0 / 1440;
  // At 10:45 curve 1 reads 20 + 45 = 65 and curve 2 reads 5 * 45 = 225.
  ASSERT_TRUE(logic.ReadOut(PixelOf(t2), 100));
  EXPECT_EQ(logic.readout().lines[1], "FIC101.ProcValue: 65");
  EXPECT_EQ(logic.readout().lines[2], "TI102.SV: 225");
}

TEST_F(TrendViewLogicTest, ReadOutOutsideThePlotOrWithoutSeriesShowsNothing) {
  TwoCurves(false);
  // x 10 lies left of plot.left 50, so the read-out fails and is hidden.
  EXPECT_FALSE(logic.ReadOut(10, 100));
  EXPECT_FALSE(logic.readout().shown);
  ASSERT_TRUE(logic.ReadOut(PixelOf(kDay0 + 10 * kHour), 100));
  // Left of every point of curve 2 and ticked off curve 1: only the time line.
  chart.ticked[0] = false;
  // The series 1 line still adds 20 to bottom though count is 0, so the height follows ticked
  // series, not values found.
  ASSERT_TRUE(logic.ReadOut(PixelOf(kDay0 + 10 * kHour + 5.0 / 1440), 100));
  EXPECT_EQ(logic.readout().count, 0);
  EXPECT_DOUBLE_EQ(logic.readout().bottom, 100 + 30 + 20);
  // A chart with no series never yields a read-out.
  FakeChart empty;
  TrendViewLogic none(empty);
  EXPECT_FALSE(none.ReadOut(500, 200));
}

TEST_F(TrendViewLogicTest, ReadOutOfAGapSaysNoValue) {
  TwoCurves(false);
  // Point 20 is the 10:20 point, found at 10:20:30, and a NaN there reads as "-".
  chart.series[0][20].value = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(logic.ReadOut(PixelOf(kDay0 + 10 * kHour + 20.5 / 1440), 100));
  EXPECT_EQ(logic.readout().lines[1], "FIC101.ProcValue: -");
}

TEST_F(TrendViewLogicTest, TenTickedTrendsAllGetALine) {
  for (int i = 0; i < 10; ++i) chart.Add({{kDay0, double(i)}});
  TrendPageInfo info;
  for (int i = 0; i < 10; ++i) info.trends.push_back(Trend("T" + std::to_string(i)));
  chart.time = {kDay0 - kHour, kDay0 + kHour, false, false};
  logic.ShowPage(info);
  ASSERT_TRUE(logic.ReadOut(PixelOf(kDay0 + 0.5 * kHour), 100));
  EXPECT_EQ(logic.readout().count, 10);
  EXPECT_EQ(logic.readout().lines[10], "T9: 9");
}

// Fixes the value axis first, so ToAbsolute is seen freeing it, hiding the title and hiding the
// read-out.
TEST_F(TrendViewLogicTest, AbsoluteViewHidesTitleAndReadoutAndFreesTheValueAxis) {
  TwoCurves(true);
  ASSERT_TRUE(logic.ReadOut(500, 200));
  logic.ZoomValueIn();
  logic.ToAbsolute();
  EXPECT_FALSE(chart.titleShown);
  EXPECT_FALSE(logic.readout().shown);
  EXPECT_TRUE(chart.value.autoMin && chart.value.autoMax);
}

// The wheel at mid keeps mid centred and makes the span 0.8 hour. Dragging mid to a tenth of an
// hour later moves the axis back by that much.
TEST_F(TrendViewLogicTest, WheelAndDragLeaveTheAxesFixed) {
  TwoCurves(false);
  const double mid = (chart.time.min + chart.time.max) / 2;
  logic.Wheel(1, PixelOf(mid));
  EXPECT_FALSE(chart.time.autoMin || chart.time.autoMax || chart.value.autoMax);
  EXPECT_NEAR((chart.time.min + chart.time.max) / 2, mid, 1e-9);
  EXPECT_NEAR(chart.time.max - chart.time.min, kHour * 0.8, 1e-9);
  const AxisRange before = chart.time;
  logic.Drag(mid, mid + kHour / 10);
  EXPECT_NEAR(chart.time.min, before.min - kHour / 10, 1e-9);
}

// The zoom rectangle from a view the operator has fixed, with a read-out shown (plot 50..1050 x
// 20..520 over 10:00..11:00 and 0..100): both axes take the rectangle cut to the plot, or both
// become automatic, or nothing changes at all.
TEST_F(TrendViewLogicTest, ZoomRectangleSetsBothAxesOrGivesTheAutomaticViewBack) {
  // The plot is 1000 px per hour and 5 px per value unit. x 250..550 gives 0.2..0.5 h, and y
  // 120..370 gives 80..30. The second drag is cut to 1050 and 520, giving 0.8..1 h and 20..0.
  const double t0 = kDay0 + 10 * kHour;
  const AxisRange time{t0, t0 + kHour, false, false}, value{0, 100, false, false};
  struct Drag {
    double x0, y0, x1, y1;
  };
  const struct {
    const char* name;
    Drag drag;
    ZoomDrag want;
    AxisRange time, value;
  } cases[] = {
      {"down-right",
       {250, 120, 550, 370},
       ZoomDrag::kZoomIn,
       {t0 + 0.2 * kHour, t0 + 0.5 * kHour, false, false},
       {30, 80, false, false}},
      {"down-right past the plot",
       {850, 420, 1200, 700},
       ZoomDrag::kZoomIn,
       {t0 + 0.8 * kHour, t0 + kHour, false, false},
       {0, 20, false, false}},
      {"up-left",
       {550, 370, 250, 120},
       ZoomDrag::kAutomatic,
       {t0, t0 + kHour, true, true},
       {0, 100, true, true}},
      {"too short", {500, 200, 503, 400}, ZoomDrag::kNone, time, value},
      {"down-left", {500, 200, 300, 400}, ZoomDrag::kNone, time, value},
      {"beside the plot", {1050, 300, 1200, 400}, ZoomDrag::kNone, time, value},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoCurves(false);
    chart.time = time;
    chart.value = value;
    // A read-out is shown before each drag, so the check below sees acting drags hide it and the
    // others leave it.
    ASSERT_TRUE(logic.ReadOut(500, 200));
    const int replots = chart.replots;
    EXPECT_EQ(logic.ZoomRectangle(c.drag.x0, c.drag.y0, c.drag.x1, c.drag.y1), c.want);
    EXPECT_NEAR(chart.time.min, c.time.min, 1e-9);
    EXPECT_NEAR(chart.time.max, c.time.max, 1e-9);
    EXPECT_EQ(chart.time.autoMin, c.time.autoMin);
    EXPECT_EQ(chart.time.autoMax, c.time.autoMax);
    EXPECT_NEAR(chart.value.min, c.value.min, 1e-9);
    EXPECT_NEAR(chart.value.max, c.value.max, 1e-9);
    EXPECT_EQ(chart.value.autoMin, c.value.autoMin);
    EXPECT_EQ(chart.value.autoMax, c.value.autoMax);
    const bool acted = c.want != ZoomDrag::kNone;
    EXPECT_EQ(logic.readout().shown, !acted);
    EXPECT_EQ(chart.replots, replots + (acted ? 1 : 0));
  }
}

// The preset ends at the axis maximum. ApplyDates fixes both ends, and equal dates are refused.
TEST_F(TrendViewLogicTest, DatesOfTheDialogSetTheTimeAxis) {
  TwoCurves(false);
  const DateRange preset = logic.DatePreset();
  EXPECT_DOUBLE_EQ(preset.end, chart.time.max);
  EXPECT_TRUE(logic.ApplyDates({kDay0, kDay0 + 0.5}));
  EXPECT_EQ(chart.time, (AxisRange{kDay0, kDay0 + 0.5, false, false}));
  EXPECT_FALSE(logic.ApplyDates({kDay0, kDay0}));
}

}  // namespace
}  // namespace velmora::views
