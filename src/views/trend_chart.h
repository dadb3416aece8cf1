// The thin layer between the trend view's logic and the chart component that draws it.
#pragma once

#include <optional>
#include <string>

#include "model/trend_records.h"

namespace velmora::views {

// One axis: its ends and, separately for each end, whether the chart sets it from the data.
struct AxisRange {
  double min = 0;
  double max = 1;
  bool autoMin = true;
  bool autoMax = true;
  friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// The plot rectangle in widget pixels (right and bottom included).
struct PlotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// What the trend view needs of a time chart. Times are date-time values (days since 30.12.1899);
// series are numbered from 0 in chart order, which is the page's trend order.
class TrendChart {
 public:
  virtual ~TrendChart() = default;

  virtual AxisRange TimeAxis() const = 0;
  virtual void SetTimeAxis(const AxisRange& range) = 0;
  virtual AxisRange ValueAxis() const = 0;
  virtual void SetValueAxis(const AxisRange& range) = 0;

  virtual PlotRect Plot() const = 0;
  // The time under a horizontal pixel position, the value under a vertical one.
  virtual double TimeAtPixel(double x) const = 0;
  virtual double ValueAtPixel(double y) const = 0;

  virtual int SeriesCount() const = 0;
  // The series' legend check box is ticked (the series is drawn).
  virtual bool SeriesTicked(int series) const = 0;
  virtual std::optional<TrendPoint> FirstPoint(int series) const = 0;
  virtual std::optional<TrendPoint> LastPoint(int series) const = 0;
  // The last point whose time is not later than `time`; none when every point is later.
  virtual std::optional<TrendPoint> PointAtOrBefore(int series, double time) const = 0;

  virtual void SetPenWidth(int series, int width) = 0;
  // The chart title: shown with this text, or hidden.
  virtual void SetTitle(const std::string& text, bool visible) = 0;
  virtual void Replot() = 0;
};

}  // namespace velmora::views
