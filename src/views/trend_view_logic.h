// The trend view's logic over a chart: page show, zoom, scroll, views, highlight, value-axis labels
// and the read-out, without drawing.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "views/trend_axes.h"
#include "views/trend_chart.h"
#include "views/trend_page.h"

namespace velmora::views {

// The time and one line per ticked series: 11 lines, so that a page of 10 ticked trends loses none.
inline constexpr int kReadoutLines = kMaxTrendsPerPage + 1;
// How long a read-out stays (ms).
inline constexpr int kReadoutMs = 3000;

// The read-out of a double click, drawn over the chart after each repaint while `shown`.
struct TGraphSeriesValue {
  std::array<std::string, kReadoutLines> lines;  // 0: the time; 1..count: "title: value"
  double Y = 0, X = 0;                           // mouse position
  int plotBottom = 0, plotTop = 0;
  int count = 0;                                    // lines after line 0
  double left = 0, top = 0, right = 0, bottom = 0;  // the box
  bool shown = false;
};

// Time axis labels: "d.m.yy hh:mm:ss" ("5.3.26 09:04:07").
std::string AxisTimeLabel(double dateTime);
// The default date-and-time text of a chart time: "05.03.2026 9:04:07".
std::string ReadoutTimeText(double dateTime);
// A number in fixed notation with two decimals, or with 8 significant digits in exponent form when
// it has more than 8 integer digits ("12,50", "-0,33", "1,2345679E+09").
std::string FixedTwoDecimals(double v);

class TrendViewLogic {
 public:
  explicit TrendViewLogic(TrendChart& chart) : chart_(chart) {}

  const TrendPageInfo& page() const { return page_; }
  const TGraphSeriesValue& readout() const { return readout_; }

  // A page shown afresh (its points already in the chart): read-out hidden, value axis automatic,
  // pen widths and title as the page has them, repaint.
  void ShowPage(TrendPageInfo info);
  // New settings of the page in front (highlight, pen widths, legend texts); axes and read-out stay.
  void UpdatePage(TrendPageInfo info);

  void ZoomTimeIn();
  void ZoomTimeOut();
  void ZoomValueIn();
  void ZoomValueOut();
  void AutoTime();
  void AutoValue();
  void AutoBoth();

  // The four scroll buttons; the read-out stays as it is.
  void ScrollBack();
  void ScrollForward();
  void ScrollToStart();
  void ScrollToEnd();

  // Wheel notches (positive zooms in) about pixel x; a drag of the time axis from pixel x0 to x1.
  void Wheel(double notches, double x);
  void Drag(double fromTime, double toTime);
  // The zoom rectangle dragged from pixel (x0, y0) to (x1, y1) (see ZoomDragOf). Zooming in hides
  // the read-out and fixes both axes to the rectangle, cut to the plot, so that new points leave
  // the view where it is; the reverse drag is the "both axes automatic" button. Returns what it did.
  ZoomDrag ZoomRectangle(double x0, double y0, double x1, double y1);

  // The local part of the view buttons (the page's scale is switched by the model): read-out
  // hidden; to the absolute view the title is hidden and the value axis automatic.
  void ToAbsolute();
  void ToRelative();

  // A click on series `series` (from 0) or on legend row `row` (from 1 = trend 1). Returns the trend
  // to highlight (1..n) when the highlight changes; the pen widths and title are changed at once.
  std::optional<int> ClickSeries(int series);
  std::optional<int> ClickLegendRow(int row);

  // The text of a value-axis label at `value` whose default text is `label`: in the relative view
  // the value in the highlighted trend's units with two decimals.
  std::string ValueAxisLabel(double value, const std::string& label) const;

  // The read-out of a double click at (x, y); true when it is shown (start the timer then).
  bool ReadOut(double x, double y);
  // Hides the read-out (the timer, or any action that ends it); repaints when it was shown.
  void HideReadout();

  DateRange DatePreset() const;
  // "Ок" of the date range dialog; false (nothing changes) for an empty range.
  bool ApplyDates(const DateRange& range);

 private:
  std::optional<int> Highlight(int trend);
  // Clears the read-out without a repaint (the action that ends it repaints).
  void DropReadout();
  void ApplyLook();

  TrendChart& chart_;
  TrendPageInfo page_;
  TGraphSeriesValue readout_;
};

}  // namespace velmora::views
