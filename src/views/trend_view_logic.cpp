// The trend view's logic: what each button, click and double click does to the chart and the page.
#include "views/trend_view_logic.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "history/archive_time.h"
#include "model/number_text.h"

namespace velmora::views {
namespace {

// Days since 30.12.1899 as whole civil seconds (rounded to the nearest second).
CivilSeconds ToCivil(double dateTime) { return std::llround(dateTime * kSecondsPerDay); }

}  // namespace

std::string AxisTimeLabel(double dateTime) {
  using namespace std::chrono;
  const CivilSeconds t = ToCivil(dateTime);
  // Floor division, so a negative time falls on the previous day and `rest` stays in 0..86399.
  // Example: t -1 gives day -1 and rest 86399, which prints 23:59:59.
  const int64_t day = t >= 0 ? t / kSecondsPerDay : -((-t + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t rest = t - day * kSecondsPerDay;
  // Moves the day count from the 30.12.1899 origin to the origin of std::chrono::sys_days.
  const year_month_day ymd{sys_days{days{day - 25569}}};
  // The month and day are printed without zero padding. The year is reduced to two digits, and the
  // +100 keeps a negative year from printing a minus sign.
  return fmt::format("{}.{}.{:02} {:02}:{:02}:{:02}", static_cast<unsigned>(ymd.day()),
                     static_cast<unsigned>(ymd.month()), (static_cast<int>(ymd.year()) % 100 + 100) % 100,
                     rest / 3600, rest / 60 % 60, rest % 60);
}

std::string ReadoutTimeText(double dateTime) { return FormatCivil(ToCivil(dateTime)); }

std::string FixedTwoDecimals(double v) {
  // Magnitudes of 1e8 and above switch to exponent form. Example: 1234567890 gives
  // "1.2345679E+09", then "1,2345679E+09" after every point becomes a comma.
  std::string s = std::fabs(v) >= 1e8 ? fmt::format("{:.7E}", v) : fmt::format("{:.2f}", v);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

void TrendViewLogic::ApplyLook() {
  // Pen widths go by index only to series that have a trend entry; extra series keep their width.
  const int n = chart_.SeriesCount();
  for (int i = 0; i < n && i < static_cast<int>(page_.trends.size()); ++i)
    chart_.SetPenWidth(i, page_.trends[i].penWidth);
  const int pick = page_.pickSeries;
  // The title shows the picked trend's name only in the relative view and only while the pick is
  // in range; otherwise it is cleared.
  if (page_.relative && pick >= 1 && pick <= static_cast<int>(page_.trends.size()))
    chart_.SetTitle(page_.trends[pick - 1].name, true);
  else
    chart_.SetTitle(std::string(), false);
}

void TrendViewLogic::ShowPage(TrendPageInfo info) {
  // Cleared without a repaint of its own, because Replot follows below.
  readout_.shown = false;
  page_ = std::move(info);
  AxisRange v = chart_.ValueAxis();
  // Only the value axis returns to automatic; the time axis keeps the range it had.
  v.autoMin = v.autoMax = true;
  chart_.SetValueAxis(v);
  ApplyLook();
  chart_.Replot();
}

void TrendViewLogic::UpdatePage(TrendPageInfo info) {
  page_ = std::move(info);
  ApplyLook();
  chart_.Replot();
}

void TrendViewLogic::ZoomTimeIn() {
  DropReadout();
  // The axis not being zoomed goes through Fixed first, so the zoom changes one axis only.
  // ZoomRectangle and ReadOut use the same step to hold a view in place.
  chart_.SetValueAxis(Fixed(chart_.ValueAxis()));
  chart_.SetTimeAxis(views::ZoomTimeIn(chart_.TimeAxis()));
  chart_.Replot();
}

void TrendViewLogic::ZoomTimeOut() {
  DropReadout();
  chart_.SetValueAxis(Fixed(chart_.ValueAxis()));
  chart_.SetTimeAxis(views::ZoomTimeOut(chart_.TimeAxis()));
  chart_.Replot();
}

void TrendViewLogic::ZoomValueIn() {
  DropReadout();
  chart_.SetTimeAxis(Fixed(chart_.TimeAxis()));
  chart_.SetValueAxis(views::ZoomValueIn(chart_.ValueAxis()));
  chart_.Replot();
}

void TrendViewLogic::ZoomValueOut() {
  DropReadout();
  chart_.SetTimeAxis(Fixed(chart_.TimeAxis()));
  chart_.SetValueAxis(views::ZoomValueOut(chart_.ValueAxis()));
  chart_.Replot();
}

namespace {
// Keeps the current bounds and only sets both automatic flags.
AxisRange Automatic(AxisRange a) {
  a.autoMin = a.autoMax = true;
  return a;
}
}  // namespace

void TrendViewLogic::AutoTime() {
  DropReadout();
  chart_.SetTimeAxis(Automatic(chart_.TimeAxis()));
  chart_.Replot();
}

void TrendViewLogic::AutoValue() {
  DropReadout();
  chart_.SetValueAxis(Automatic(chart_.ValueAxis()));
  chart_.Replot();
}

void TrendViewLogic::AutoBoth() {
  DropReadout();
  chart_.SetTimeAxis(Automatic(chart_.TimeAxis()));
  chart_.SetValueAxis(Automatic(chart_.ValueAxis()));
  chart_.Replot();
}

void TrendViewLogic::ScrollBack() {
  // When ScrollHalf returns nothing, the axis stays and no repaint is made.
  if (auto r = ScrollHalf(chart_.TimeAxis(), false)) {
    chart_.SetTimeAxis(*r);
    chart_.Replot();
  }
}

void TrendViewLogic::ScrollForward() {
  if (auto r = ScrollHalf(chart_.TimeAxis(), true)) {
    chart_.SetTimeAxis(*r);
    chart_.Replot();
  }
}

void TrendViewLogic::ScrollToStart() {
  const int n = chart_.SeriesCount();
  if (n == 0) return;
  // Start and end are taken from the last series only. With no series, or a series without points,
  // nothing happens.
  const auto first = chart_.FirstPoint(n - 1);
  if (!first) return;
  if (auto r = views::ScrollToStart(chart_.TimeAxis(), first->time)) {
    chart_.SetTimeAxis(*r);
    chart_.Replot();
  }
}

void TrendViewLogic::ScrollToEnd() {
  const int n = chart_.SeriesCount();
  if (n == 0) return;
  const auto last = chart_.LastPoint(n - 1);
  if (!last) return;
  if (auto r = views::ScrollToEnd(chart_.TimeAxis(), last->time)) {
    chart_.SetTimeAxis(*r);
    chart_.Replot();
  }
}

void TrendViewLogic::Wheel(double notches, double x) {
  // Zero notches change nothing and leave the read-out up.
  if (notches == 0) return;
  DropReadout();
  chart_.SetValueAxis(Fixed(chart_.ValueAxis()));
  // The zoom is centred on the time under pixel x.
  chart_.SetTimeAxis(WheelZoom(chart_.TimeAxis(), notches, chart_.TimeAtPixel(x)));
  chart_.Replot();
}

void TrendViewLogic::Drag(double fromTime, double toTime) {
  // A drag that ends where it began does nothing. Unlike zooming, panning keeps the read-out flag.
  if (fromTime == toTime) return;
  chart_.SetValueAxis(Fixed(chart_.ValueAxis()));
  chart_.SetTimeAxis(DragPan(chart_.TimeAxis(), fromTime, toTime));
  chart_.Replot();
}

ZoomDrag TrendViewLogic::ZoomRectangle(double x0, double y0, double x1, double y1) {
  const ZoomDrag drag = ZoomDragOf(x0, y0, x1, y1);
  // ZoomDragOf picks the action. Any result other than kAutomatic or kZoomIn changes nothing and
  // is returned as it came.
  if (drag == ZoomDrag::kAutomatic) {
    AutoBoth();
  } else if (drag == ZoomDrag::kZoomIn) {
    const PlotRect plot = chart_.Plot();
    // Each edge is clamped to the plot, so a rectangle reaching outside the plot still zooms to
    // the part that lies inside.
    const double left = std::clamp<double>(x0, plot.left, plot.right);
    const double right = std::clamp<double>(x1, plot.left, plot.right);
    const double top = std::clamp<double>(y0, plot.top, plot.bottom);
    const double bottom = std::clamp<double>(y1, plot.top, plot.bottom);
    // A rectangle that lies wholly beside the plot has no width left.
    if (!(right > left && bottom > top)) return ZoomDrag::kNone;
    DropReadout();
    chart_.SetTimeAxis({chart_.TimeAtPixel(left), chart_.TimeAtPixel(right), false, false});
    // The bottom pixel edge gives the lower value and the top edge the upper one, since pixel y
    // grows downward (top < bottom above).
    chart_.SetValueAxis({chart_.ValueAtPixel(bottom), chart_.ValueAtPixel(top), false, false});
    chart_.Replot();
  }
  return drag;
}

void TrendViewLogic::ToAbsolute() {
  DropReadout();
  // The title is cleared here directly; the time axis keeps its range.
  chart_.SetTitle(std::string(), false);
  chart_.SetValueAxis(Automatic(chart_.ValueAxis()));
  chart_.Replot();
}

// Only hides the read-out. The title and value labels change once ShowPage or UpdatePage brings
// settings whose relative flag is set.
void TrendViewLogic::ToRelative() { HideReadout(); }

std::optional<int> TrendViewLogic::Highlight(int trend) {
  const int n = static_cast<int>(page_.trends.size());
  // A page with fewer than two trends never changes its highlight.
  if (n < 2) return std::nullopt;
  // In the absolute view the title is cleared and repainted, but the pick stays.
  if (!page_.relative) {
    chart_.SetTitle(std::string(), false);
    chart_.Replot();
    return std::nullopt;
  }
  // An out-of-range trend, or the one already picked, changes nothing and causes no repaint.
  if (trend < 1 || trend > n || trend == page_.pickSeries) return std::nullopt;
  page_.pickSeries = trend;
  // Example: trend 3 of 5 gives widths 1, 1, 4, 1, 1.
  for (int i = 0; i < n; ++i) page_.trends[i].penWidth = i + 1 == trend ? 4 : 1;
  ApplyLook();
  chart_.Replot();
  return trend;
}

std::optional<int> TrendViewLogic::ClickSeries(int series) {
  HideReadout();
  // Series are counted from 0 and trends from 1.
  return Highlight(series + 1);
}

std::optional<int> TrendViewLogic::ClickLegendRow(int row) {
  // A legend click hides the read-out only in the relative view.
  if (page_.relative) HideReadout();
  return Highlight(row);
}

std::string TrendViewLogic::ValueAxisLabel(double value, const std::string& label) const {
  const int pick = page_.pickSeries;
  // Outside the relative view, or with no valid pick, the default label is kept.
  if (!page_.relative || pick < 1 || pick > static_cast<int>(page_.trends.size())) return label;
  // Example: k 2, a0 10, value 35 gives 12.5, shown as "12,50".
  return FixedTwoDecimals(EngineeringValue(page_.trends[pick - 1], value));
}

bool TrendViewLogic::ReadOut(double x, double y) {
  const int n = chart_.SeriesCount();
  if (n == 0) return false;
  HideReadout();
  const PlotRect plot = chart_.Plot();
  // The read-out was already hidden above. The flag is cleared again and a repaint is forced, so a
  // click outside the plot always redraws.
  if (!plot.Contains(x, y)) {
    readout_.shown = false;
    chart_.Replot();
    return false;
  }
  int ticked = 0;
  // The box height counts every ticked series: 30 px plus 20 per series. With 3 ticked series,
  // bottom is y + 90.
  for (int i = 0; i < n; ++i) ticked += chart_.SeriesTicked(i) ? 1 : 0;
  readout_ = TGraphSeriesValue{};
  readout_.X = x;
  readout_.Y = y;
  readout_.plotBottom = plot.bottom;
  readout_.plotTop = plot.top;
  // The box starts 5 px right of the click and is 205 px wide.
  readout_.left = x + 5;
  readout_.top = y;
  readout_.right = x + 210;
  readout_.bottom = y + 30 + 20 * ticked;
  const double time = chart_.TimeAtPixel(x);
  readout_.lines[0] = ReadoutTimeText(time);
  int line = 0;
  for (int i = 0; i < n && line + 1 < kReadoutLines; ++i) {
    if (!chart_.SeriesTicked(i)) continue;
    const auto point = chart_.PointAtOrBefore(i, time);
    // A ticked series with no point at or before the time gets no line, but it still counted
    // toward the box height.
    if (!point) continue;
    // A series with no trend entry shows its raw value under an empty title.
    const TrendInfo* t = i < static_cast<int>(page_.trends.size()) ? &page_.trends[i] : nullptr;
    const double value = t != nullptr ? EngineeringValue(*t, point->value) : point->value;
    // A NaN value shows as "-".
    readout_.lines[++line] = (t != nullptr ? t->name : std::string()) + ": " +
                             (std::isnan(value) ? std::string("-") : RealToText(value));
  }
  readout_.count = line;
  readout_.shown = true;
  // Both axes are held in place so the read-out keeps matching the points under it.
  chart_.SetTimeAxis(Fixed(chart_.TimeAxis()));
  chart_.SetValueAxis(Fixed(chart_.ValueAxis()));
  chart_.Replot();
  return true;
}

void TrendViewLogic::HideReadout() {
  // When the read-out is not shown, nothing is repainted.
  if (!readout_.shown) return;
  readout_.shown = false;
  chart_.Replot();
}

void TrendViewLogic::DropReadout() { readout_.shown = false; }

DateRange TrendViewLogic::DatePreset() const { return DateRangePreset(chart_.TimeAxis()); }

bool TrendViewLogic::ApplyDates(const DateRange& range) {
  const auto r = ApplyDateRange(range);
  // An empty range leaves the time axis as it was.
  if (!r) return false;
  chart_.SetTimeAxis(*r);
  chart_.Replot();
  return true;
}

}  // namespace velmora::views
